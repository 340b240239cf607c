#pragma once
// What the VEN111 benchmarks share: a demo database of a given scale, the report's two
// statements run on it as the screen binds them, and the plain scan they are measured against.
#include "bench/BenchProcess.h"
#include "erp/NordaErp.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "platform/db/OracleTranslator.h"
#include "reports/ven111/Ven111Queries.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Ven111Bench {

inline double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// A demo database of the given scale in dir (scale 100: about 850,000 invoice items).
inline QString MakeDatabase(const QTemporaryDir &dir, int scale, NordaErp::DemoStats *stats = nullptr)
{
    const QString path = dir.filePath(QStringLiteral("norda-%1.db").arg(scale));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-gen"));
        db.setDatabaseName(path);
        db.open();
        NordaErp::CreateSchema(db, QStringLiteral("bench"));
        const NordaErp::DemoStats st = NordaErp::GenerateDemo(db, scale);
        if (stats) *stats = st;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-gen"));
    return path;
}

// The database a benchmark's command line names, or a demo database made at `scale`.
inline QString GivenOrMadeDatabase(const QStringList &args, const QTemporaryDir &dir, int scale)
{
    return args.size() > 1 ? args.at(1) : MakeDatabase(dir, scale);
}

// Wall-clock seconds, and the process's CPU seconds beside them: on a machine shared with
// other work the CPU time is the steadier of the two.
struct StatementTimes {
    double wall = 0, cpu = 0;
    int detailRows = 0, summaryRows = 0;
    double both() const { return wall; }
};
struct ScanTimes {
    double wall = 0, cpu = 0;
};

