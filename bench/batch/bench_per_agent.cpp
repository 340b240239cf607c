// The month's statements per agent: velmora-ven111-batch --per-agent for the director's whole
// year on a scale-20 demo database, against the single full-report PDF run of the same filters
// (the anchor, measured in the same run, alternated).
//   bench_per_agent [DATABASE]   (without one, a scale-20 database is made first)
// Target: the statements within 1.5x the single run.
#include "bench/Ven111Bench.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

// Wall-clock and CPU seconds of one run of the program.
std::pair<double, double> batchRun(const QString &path, const QStringList &outputs)
{
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(VELMORA_BATCH_PROGRAM),
            QStringList{QStringLiteral("--database"), path, QStringLiteral("--user"), QStringLiteral("CARLOS"),
                        QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"), kFrom.toString(Qt::ISODate),
                        QStringLiteral("--to"), kTo.toString(Qt::ISODate)}
                + outputs);
    p.waitForFinished(-1);
    const double s = Ven111Bench::seconds(t);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "bench_per_agent: the run ended with %d: %s\n", p.exitCode(), p.readAllStandardError().constData());
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto cpu = [](const rusage &u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    return {s, cpu(after) - cpu(before)};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : Ven111Bench::MakeDatabase(dir, 20);
    const QString folder = dir.filePath(QStringLiteral("statements"));
    QDir().mkpath(folder);
    const QStringList single{QStringLiteral("--output"), dir.filePath(QStringLiteral("full.csv")), QStringLiteral("--pdf"),
                             dir.filePath(QStringLiteral("full.pdf"))};
    const QStringList perAgent{QStringLiteral("--output"), dir.filePath(QStringLiteral("set.csv")), QStringLiteral("--per-agent"),
                               folder};
    std::vector<std::pair<double, double>> anchor, statements;
    for (int i = 0; i < 2; ++i) {
        anchor.push_back(batchRun(path, single));
        statements.push_back(batchRun(path, perAgent));
    }
    const auto a = *std::min_element(anchor.begin(), anchor.end());
    const auto s = *std::min_element(statements.begin(), statements.end());
    const int files = int(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    std::printf("director, %s..%s: single PDF run %.2f s (CPU %.2f s); --per-agent, %d files, %.2f s (CPU %.2f s); "
                "ratio %.2f (CPU %.2f)  target <= 1.5\n",
                qPrintable(kFrom.toString(Qt::ISODate)), qPrintable(kTo.toString(Qt::ISODate)), a.first, a.second, files,
                s.first, s.second, s.first / a.first, s.second / a.second);
    return 0;
}
