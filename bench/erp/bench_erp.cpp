// Timings of the emulated ERP database and the session hand-over.
//   bench_erp [--no-large | [--plans] DATABASE]   (without a database, a scale-100 one is made:
//   about a minute; --plans prints SQLite's plans of the report's statements)
// Targets on a 2-core machine: demo generation at scale 1 <= 3 s, at scale 100 <= 2 min;
// one DBSync <= 20 ms; the report's two statements at scale 100 (a director, six months)
// within 12x the plain scan of the rows they read (measured in the same run) where their shared
// select can be kept; the run declines it when it cannot prove the kept rows identical (computed
// columns, as VEN111's sums are), and the statements as written stay within about 25x.
#include "bench/Ven111Bench.h"
#include "data/DataModule.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Application.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"

#include <QApplication>
#include <QSqlQuery>

namespace {

using Ven111Bench::seconds;

QString makeDatabase(const QTemporaryDir &dir, int scale)
{
    QElapsedTimer t;
    t.start();
    NordaErp::DemoStats st;
    const QString path = Ven111Bench::MakeDatabase(dir, scale, &st);
    std::printf("generate scale %3d: %8.2f s  (%lld orders, %lld invoice items, %lld ledger entries)  target %s\n", scale,
                seconds(t), st.orders, st.invoiceItems, st.ledgerEntries, scale == 1 ? "<= 3 s" : "<= 120 s");
    return path;
}

void benchDbSync(const QString &path)
{
    QSqlDatabase db = NordaErp::OpenDemoDatabase(path, QStringLiteral("host"), QStringLiteral("ANA"), QString());
    ModuleStartup();
    static QByteArray name("host");
    VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, name.constData(), "Default"};
    QSqlQuery q(db);
    const int runs = 200;
    double total = 0, worst = 0;
    for (int i = 0; i < runs; ++i) {
        q.exec(QStringLiteral("INSERT INTO norda__norda_session VALUES ('*BDE*LANGUAGE', '%1', 1, NULL), "
                              "('*BDE*DEFAULT COMPANY', '1', 2, NULL), ('*BDE*USER NAME', 'ANA', 3, NULL), "
                              "('*BDE*SERVER NAME', 'norda', 4, NULL)").arg(1 + i % 3));
        QElapsedTimer t;
        t.start();
        DBSync(0, &handle, 0);
        const double s = seconds(t);
        total += s;
        worst = std::max(worst, s);
    }
    std::printf("DBSync: mean %.3f ms, worst %.3f ms over %d calls  target <= 20 ms\n", total / runs * 1e3, worst * 1e3, runs);
    LibExit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("host"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool large = !args.contains(QStringLiteral("--no-large"));
    QTemporaryDir dir;
    const QString small = makeDatabase(dir, 1);
    benchDbSync(small);
    if (large) {
        const QString big = args.size() > 1 && !args.last().startsWith(QLatin1String("--")) ? args.last() : makeDatabase(dir, 100);
        Ven111Bench::PrintStatementsAgainstScan(big, "ANA", QDate(2026, 9, 1), QDate(2026, 9, 30));
        Ven111Bench::PrintStatementsAgainstScan(big, "CARLOS", QDate(2026, 9, 1), QDate(2026, 9, 30));
        Ven111Bench::PrintStatementsAgainstScan(big, "CARLOS", QDate(2026, 6, 1), QDate(2026, 11, 30));
        if (args.contains(QStringLiteral("--plans")))
            Ven111Bench::Session(big, QStringLiteral("CARLOS")).PrintPlans(QDate(2026, 6, 1), QDate(2026, 11, 30));
    }
    return 0;
}
