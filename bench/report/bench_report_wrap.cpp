// Timing harness for word wrap: one unbroken word of N characters in a memo 60 mm wide
// (8 point), laid out, beside the anchor measured in the same run: the same text's full width
// taken once with QFontMetricsF. The ratio wrap_s / anchor_s stays flat as N grows when the
// wrap is linear (or n log n) in the word's length. Then a stretching memo of N characters of
// words in a detail band, which goes on over as many A4 pages as it needs, against the same
// kind of anchor: the ratio band_s / anchor_s stays flat when continuing a band is linear.
//   bench_report_wrap [characters...]   (default: 4000 16000 100000)
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Median of `runs` timings, in seconds; one that takes over a second is not repeated.
double median(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e9);
        if (times.front() > 1) break;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A4 portrait, 10 mm margins.
void setUpPage(TReport &report, TReportPipeline *pipe)
{
    report.SetDataPipeline(pipe);
    report.PageSetup().SetA4(QPageLayout::Portrait);
    report.PageSetup().SetMargins(10);
}

QString words(int characters)
{
    const QString pattern = QStringLiteral("Carne bovina resfriada, dianteiro sem osso (kg) ");
    QString w;
    w.reserve(characters + pattern.size());
    while (w.size() < characters) w += pattern;
    w.truncate(characters);
    return w;
}

QString word(int characters)
{
    const QString pattern = QStringLiteral("Carne bovina resfriada, dianteiro sem osso (kg) ").remove(QLatin1Char(' '));
    QString w;
    w.reserve(characters);
    while (w.size() < characters) w += pattern;
    w.truncate(characters);
    return w;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << atoi(argv[i]);
    if (sizes.isEmpty()) sizes = {4000, 16000, 100000};
    const TRFont font = TRFont::Make(8);
    const QFont qfont = TReportDocument::QtFont(font);

    std::printf("%8s %10s %10s %8s\n", "chars", "wrap_s", "anchor_s", "ratio");
    for (int n : sizes) {
        const QString text = word(n);
        TMemoryPipeline pipe{{{"NOTE", TPipelineFieldType::String}}};
        pipe.AddRow({text});
        TReport report;
        setUpPage(report, &pipe);
        report.Detail()->SetHeight(10);
        // Only the first lines show; the whole word is wrapped all the same.
        auto *memo = report.Detail()->Add<TRMemo>("note");
        memo->SetField("NOTE");
        memo->SetBounds(0, 0, 60, 10);
        memo->SetFont(font);
        memo->SetStretch(false);
        // Warm: the font's advances are measured once (a short word is enough).
        {
            TMemoryPipeline warmPipe{{{"NOTE", TPipelineFieldType::String}}};
            warmPipe.AddRow({text.left(200)});
            report.SetDataPipeline(&warmPipe);
            report.Generate();
            report.SetDataPipeline(&pipe);
        }

        const int runs = n <= 20000 ? 5 : 3;
        const double wrap = median(runs, [&] { report.Generate(); });
        double width = 0;
        const double anchor = median(runs, [&] {
            // A fresh metrics object each time, so nothing is cached.
            width += QFontMetricsF(qfont).horizontalAdvance(text);
        });
        std::printf("%8d %10.4f %10.4f %8.1f\n", n, wrap, anchor, wrap / anchor);
    }

    std::printf("\n%8s %10s %10s %8s %6s\n", "chars", "band_s", "anchor_s", "ratio", "pages");
    for (int n : sizes) {
        const QString text = words(n);
        TMemoryPipeline pipe{{{"NOTE", TPipelineFieldType::String}}};
        pipe.AddRow({text});
        TReport report;
        setUpPage(report, &pipe);
        report.Header()->SetHeight(10);
        report.Header()->AddLabel("hdr", "Observações", 0, 1, 60, 4, font);
        report.Detail()->SetHeight(5);
        report.Detail()->AddLabel("lbl", "Nota", 0, 0, 20, 4, font);
        auto *memo = report.Detail()->Add<TRMemo>("note");
        memo->SetField("NOTE");
        memo->SetBounds(25, 0, 60, 4);
        memo->SetFont(font);
        report.Generate();    // warm
        const int runs = n <= 20000 ? 5 : 3;
        int pages = 0;
        const double band = median(runs, [&] { pages = report.Generate()->PageCount(); });
        double width = 0;
        const double anchor = median(runs, [&] { width += QFontMetricsF(qfont).horizontalAdvance(text); });
        std::printf("%8d %10.4f %10.4f %8.1f %6d\n", n, band, anchor, band / anchor, pages);
    }
    return 0;
}
