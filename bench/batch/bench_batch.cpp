// A month-end run without a person at the screen: velmora-ven111-batch to PDF for the
// director over six months of a scale-100 demo database, against the report's two statements
// alone on the same filters (the anchor, measured in the same run).
//   bench_batch [DATABASE]   (without one, a scale-100 database is made first: a minute or two)
// Target: the whole run within 2x the two statements' time.
#include "erp/NordaErp.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/Ven111Queries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QDate kFrom(2026, 6, 1), kTo(2026, 11, 30);

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

QString makeDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("norda-100.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        db.open();
        NordaErp::CreateSchema(db, QStringLiteral("bench"));
        NordaErp::GenerateDemo(db, 100);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return path;
}

// The two statements as the screen binds them (the last day whole), read to the end.
double statements(const QString &path)
{
    double s = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("anchor"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        db.setUserName(QStringLiteral("CARLOS"));
        db.open();
        NordaErp::PrepareConnection(db, QStringLiteral("CARLOS"));
        TDatabase database;
        database.SetDatabaseName(QStringLiteral("Bench_Base"));
        static QByteArray name("anchor");
        VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, name.constData(), "Default"};
        database.SetHandle(&handle);
        TQuery detail, summary;
        detail.SetDatabaseName(QStringLiteral("Bench_Base"));
        summary.SetDatabaseName(QStringLiteral("Bench_Base"));
        detail.SetSQL(Ven111Queries::Relatorio());
        summary.SetSQL(Ven111Queries::Resumo());
        detail.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
        detail.ParamByName(QStringLiteral("codigo_representante")).SetAsFloat(0);
        detail.ParamByName(QStringLiteral("data_inicial")).SetAsDate(kFrom);
        detail.ParamByName(QStringLiteral("data_final")).SetAsDateTime(QDateTime(kTo, QTime(23, 59, 59)));
        detail.ParamByName(QStringLiteral("filtrar_equipe")).SetAsInteger(0);
        summary.Params().AssignValues(detail.Params());
        QElapsedTimer t;
        t.start();
        detail.Open();
        detail.RecordCount();
        summary.Open();
        summary.RecordCount();
        s = seconds(t);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("anchor"));
    return s;
}

double batchRun(const QString &path, const QTemporaryDir &dir)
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
    const double s = seconds(t);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "bench_batch: the run ended with %d: %s\n", p.exitCode(), p.readAllStandardError().constData());
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : makeDatabase(dir);
    const double anchor = statements(path);
    const double whole = batchRun(path, dir);
    std::printf("director, %s..%s: two statements %.2f s; batch run to PDF %.2f s; ratio %.2f  target <= 2\n",
                qPrintable(kFrom.toString(Qt::ISODate)), qPrintable(kTo.toString(Qt::ISODate)), anchor, whole,
                anchor > 0 ? whole / anchor : 0.0);
    return 0;
}
