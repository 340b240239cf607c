// Timings of the emulated ERP database and the session hand-over.
//   bench_erp [--no-large]   (the scale-100 database takes about a minute to make)
// Targets on a 2-core machine: demo generation at scale 1 <= 3 s, at scale 100 <= 2 min;
// one DBSync <= 20 ms; the report's two statements at scale 100 in a couple of seconds.
#include "data/DataModule.h"
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Application.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/Ven111Queries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double seconds(QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

QString makeDatabase(const QTemporaryDir &dir, int scale)
{
    const QString path = dir.filePath(QStringLiteral("norda-%1.db").arg(scale));
    QElapsedTimer t;
    t.start();
    NordaErp::DemoStats st;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        db.open();
        NordaErp::CreateSchema(db, QStringLiteral("bench"));
        st = NordaErp::GenerateDemo(db, scale);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    std::printf("generate scale %3d: %8.2f s  (%lld orders, %lld invoice items, %lld ledger entries)  target %s\n", scale,
                seconds(t), st.orders, st.invoiceItems, st.ledgerEntries, scale == 1 ? "<= 3 s" : "<= 120 s");
    return path;
}

void benchReport(const QString &path, const char *user, const QDate &from, const QDate &to)
{
    QSqlDatabase db = NordaErp::OpenDemoDatabase(path, QStringLiteral("report"), QString::fromLatin1(user), QString());
    {
        TDatabase database;
        database.SetDatabaseName(QStringLiteral("Bench_Base"));
        static QByteArray name("report");
        VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, name.constData(), "Default"};
        database.SetHandle(&handle);
        TQuery detail, summary;
        detail.SetDatabaseName(QStringLiteral("Bench_Base"));
        summary.SetDatabaseName(QStringLiteral("Bench_Base"));
        detail.SetSQL(Ven111Queries::Relatorio());
        summary.SetSQL(Ven111Queries::Resumo());
        detail.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
        detail.ParamByName(QStringLiteral("codigo_representante")).SetAsFloat(0);
        detail.ParamByName(QStringLiteral("data_inicial")).SetAsDate(from);
        detail.ParamByName(QStringLiteral("data_final")).SetAsDate(to);
        detail.ParamByName(QStringLiteral("filtrar_equipe")).SetAsInteger(0);
        summary.Params().AssignValues(detail.Params());
        QElapsedTimer t;
        t.start();
        detail.Open();
        const int rows = detail.RecordCount();
        const double d = seconds(t);
        t.restart();
        summary.Open();
        summary.RecordCount();
        std::printf("report %-6s %s..%s: detail %6.2f s (%d rows), summary %6.2f s  target: a couple of seconds\n", user,
                    qPrintable(from.toString(Qt::ISODate)), qPrintable(to.toString(Qt::ISODate)), d, rows, seconds(t));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("report"));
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
    const bool large = !app.arguments().contains(QStringLiteral("--no-large"));
    QTemporaryDir dir;
    const QString small = makeDatabase(dir, 1);
    benchDbSync(small);
    if (large) {
        const QString big = makeDatabase(dir, 100);
        benchReport(big, "ANA", QDate(2026, 9, 1), QDate(2026, 9, 30));
        benchReport(big, "CARLOS", QDate(2026, 9, 1), QDate(2026, 9, 30));
        benchReport(big, "CARLOS", QDate(2026, 6, 1), QDate(2026, 11, 30));
    }
    return 0;
}
