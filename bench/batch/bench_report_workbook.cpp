// The printed report as a workbook (--report-xlsx) against the raw rows' spreadsheet (--xlsx)
// of the same unattended run: the director's whole year on a scale-20 database, each run alone,
// alternated, median of three, in CPU time (the machine may be shared; wall time is printed
// too). Peak memory of each run, less that of the same run writing only its CSV, on the same
// database as made and with its orders spread over 25 times as many agents (25 times the lines):
// the workbook's own share must not grow with the number of lines.
//   bench_report_workbook [DATABASE]   (without one: a scale-20 database is made first)
// Targets: --report-xlsx <= 1.2x --xlsx; its memory share flat in the number of lines.
#include "bench/Ven111Bench.h"
#include "bench/batch/SpreadAgents.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

struct Measure {
    double seconds = 0, cpu = 0;
    long peakKB = 0;
};

// One run of the batch, alone: wall time and the child's own peak resident size.
Measure batchRun(const QString &db, const QStringList &extra, const QTemporaryDir &dir)
{
    QStringList args{QStringLiteral(VELMORA_BATCH_PROGRAM), "--database", db, "--user", "CARLOS", "--company", "1", "--from",
                     kFrom.toString(Qt::ISODate), "--to", kTo.toString(Qt::ISODate), "--output", dir.filePath("run.csv")};
    args += extra;
    std::vector<QByteArray> bytes;
    for (const QString &a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_report_workbook: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    Measure m{Ven111Bench::seconds(t), cpu, usage.ru_maxrss};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_report_workbook: the run %s ended with %d\n", qPrintable(extra.join(' ')), status);
        std::exit(1);
    }
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long lines(const QTemporaryDir &dir)
{
    QFile f(dir.filePath("run.csv"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    long n = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        n += line.startsWith("DETAIL,") || line.startsWith("AGENT_TOTAL,") || line.startsWith("TEAM_TOTAL,");
    return n;
}

struct Scale {
    long lines = 0;
    double raw = 0, report = 0, rawCpu = 0, reportCpu = 0;
    long plainKB = 0, rawKB = 0, reportKB = 0;
};

Scale measure(const QString &db, const QTemporaryDir &dir)
{
    const QStringList raw{"--xlsx", dir.filePath("raw.xlsx")}, report{"--report-xlsx", dir.filePath("report.xlsx")};
    batchRun(db, report, dir);     // warm the file cache
    Scale s;
    s.lines = lines(dir);
    std::vector<double> rawTimes, reportTimes, rawCpu, reportCpu;
    std::vector<double> plainPeak, rawPeak, reportPeak;
    for (int i = 0; i < 3; ++i) {
        const Measure p = batchRun(db, {}, dir), a = batchRun(db, raw, dir), b = batchRun(db, report, dir);
        plainPeak.push_back(double(p.peakKB));
        rawTimes.push_back(a.seconds);
        rawCpu.push_back(a.cpu);
        reportCpu.push_back(b.cpu);
        rawPeak.push_back(double(a.peakKB));
        reportTimes.push_back(b.seconds);
        reportPeak.push_back(double(b.peakKB));
    }
    s.raw = median(rawTimes);
    s.report = median(reportTimes);
    s.rawCpu = median(rawCpu);
    s.reportCpu = median(reportCpu);
    s.plainKB = long(median(plainPeak));
    s.rawKB = long(median(rawPeak));
    s.reportKB = long(median(reportPeak));
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString made = Ven111Bench::GivenOrMadeDatabase(app.arguments(), dir, 20);
    const Scale a = measure(made, dir), b = measure(Ven111Bench::SpreadAgents(made, dir, 25), dir);
    for (const auto &[name, s] : {std::pair{"agents as made", a}, std::pair{"agents x25", b}})
        std::printf("%s: %ld lines; CPU --xlsx %.2f s, --report-xlsx %.2f s, ratio %.2f (target <= 1.2); wall %.2f s / %.2f s; "
                    "peak RSS: CSV only %ld KiB, --xlsx %ld KiB, --report-xlsx %ld KiB (workbook's share %+ld KiB)\n",
                    name, s.lines, s.rawCpu, s.reportCpu, s.rawCpu > 0 ? s.reportCpu / s.rawCpu : 0.0, s.raw, s.report,
                    s.plainKB, s.rawKB, s.reportKB, s.reportKB - s.plainKB);
    std::printf("workbook's memory share: %+ld KiB at %ld lines, %+ld KiB at %ld lines (target: flat, within 2 MiB)\n",
                a.reportKB - a.plainKB, a.lines, b.reportKB - b.plainKB, b.lines);
    return 0;
}
