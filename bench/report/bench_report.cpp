// Timing harness for the report engine: a synthetic banded report of N pages (A4 landscape,
// two groups, eleven columns, sums) laid out and written to PDF, beside raw QPdfWriter
// drawing the same pages in the same run (the anchor); first page on screen; memory growth;
// PDF size per page.
//   bench_report [--light] [pages...]   (default: 100 500 1000); VELMORA_BENCH_OUT=<dir> keeps the PDFs
// The default profile is as dense as the commission report (38 rows of 11 columns a page,
// column rules); --light prints 30 rows of 6 columns, a common list.
#include "bench/BenchProcess.h"
#include "platform/report/PdfOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Only the Synthetic constructor reads this, so main goes through all its arguments before it
// builds the first report.
bool g_light = false;

// The report is given a pointer to pipe, so the pipe must outlive it: pipe is declared first and
// therefore destroyed last. A copied or moved Synthetic would leave its report pointing at the old
// object's rows.
struct Synthetic {
    // AddRow fills these fields by position, so a field added or moved here needs the same change
    // in the row built by the constructor.
    TMemoryPipeline pipe{{{"EQUIPE", TPipelineFieldType::String}, {"AGENTE", TPipelineFieldType::String},
                          {"Q1", TPipelineFieldType::Float}, {"P1", TPipelineFieldType::Float},
                          {"V1", TPipelineFieldType::Float}, {"Q2", TPipelineFieldType::Float},
                          {"P2", TPipelineFieldType::Float}, {"V2", TPipelineFieldType::Float},
                          {"TAB", TPipelineFieldType::Integer}, {"ALIQ", TPipelineFieldType::Float},
                          {"COM", TPipelineFieldType::Float}}};
    TReport report;

