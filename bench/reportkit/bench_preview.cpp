// Timing harness for the preview: how soon the first page of a long report is on screen,
// how long the window goes without answering while the rest is laid out, and the whole
// layout, for reports of 10 to 10,000 dense pages. The anchor, measured in the same run, is
// the same window opening a report of one page.
//   bench_preview [pages...]   (default: 10 1000 10000); runs offscreen
// With --find, on one laid-out report (default 1,000 pages): Enter in the find bar to the first
// match painted, for a text found on the first page and one found on the last page only, and
// F4 to the group panel painted; the anchor is one full page's text extraction.
//   bench_preview --find [pages]
#include "bench/BenchProcess.h"
#include "platform/report/LayoutTable.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/FindBar.h"
#include "reportkit/GroupPanel.h"
#include "reportkit/PageViewer.h"
#include "reportkit/U_Preview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>
#include <utility>

namespace {
using namespace ReportLayout;
constexpr int kRowsPerPage = 46;    // as dense as the commission report: 46 rows of 11 columns

const Font f7{7}, f8{8}, b8{8, Bold};
const char *const kMoney = "#,0.00;-#,0.00";
const char *const kQty = "#,0.000;-#,0.000";

// A4 landscape: title and column heads, a team group with its total, eleven columns with
// rules, "page n of m" at the foot.
const Row kDesign[] = {
    Band("", "Header", TBandKind::PageHeader, 20),
    Label("Header", "Title", "Relatório Análise Comissões Faturamento x Liquidação", At(149, 2), {Width(135.5), Height(6)}, {14, Bold}, TRAlignment::Right),
    HLine("Header", "HeadTop", At(0, 9), 284.3),
    Label("Header", "HQ1", "Qtde", At(136.5, 14), {Width(14.0), Height(4)}, b8, TRAlignment::Right),
    Label("Header", "HV1", "Valor", At(170.1, 14), {Width(15.6), Height(4)}, b8, TRAlignment::Right),
    Label("Header", "HQ2", "Qtde", At(188.1, 14), {Width(14.8), Height(4)}, b8, TRAlignment::Right),
    Label("Header", "HV2", "Valor", At(223.3, 14), {Width(16.4), Height(4)}, b8, TRAlignment::Right),
    Label("Header", "HC", "Comissão", At(267.7, 14), {Width(15.3), Height(4)}, b8, TRAlignment::Right),
    HLine("Header", "HeadBottom", At(0, 19), 284.3),
    Group("", "Team", "EQUIPE", PreventOrphans, "EQUIPE"),
    Group("", "Agent", "AGENTE", None, "AGENTE"),
    Band("", "Detail", TBandKind::Detail, 3.7),
    DBText("Detail", "Equipe", "EQUIPE", At(1.3, 0), {Width(64.3), Height(3.5)}, f8, TRAlignment::Left, nullptr, SuppressRepeated),
    DBText("Detail", "Agente", "AGENTE", At(67.2, 0), {Width(63.8), Height(3.5)}, f8),
    DBText("Detail", "Q1", "Q1", At(136.5, 0), {Width(14.0), Height(3.5)}, f7, TRAlignment::Right, kQty),
    DBText("Detail", "P1", "P1", At(152.7, 0), {Width(15.6), Height(3.5)}, f7, TRAlignment::Right, kMoney),
    DBText("Detail", "V1", "V1", At(170.1, 0), {Width(15.6), Height(3.5)}, f7, TRAlignment::Right, kMoney),
    DBText("Detail", "Q2", "Q2", At(188.1, 0), {Width(14.8), Height(3.5)}, f7, TRAlignment::Right, kQty),
    DBText("Detail", "P2", "P2", At(204.5, 0), {Width(16.7), Height(3.5)}, f7, TRAlignment::Right, kMoney),
    DBText("Detail", "V2", "V2", At(223.3, 0), {Width(16.4), Height(3.5)}, f7, TRAlignment::Right, kMoney),
    DBText("Detail", "Tab", "TAB", At(243.3, 0), {Width(10.6), Height(3.5)}, f7, TRAlignment::Right),
    DBText("Detail", "Aliq", "ALIQ", At(256.6, 0), {Width(8.2), Height(3.5)}, f7, TRAlignment::Right, kMoney),
    DBText("Detail", "Com", "COM", At(267.7, 0), {Width(15.3), Height(3.5)}, f7, TRAlignment::Right, kMoney),
    VLine("Detail", "R0", At(0.0, 0), 3.7),
    VLine("Detail", "R1", At(134.3, 0), 3.7),
    VLine("Detail", "R2", At(187.4, 0), 3.7),
    VLine("Detail", "R3", At(242.8, 0), 3.7),
    VLine("Detail", "R4", At(284.0, 0), 3.7),
    Band("Team", "TeamFooter", TBandKind::GroupFooter, 4.8),
    DBCalc("TeamFooter", "TeamV1", "V1", At(170.1, 0.5), {Width(15.6), Height(3.5)}, b8, TRAlignment::Right, kMoney),
    DBCalc("TeamFooter", "TeamCom", "COM", At(267.7, 0.5), {Width(15.3), Height(3.5)}, b8, TRAlignment::Right, kMoney),
    Band("", "Footer", TBandKind::PageFooter, 5),
    HLine("Footer", "FootRule", At(0, 0), 284.3),
    Label("Footer", "Maker", "VELMORA - Software", At(0, 0.8), {Width(50), Height(4)}, f8),
    SysVar("Footer", "PageNo", "PageNoDesc", At(230, 0.8), {Width(54.3), Height(4)}, f8, TRAlignment::Right),
};

// Figures of the detail rows: each column a different multiple of one running value.
const struct { const char *field; double factor; } kColumns[] = {
    {"Q1", 1 / 3.0}, {"P1", 1.7}, {"V1", 11.3}, {"Q2", 0.25}, {"P2", 1.2}, {"V2", 9.1}, {"ALIQ", 0}, {"COM", 0.23}};

struct Dense {
    TMemoryPipeline pipe;
    TReport report;
    explicit Dense(int pages)
    {
        std::vector<TMemoryPipeline::Field> fields{{"EQUIPE"}, {"AGENTE"}, {"TAB", TPipelineFieldType::Integer}};
        for (const auto &c : kColumns) fields.push_back({c.field, TPipelineFieldType::Float});
        pipe.SetFields(std::move(fields));
        for (int i = 0, rows = pages * kRowsPerPage; i < rows; ++i) {
            const double v = (i * 7919 % 100000) / 7.0;
            QVariantList row{QString("Equipe %1").arg(i / 400), QString("%1 - Agente numero %1").arg(i / 6), i % 7};
            for (const auto &c : kColumns) row << (c.factor == 0 ? 2.5 : v * c.factor);
            pipe.AddRow(std::move(row));
        }
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetA4(QPageLayout::Landscape);
        report.PageSetup().SetMargins(6.35);
        Build(report, kDesign);
    }
};

struct Figures {
    int pages = 0;
    double first = 0;      // s: window shown to first page painted
    double firstCpu = 0;   // s of processor time in that while
    double total = 0;      // s: window shown to the end of the layout
    double totalCpu = 0;   // s of processor time in that while
    double maxGap = 0;     // ms: longest time the window did not answer during the layout
};

// Sees the viewer paint a page.
struct PagePainted : QObject {
    TPageViewer *viewer;
    bool seen = false;
    explicit PagePainted(TPageViewer *v) : viewer(v) { v->viewport()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && viewer->PageCount() > 0) seen = true;
        return false;
    }
};

