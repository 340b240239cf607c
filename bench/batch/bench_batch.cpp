// A month-end run without a person at the screen: velmora-ven111-batch to PDF for the
// director over six months of a scale-100 demo database, against the report's two statements
// alone on the same filters (the anchor, measured in the same run).
//   bench_batch [DATABASE]   (without one, a scale-100 database is made first: a minute or two)
// Target: the whole run within 1.3x the two statements' time.
#include "bench/Ven111Bench.h"

#include <QApplication>
#include <QProcess>

namespace {

const QDate kFrom(2026, 6, 1), kTo(2026, 11, 30);

// Wall-clock and CPU seconds of the whole run.
std::pair<double, double> batchRun(const QString &path, const QTemporaryDir &dir)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(VELMORA_BATCH_PROGRAM),
            {QStringLiteral("--database"), path, QStringLiteral("--user"), QStringLiteral("CARLOS"), QStringLiteral("--company"),
             QStringLiteral("1"), QStringLiteral("--from"), kFrom.toString(Qt::ISODate), QStringLiteral("--to"),
             kTo.toString(Qt::ISODate), QStringLiteral("--output"), dir.filePath(QStringLiteral("run.csv")),
             QStringLiteral("--pdf"), dir.filePath(QStringLiteral("run.pdf"))});
    p.waitForFinished(-1);
    const double s = Ven111Bench::seconds(t);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "bench_batch: the run ended with %d: %s\n", p.exitCode(), p.readAllStandardError().constData());
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double cpu = double(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                       double(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    return {s, cpu};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : Ven111Bench::MakeDatabase(dir, 100);
    const Ven111Bench::StatementTimes anchor = Ven111Bench::PrintStatementsAgainstScan(path, "CARLOS", kFrom, kTo);
    const auto [whole, wholeCpu] = batchRun(path, dir);
    std::printf("director, %s..%s: two statements %.2f s; batch run to PDF %.2f s; ratio %.2f "
                "(CPU %.2f s / %.2f s = %.2f)  target <= 1.3\n",
                qPrintable(kFrom.toString(Qt::ISODate)), qPrintable(kTo.toString(Qt::ISODate)), anchor.both(), whole,
                anchor.both() > 0 ? whole / anchor.both() : 0.0, wholeCpu, anchor.cpu,
                anchor.cpu > 0 ? wholeCpu / anchor.cpu : 0.0);
    return 0;
}