    // The page count asked for only sets the number of rows. Group footers take room as well, so
    // the real number of pages is known after the layout, from PageCount().
    explicit Synthetic(int pages, bool outline = true)
    {
        const int rowsPerPage = g_light ? 30 : 38;
        const int columns = g_light ? 4 : 9;
        const int rows = pages * rowsPerPage;
        for (int i = 0; i < rows; ++i) {
            // Spreads the figures without a random generator, so every run lays out the same text.
            // For row 13, 13 * 7919 = 102947, which leaves 2947, and v is 421; V1 is then 4757.3.
            const double v = (i * 7919 % 100000) / 7.0;
            // The team changes every 400 rows and the agent every 6. As 400 is no multiple of 6,
            // an agent can straddle two teams: rows 396 to 401 are all agent 66, the first four in
            // team 0 and the last two in team 1.
            pipe.AddRow({QString("Equipe %1").arg(i / 400), QString("%1 - Agente numero %1").arg(i / 6), v / 3,
                         v * 1.7, v * 11.3, v / 4, v * 1.2, v * 9.1, i % 7, 2.5, v * 0.23});
        }
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetA4(QPageLayout::Landscape);
        report.PageSetup().SetMargins(6.35);
        const TRFont f7 = TRFont::Make(7), f8 = TRFont::Make(8), b7 = TRFont::Make(7, true), b8 = TRFont::Make(8, true);
        TReportBand *h = report.Header();
        h->SetHeight(20);
        h->AddLabel("t", QString::fromUtf8("Relatório Análise Comissões Faturamento x Liquidação"), 149, 2, 135.5, 6,
                    TRFont::Make(14, true), TRAlignment::Right);
        h->AddHLine(0, 9, 284.3);
        const char *titles[] = {"Qtde", "Peso", "Valor", "Qtde", "Peso", "Valor", "Tabela", "%", "Valor"};
        // The headings, the detail fields and the group sums share these positions and widths, in
        // mm, which keeps them in line. All nine headings are printed in both profiles; --light
        // shortens only the detail and footer columns.
        const double lefts[] = {136.5, 152.7, 170.1, 188.1, 204.5, 223.3, 243.3, 256.6, 267.7};
        const double widths[] = {14.0, 15.6, 15.6, 14.8, 16.7, 16.4, 10.6, 8.2, 15.3};
        for (int i = 0; i < 9; ++i) h->AddLabel(QString(), titles[i], lefts[i], 14, widths[i], 4, b8, TRAlignment::Right);
        h->AddHLine(0, 19, 284.3);
        auto *g1 = report.AddGroup("EQUIPE");
        g1->SetPreventOrphans(true);
        auto *g2 = report.AddGroup("AGENTE");
        g2->SetKeepTogether(true);
        TReportBand *d = report.Detail();
        d->SetHeight(g_light ? 4.8 : 3.7);
        d->AddDBText("e", "EQUIPE", 1.3, 0, 64.3, 3.5, f8)->SetSuppressRepeatedValues(true);
        d->AddDBText("a", "AGENTE", 67.2, 0, 63.8, 3.5, f8)->SetSuppressRepeatedValues(true);
        const char *fields[] = {"Q1", "P1", "V1", "Q2", "P2", "V2", "TAB", "ALIQ", "COM"};
        // Columns 0 and 3 are quantities with three decimals, and column 6 (TAB) is an integer and
        // takes no format. It is tested first because 6 % 3 is also 0. The others get two
        // decimals.
        for (int i = 0; i < columns; ++i)
            d->AddDBText(QString(), fields[i], lefts[i], 0, widths[i], 3.5, f7, TRAlignment::Right,
                         i == 6 ? QString() : (i % 3 == 0 ? "#,0.000;-#,0.000" : "#,0.00;-#,0.00"));
        // The rules are as tall as the dense detail band, 3.7 mm, so those of successive rows meet
        // in unbroken lines.
        if (!g_light)
            for (double x : {0.0, 134.3, 151.0, 169.0, 187.4, 203.8, 221.7, 242.8, 255.1, 266.2, 284.0})
                d->AddVLine(x, 0, 3.7);
        for (auto *g : {g2, g1}) {
            g->Footer()->SetHeight(4.8);
            for (int i = 0; i < columns; ++i)
                if (i != 6 && i != 7)
                    g->Footer()->AddDBCalc(QString(), fields[i], lefts[i], 0.5, widths[i], 3.7, b7, TRAlignment::Right,
                                           "#,0.00;-#,0.00", g);
            g->Footer()->AddHLine(0, 0, 284.3);
        }
        // Only the outline depends on this flag; rows, bands and positions stay the same, so both
        // variants can be compared page for page.
        if (outline) {
            g1->SetOutlineField("EQUIPE");
            g2->SetOutlineField("AGENTE");
            report.Summary()->SetOutlineTitle("Resumo");
        }
        report.Summary()->SetHeight(8);
        report.Summary()->AddLabel(QString(), "Total Geral:", 5.6, 1, 30, 4, b8);
        // Same left edge and width as the V1 column, so that the grand total stands under the
        // figures it adds up.
        report.Summary()->AddDBCalc(QString(), "V1", 170.1, 1, 15.6, 4, b7, TRAlignment::Right, "#,0.00;-#,0.00");
        TReportBand *ft = report.Footer();
        ft->SetHeight(4.2);
        ft->AddHLine(0, 0, 284.3);
        ft->AddLabel(QString(), "VELMORA - Software", 0, 0.5, 40, 3.5, f8);
        auto *dt = ft->Add<TRSystemVariable>("dt");
        dt->SetType(TRSystemVariable::PrintDateTime);
        dt->SetBounds(246.2, 0.5, 26.2, 3.5);
        dt->SetFont(f8);
        auto *pg = ft->Add<TRSystemVariable>("pg");
        pg->SetType(TRSystemVariable::PageNoDesc);
        pg->SetBounds(273.5, 0.5, 10.8, 3.5);
        pg->SetFont(f8);
        pg->SetAutoSize(true);
    }
};

// The anchor: Qt's own PDF writer drawing the same display lists through QPainter.
void writeWithQPdfWriter(const TReportDocument &doc, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QPdfWriter writer(&file);
    // Resolution and page layout must be set before the painter begins, since that opens the first
    // page.
    writer.setResolution(600);
    QSizeF paper = doc.PageSize();
    // QPageSize wants the upright sheet and QPageLayout turns it by the orientation. A landscape
    // A4 page of 297 x 210 mm is therefore handed over as 210 x 297; without the swap it would be
    // turned twice.
    if (doc.Orientation() == QPageLayout::Landscape) paper.transpose();
    writer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Millimeter), doc.Orientation(), QMarginsF(),
                                     QPageLayout::Millimeter));
    // Declared after the writer and the file, so it is destroyed first and finishes the PDF while
    // both still exist.
    QPainter painter(&writer);
    for (int p = 0; p < doc.PageCount(); ++p) {
        // The painter starts on an open page, so a call before page 0 would put a blank sheet in
        // front.
        if (p > 0) writer.newPage();
        doc.RenderPage(p, painter, writer.resolution());
    }
}

void writeWithEngine(const TReportDocument &doc, const QString &path)
{
    // Opening the file counts in the measured time, as it does for the anchor.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) TPdfOutput::Write(doc, file, QStringLiteral("bench"), QStringLiteral("bench"));
}