Figures open(int pages)
{
    Dense data(pages);
    Figures f;
    TF_Preview form;
    form.resize(979, 692);
    form.AttachReport(&data.report);
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    form.show();
    // On screen: the viewer has painted a page (the paint is over when the events return).
    PagePainted painted(form.ppViewer1);
    while (!painted.seen) QCoreApplication::processEvents();
    f.first = clock.nsecsElapsed() / 1e9;
    f.firstCpu = cpuSeconds() - cpu;
    qint64 last = clock.nsecsElapsed();
    while (form.ppViewer1->Generating()) {
        // As the window's own loop: asleep until there is something to do.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 now = clock.nsecsElapsed();
        f.maxGap = std::max(f.maxGap, (now - last) / 1e6);
        last = now;
    }
    f.total = clock.nsecsElapsed() / 1e9;
    f.totalCpu = cpuSeconds() - cpu;
    f.pages = form.ppViewer1->PageCount();
    form.close();
    return f;
}

// The old way, for comparison: the whole layout before the first page. Wall and processor s.
std::pair<double, double> wholeLayout(int pages)
{
    Dense data(pages);
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    data.report.Generate();
    return {clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
}
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Where the dense report's teams and agents start, read off its pages: what the layout records
// itself where it does.
int findBench(int pages)
{
    Dense data(pages);
    TF_Preview form;
    form.resize(1200, 760);
    form.AttachReport(&data.report);
    form.show();
    while (form.ppViewer1->Generating() || form.ppViewer1->PageCount() == 0) QCoreApplication::processEvents();
    const std::shared_ptr<TReportDocument> doc = form.ppViewer1->Document();
    const int count = doc->PageCount();

    // Anchor: the text of one full page, as PageTextRuns gives it (figures formatted).
    std::vector<double> extract;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer c;
        c.start();
        const auto runs = doc->PageTextRuns(count / 2 + i % 7);
        extract.push_back(c.nsecsElapsed() / 1e9);
        if (runs.empty()) return 1;
    }
    const double anchor = median(extract);
    std::printf("%d pages; anchor: one full page's text extraction %.3f ms (median of 21)\n", count, anchor * 1e3);

    PagePainted painted(form.ppViewer1);
    auto enter = [&](const QString &text) {
        form.ppViewer1->FirstPage();
        QCoreApplication::processEvents();
        form.Localizar1->trigger();
        form.FindBar->E_Localizar->setText(text);
        emit form.FindBar->E_Localizar->textEdited(text);
        painted.seen = false;
        QElapsedTimer c;
        c.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(form.FindBar->E_Localizar, &press);
        while (!painted.seen) QCoreApplication::processEvents();
        const double first = c.nsecsElapsed() / 1e9;
        const int page = form.ppViewer1->AbsolutePageNo();
        while (!form.FindBar->Finder().Finished()) QCoreApplication::processEvents();
        const double all = c.nsecsElapsed() / 1e9;
        std::printf("%-30s first match on page %5d painted %.3f s (%.0fx the anchor); all %zu counted %.3f s; bar \"%s\"\n",
                    qPrintable("\"" + text + "\""), page, first, first / anchor, form.FindBar->Finder().Matches().size(), all,
                    qPrintable(form.FindBar->L_Resultado->text()));
        form.FindBar->Close();
    };
    enter(QStringLiteral("agente numero 3"));                                   // on page 1
    enter(QStringLiteral("agente numero %1").arg(pages * kRowsPerPage / 6 - 1));   // on the last page only
    enter(QStringLiteral("nada disso"));                                        // nowhere

    // The group panel, from the layout's record of where each group starts.
    const std::vector<TGroupStart> &starts = doc->GroupStarts();
    PagePainted panelPainted(form.ppViewer1);
    struct TreePainted : QObject {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *e) override { if (e->type() == QEvent::Paint) seen = true; return false; }
    } treePainted;
    form.GroupPanel->TV_Grupos->viewport()->installEventFilter(&treePainted);
    QElapsedTimer c;
    c.start();
    form.Grupos1->trigger();
    while (!treePainted.seen) QCoreApplication::processEvents();
    const double open = c.nsecsElapsed() / 1e9;
    std::printf("group panel: %zu groups, F4 to the tree painted %.3f s (%.0fx the anchor)  target <= 0.1 s\n", starts.size(),
                open, open / anchor);
    form.close();
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (argc > 1 && QByteArray(argv[1]) == "--find") return findBench(argc > 2 ? QByteArray(argv[2]).toInt() : 1000);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty()) sizes = {10, 1000, 10000};

    // The first windows load styles, icons and fonts: out of the way before measuring.
    for (int i = 0; i < 3; ++i) open(1);
    std::vector<double> ones, onesCpu;
    for (int i = 0; i < 5; ++i) {
        const Figures f = open(1);
        ones.push_back(f.first);
        onesCpu.push_back(f.firstCpu);
    }
    std::sort(ones.begin(), ones.end());
    std::sort(onesCpu.begin(), onesCpu.end());
    const double anchor = ones[2], anchorCpu = onesCpu[2];
    std::printf("anchor: a one-page report, first page on screen %.3f s, %.3f s of processor (medians of 5)\n",
                anchor, anchorCpu);
    // total: the window's layout to the end; whole: the same pages in one go (what the window
    // waited for before its first page); _cpu: processor time, apart from a busy machine's waits.
    std::printf("%8s %8s %9s %9s %9s %10s %8s %9s %8s %9s %12s\n", "pages", "first_s", "ratio", "first_cpu",
                "cpu_ratio", "maxgap_ms", "total_s", "total_cpu", "whole_s", "whole_cpu", "first/whole");
    for (int pages : sizes) {
        const Figures f = open(pages);
        const auto [whole, wholeCpu] = wholeLayout(pages);
        std::printf("%8d %8.3f %8.1fx %9.3f %8.1fx %10.1f %8.2f %9.2f %8.2f %9.2f %12.3f\n", f.pages, f.first,
                    f.first / anchor, f.firstCpu, f.firstCpu / anchorCpu, f.maxGap, f.total, f.totalCpu, whole, wholeCpu, f.first / whole);
        std::fflush(stdout);
    }
    return 0;
}