// A read-only ERP session for one user, as the batch program opens it, with the module's
// database alias on it.
class Session {
public:
    Session(const QString &path, const QString &user) : m_name(QStringLiteral("bench-") + user)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        db.setUserName(user);
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        NordaErp::PrepareConnection(db, user);
        m_nameBytes = m_name.toUtf8();
        m_handle = {VELMORA_HOST_HANDLE_MAGIC, m_nameBytes.constData(), "Default"};
        m_database.reset(new TDatabase);
        m_database->SetDatabaseName(QStringLiteral("Bench_Base"));
        m_database->SetHandle(&m_handle);
    }
    ~Session()
    {
        m_database.reset();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The session's Qt SQL connection, for a handle of the module's own alias on it.
    const QString &ConnectionName() const { return m_name; }

    // The values the screen binds for every agent and team of company 1, the last day whole.
    static void Bind(TParams &p, const QDate &from, const QDate &to)
    {
        p.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
        p.ParamByName(QStringLiteral("codigo_representante")).SetAsFloat(0);
        p.ParamByName(QStringLiteral("data_inicial")).SetAsDate(from);
        p.ParamByName(QStringLiteral("data_final")).SetAsDateTime(QDateTime(to, QTime(23, 59, 59)));
        p.ParamByName(QStringLiteral("filtrar_equipe")).SetAsInteger(0);
    }

    // SQLite's plan of each statement as the emulation runs it, one step a line, nested.
    void PrintPlans(const QDate &from, const QDate &to)
    {
        PrintPlan("Q_Relatorio", Ven111Queries::Relatorio(), from, to);
        PrintPlan("QResumo", Ven111Queries::Resumo(), from, to);
    }

    // One statement's plan, with the screen's values and `more` (bind name in lower case -> value).
    void PrintPlan(const char *name, const QStringList &lines, const QDate &from, const QDate &to,
                   const QHash<QString, QVariant> &more = {})
    {
        // The screen's values as the emulation receives them.
        QHash<QString, QVariant> values = {
            {QStringLiteral("codigo_empresa"), 1.0}, {QStringLiteral("codigo_representante"), 0.0},
            {QStringLiteral("data_inicial"), from.toString(Qt::ISODate)},
            {QStringLiteral("data_final"), to.toString(Qt::ISODate) + QStringLiteral(" 23:59:59")},
            {QStringLiteral("filtrar_equipe"), 0}};
        values.insert(more);
        const TranslatedStatement st = OracleTranslator::Translate(lines.join(QLatin1Char('\n'))).front();
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql);
        for (int i = 0; i < st.binds.size(); ++i) q.bindValue(i, values.value(st.binds.at(i).toLower()));
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
        std::printf("plan of %s:\n", name);
        QHash<int, int> depth;
        while (q.next()) {
            const int d = depth.value(q.value(1).toInt(), -1) + 1;
            depth.insert(q.value(0).toInt(), d);
            std::printf("%*s%s\n", 2 + 2 * d, "", qPrintable(q.value(3).toString()));
        }
    }

    // Q_Relatorio and QResumo as the screen binds and opens them, each read to its last row.
    StatementTimes Statements(const QDate &from, const QDate &to)
    {
        TQuery detail, summary;
        detail.SetDatabaseName(QStringLiteral("Bench_Base"));
        summary.SetDatabaseName(QStringLiteral("Bench_Base"));
        detail.SetSQL(Ven111Queries::Relatorio());
        summary.SetSQL(Ven111Queries::Resumo());
        Bind(detail.Params(), from, to);
        summary.Params().AssignValues(detail.Params());
        StatementTimes r;
        const double cpu = cpuSeconds();
        QElapsedTimer t;
        t.start();
        Ven111Queries::AbreRelatorio(detail, summary);
        r.detailRows = detail.RecordCount();
        r.summaryRows = summary.RecordCount();
        r.wall = seconds(t);
        r.cpu = cpuSeconds() - cpu;
        return r;
    }

    // The anchor: one GROUP BY over the period's invoice items of company 1 and one over the
    // period's ledger entries, the rows the statements read, with the session's own SUM.
    ScanTimes PlainScan(const QDate &from, const QDate &to)
    {
        static const char *const scans[] = {
            "SELECT pd.codigo_representante, count(*), sum(isp.quantidade), sum(isp.peso),"
            "       sum(isp.quantidade * isp.valor_unitario)"
            "  FROM norda_ven__pedido pd"
            "  JOIN norda_mat__nota_saida ns ON ns.sequencial_pedido = pd.sequencial_pedido"
            "  JOIN norda_ven__item_saida_produto isp ON isp.sequencial_nota_saida = ns.sequencial_nota_saida"
            " WHERE pd.codigo_empresa = 1 AND pd.data_faturamento BETWEEN ? AND ?"
            " GROUP BY pd.codigo_representante",
            "SELECT c.codigo_representante, c.aliquota_comissao, count(*), sum(c.valor_base), sum(c.valor)"
            "  FROM norda_fin__conta_corrente_agente c"
            " WHERE c.data BETWEEN ? AND ?"
            " GROUP BY c.codigo_representante, c.aliquota_comissao",
        };
        const double cpu = cpuSeconds();
        QElapsedTimer t;
        t.start();
        for (const char *sql : scans) {
            QSqlQuery q(QSqlDatabase::database(m_name, false));
            q.setForwardOnly(true);
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(from.toString(Qt::ISODate));
            q.addBindValue(to.toString(Qt::ISODate) + QStringLiteral(" 23:59:59"));
            if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
            while (q.next()) {}
        }
        return {seconds(t), cpuSeconds() - cpu};
    }

private:
    QString m_name;
    QByteArray m_nameBytes;
    VelmoraHostHandle m_handle{};
    std::unique_ptr<TDatabase> m_database;
};

// The two statements against the plain scan, on one line. Measured on a session's first run
// (nothing of it kept yet), after a run in another session has warmed the page cache; a second
// run in the same session is printed beside it.
inline StatementTimes PrintStatementsAgainstScan(const QString &path, const char *user, const QDate &from, const QDate &to)
{
    Session(path, QString::fromLatin1(user)).Statements(from, to);
    Session session(path, QString::fromLatin1(user));
    const StatementTimes st = session.Statements(from, to);
    const StatementTimes again = session.Statements(from, to);
    const ScanTimes scan = session.PlainScan(from, to);
    std::printf("report %-6s %s..%s: both statements %.3f s (%d + %d rows); plain scan %.3f s; "
                "ratio %.1f (CPU %.2f s / %.2f s = %.1f)  target <= 12 with a kept select, <= 25 as written; run again %.3f s\n",
                user, qPrintable(from.toString(Qt::ISODate)), qPrintable(to.toString(Qt::ISODate)), st.both(), st.detailRows,
                st.summaryRows, scan.wall, scan.wall > 0 ? st.both() / scan.wall : 0.0, st.cpu, scan.cpu,
                scan.cpu > 0 ? st.cpu / scan.cpu : 0.0, again.both());
    std::fflush(stdout);
    return st;
}

} // namespace Ven111Bench