double seconds(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e9;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Applies to QLocale objects created from here on, so it comes before any report is built.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--light") g_light = true;
        else sizes << atoi(argv[i]);
    }
    // With --light alone the list is still empty, and the default sizes apply to that profile too.
    if (sizes.isEmpty()) sizes = {100, 500, 1000};
    QTemporaryDir dir;
    const QString outDir = qEnvironmentVariable("VELMORA_BENCH_OUT", dir.path());
    // Warm up the font machinery of both writers once.
    {
        Synthetic w(1);
        w.report.PrintToPdf(dir.filePath("warm.pdf"));
        writeWithQPdfWriter(*w.report.Document(), dir.filePath("warm-qt.pdf"));
    }

    // pdf_s: the engine's PDF writer on laid-out pages; qt_s: raw QPdfWriter on the same
    // pages (the anchor, same run, alternated); ratio = pdf_s / qt_s (target <= 0.5).
    std::printf("%6s %7s %9s %8s %8s %6s %9s %9s %8s %9s %8s %9s\n", "pages", "laid", "layout_s", "pdf_s", "qt_s",
                "ratio", "ms/page", "KB/page", "qtKB/pg", "first_s", "peakMB+", "total_s");
    for (int pages : sizes) {
        Synthetic s(pages);
        // Taken once the rows are in memory, so the growth printed later leaves out the source
        // data.
        const long afterData = statusKB("VmRSS:");
        QElapsedTimer t;
        t.start();
        auto doc = s.report.Generate();
        const double layout = t.nsecsElapsed() / 1e9;
        const QString path = QDir(outDir).filePath(QString("r%1.pdf").arg(pages));
        const QString qtPath = QDir(outDir).filePath(QString("r%1-qt.pdf").arg(pages));
        std::vector<double> ours, qt;
        // The engine goes first in rounds 0 and 2, the anchor in round 1.
        for (int i = 0; i < 3; ++i) {
            if (i % 2 == 0) {
                ours.push_back(seconds([&] { writeWithEngine(*doc, path); }));
                qt.push_back(seconds([&] { writeWithQPdfWriter(*doc, qtPath); }));
            } else {
                qt.push_back(seconds([&] { writeWithQPdfWriter(*doc, qtPath); }));
                ours.push_back(seconds([&] { writeWithEngine(*doc, path); }));
            }
        }
        std::sort(ours.begin(), ours.end());
        std::sort(qt.begin(), qt.end());
        // Index 1 is the median of three sorted times; another number of rounds needs another
        // index.
        const double pdf = ours[1], anchor = qt[1];
        t.restart();
        s.report.PrintToPdf(path);    // the whole export: lays out again, then writes
        const double total = t.nsecsElapsed() / 1e9;
        // VmHWM is the highest memory of the process so far: it covers both layouts and both
        // writers, and also any earlier size, so sizes belong in ascending order.
        const long peak = statusKB("VmHWM:");
        const double kbPerPage = QFileInfo(path).size() / 1024.0 / doc->PageCount();
        const double qtKbPerPage = QFileInfo(qtPath).size() / 1024.0 / doc->PageCount();

        // First page on screen: layout plus one page image at page width (about 1.4x of 96 dpi).
        t.restart();
        auto d2 = s.report.Generate();
        // 134.4 dpi makes an A4 landscape page about 1570 pixels wide.
        QImage img = d2->PageImage(0, 96 * 1.4);
        const double first = t.nsecsElapsed() / 1e9;
        std::printf("%6d %7d %9.3f %8.3f %8.3f %6.2f %9.2f %9.2f %8.2f %9.3f %8.1f %9.3f\n", pages, doc->PageCount(),
                    layout, pdf, anchor, pdf / anchor, pdf * 1000 / doc->PageCount(), kbPerPage, qtKbPerPage, first,
                    (peak - afterData) / 1024.0, total);
        Q_UNUSED(img);
    }

    // The outline's share of writing: the same pages written with and without their outline
    // (one entry per team and agent), CPU seconds, median of five runs each, alternated.
    {
        const int pages = sizes.last();
        // Both reports are laid out before the timing starts, so only the writing is compared.
        Synthetic with(pages), without(pages, false);
        auto a = with.report.Generate(), b = without.report.Generate();
        const QString path = dir.filePath("outline.pdf");
        std::vector<double> on, off;
        // Processor time leaves out waits for the disk, which could hide a difference of a few per
        // cent.
        auto cpu = [&](const TReportDocument &doc) {
            const double start = cpuSeconds();
            writeWithEngine(doc, path);
            return cpuSeconds() - start;
        };
        for (int i = 0; i < 5; ++i) {
            on.push_back(cpu(*a));
            off.push_back(cpu(*b));
        }
        std::sort(on.begin(), on.end());
        std::sort(off.begin(), off.end());
        std::printf("outline: %d pages, %zu entries: PDF writing CPU %.3f s with, %.3f s without; ratio %.3f  target <= 1.05\n",
                    a->PageCount(), a->GroupStarts().size(), on[2], off[2], on[2] / off[2]);
    }
    return 0;
}
