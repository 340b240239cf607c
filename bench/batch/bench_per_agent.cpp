// The month's statements per agent: velmora-ven111-batch --per-agent for the director's whole
// year, against the single full-report PDF run of the same filters (the anchor, measured in the
// same run, alternated, best of three: a shared machine has bursts), on a scale-20 demo database
// as made and on a copy with its orders spread over 27 times as many agents (216, all with lines:
// 27 shares no factor with the ten-order cycle the demo deals companies by), so that the cost of
// each statement file shows. CPU time is printed beside wall time: the machine may be shared.
//   bench_per_agent [DATABASE]   (without one, a scale-20 database is made first)
// Target: the statements within 1.5x the single run, on both databases.
#include "bench/Ven111Bench.h"
#include "bench/batch/SpreadAgents.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

struct Scale {
    double single = 0, singleCpu = 0, perAgent = 0, perAgentCpu = 0;
    int agents = 0, files = 0;
};

// Both runs on one database, alternated, best of three; the agents with lines are the rows of the
// set's index, its commit record.
Scale measure(const QString &path, const QTemporaryDir &dir, const QString &name)
{
    const QString folder = dir.filePath(QStringLiteral("statements-") + name);
    QDir().mkpath(folder);
    const QStringList single{QStringLiteral("--output"), dir.filePath(QStringLiteral("full.csv")), QStringLiteral("--pdf"),
                             dir.filePath(QStringLiteral("full.pdf"))};
    const QStringList perAgent{QStringLiteral("--output"), dir.filePath(QStringLiteral("set.csv")), QStringLiteral("--per-agent"),
                               folder};
    Scale s;
    for (int i = 0; i < 3; ++i) {
        const auto [aWall, aCpu] = batchRun(path, single);
        const auto [pWall, pCpu] = batchRun(path, perAgent);
        s.single = i == 0 ? aWall : std::min(s.single, aWall);
        s.singleCpu = i == 0 ? aCpu : std::min(s.singleCpu, aCpu);
        s.perAgent = i == 0 ? pWall : std::min(s.perAgent, pWall);
        s.perAgentCpu = i == 0 ? pCpu : std::min(s.perAgentCpu, pCpu);
    }
    s.files = int(QDir(folder).entryList({QStringLiteral("VEN111_*.pdf")}, QDir::Files).size());
    QFile index(QDir(folder).filePath(QStringLiteral("VEN111_%1_%2_index.csv").arg(kFrom.toString(Qt::ISODate), kTo.toString(Qt::ISODate))));
    if (index.open(QIODevice::ReadOnly))
        while (!index.atEnd())
            if (!index.readLine().trimmed().isEmpty()) ++s.agents;
    s.agents = std::max(0, s.agents - 1); // the header
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString made = Ven111Bench::GivenOrMadeDatabase(app.arguments(), dir, 20);
    const Scale a = measure(made, dir, QStringLiteral("made"));
    const Scale b = measure(Ven111Bench::SpreadAgents(made, dir, 27), dir, QStringLiteral("x27"));
    std::printf("director, %s..%s, target --per-agent <= 1.5x the single PDF run:\n", qPrintable(kFrom.toString(Qt::ISODate)),
                qPrintable(kTo.toString(Qt::ISODate)));
    for (const auto &[name, s] : {std::pair{"agents as made", a}, std::pair{"agents x27", b}}) {
        const int n = std::max(1, s.files);
        std::printf("%s: %d agents with lines (%d files); single PDF run %.2f s (CPU %.2f s); --per-agent %.2f s (CPU %.2f s); "
                    "ratio %.2f (CPU %.2f); per file %.1f ms (CPU %.1f ms), over the single run %.1f ms (CPU %.1f ms)\n",
                    name, s.agents, s.files, s.single, s.singleCpu, s.perAgent, s.perAgentCpu, s.perAgent / s.single,
                    s.perAgentCpu / s.singleCpu, 1000 * s.perAgent / n, 1000 * s.perAgentCpu / n, 1000 * (s.perAgent - s.single) / n,
                    1000 * (s.perAgentCpu - s.singleCpu) / n);
    }
    if (b.agents < 200) std::printf("spread database: only %d agents with lines, fewer than the 200 asked for\n", b.agents);
    return 0;
}
