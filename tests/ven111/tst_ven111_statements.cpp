// The statements an unattended run with statements per agent reads, held against the report's
// own: the summary carried on the detail lines is QResumo's, and each agent's lines and summary
// are those of the two statements bound to that agent, value for value and type for type, on
// demo databases with the report's edge rows (entries of another agent than the order's, NULL
// keys, a price missing).
#include "erp/NordaErp.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/Ven111Queries.h"
#include "tests/support/EdgeDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <set>

namespace {

// A value as the statement gave it: its type and its exact text.
QString exact(const QVariant &v) { return v.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(v.typeName()) + ':' + v.toString(); }

// Rows as texts of the named columns (`as`: the names to show them under), sorted: the
// statements leave the order of ties open.
QStringList rows(TQuery &q, const QStringList &columns, const std::function<bool(TQuery &)> &keep = {})
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        if (keep && !keep(q)) continue;
        QStringList row;
        for (const QString &c : columns) row << exact(q.FieldByName(c).Value());
        out << row.join('|');
    }
    out.sort();
    return out;
}

QStringList fieldNames(TQuery &q)
{
    QStringList names;
    for (int c = 0; c < q.FieldCount(); ++c) names << q.Fields(c).FieldName();
    return names;
}

} // namespace

class Ven111StatementsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void linesCarryTheStatements_data();
    void linesCarryTheStatements();

private:
    QTemporaryDir m_dir;
};

void Ven111StatementsTest::linesCarryTheStatements_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("nullKeys");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("agentsDiffer");   // some agent's own run differs from his lines in the whole run
    QTest::newRow("director, year, NULL keys") << 1 << 5u << true << "CARLOS" << QDate(2026, 1, 1) << QDate(2026, 12, 31) << true;
    QTest::newRow("manager, a quarter") << 1 << 11u << false << "ANA" << QDate(2026, 7, 1) << QDate(2026, 9, 30) << true;
    QTest::newRow("director, larger, half a year") << 2 << 3u << false << "CARLOS" << QDate(2026, 1, 1) << QDate(2026, 6, 30) << false;
}

void Ven111StatementsTest::linesCarryTheStatements()
{
    QFETCH(int, scale);
    QFETCH(quint32, seed);
    QFETCH(bool, nullKeys);
    QFETCH(QString, user);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, agentsDiffer);
    const QString path = m_dir.filePath(QStringLiteral("edges-%1-%2-%3.db").arg(scale).arg(seed).arg(nullKeys));
    if (!QFile::exists(path)) {
        const QString problem = MakeEdgeDatabase(path, scale, seed, nullKeys);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "host");
        conn.setDatabaseName(path);
        conn.setUserName(user);
        QVERIFY(conn.open());
        NordaErp::PrepareConnection(conn, user);
        VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, "host", "Default"};
        TDatabase db;
        db.SetDatabaseName("Data_Base");
        db.SetHandle(&handle);

        auto open = [&](TQuery &q, const QStringList &sql, qint64 agent) {
            q.SetSQL(sql);
            q.ParamByName("codigo_empresa").SetAsFloat(1);
            q.ParamByName("codigo_representante").SetAsFloat(double(agent));
            q.ParamByName("data_inicial").SetAsDate(from);
            q.ParamByName("data_final").SetAsDateTime(QDateTime(to, QTime(23, 59, 59)));
            q.ParamByName("filtrar_equipe").SetAsInteger(0);
            q.Open();
        };
        const auto campos = Ven111Queries::CamposResumoNaLinha();
        QStringList resumo, naLinha;
        for (const auto &[nome, linha] : campos) resumo << nome, naLinha << linha;
        const auto carries = [](TQuery &q) { return q.FieldByName("RESUMO_LINHA").AsInteger() == 1; };

        // The whole run: the same lines, and QResumo's rows on one line each.
        TQuery detail, summary, withSummary;
        open(detail, Ven111Queries::Relatorio(), 0);
        open(summary, Ven111Queries::Resumo(), 0);
        open(withSummary, Ven111Queries::RelatorioComResumo(), 0);
        const QStringList columns = fieldNames(detail);
        QVERIFY(detail.RecordCount() > 0);
        QCOMPARE(rows(withSummary, columns), rows(detail, columns));
        QCOMPARE(rows(withSummary, naLinha, carries), rows(summary, resumo));

        // Every agent: his lines and summary are those of the statements bound to him.
        TQuery perAgent;
        open(perAgent, Ven111Queries::RelatorioPorAgente(), 0);
        std::set<qint64> agents;
        for (detail.First(); !detail.Eof(); detail.Next()) agents.insert(detail.FieldByName("CODIGO_REPRESENTANTE").AsInteger());
        for (perAgent.First(); !perAgent.Eof(); perAgent.Next()) agents.insert(perAgent.FieldByName("CODIGO_REPRESENTANTE").AsInteger());
        int differ = 0;
        for (qint64 agent : agents) {
            const QString who = QStringLiteral("agent %1").arg(agent);
            const auto his = [agent](TQuery &q) { return q.FieldByName("CODIGO_REPRESENTANTE").AsInteger() == agent; };
            TQuery hisDetail, hisSummary;
            open(hisDetail, Ven111Queries::Relatorio(), agent);
            open(hisSummary, Ven111Queries::Resumo(), agent);
            QVERIFY2(rows(perAgent, columns, his) == rows(hisDetail, columns), qPrintable(who));
            QVERIFY2(rows(perAgent, naLinha, [&](TQuery &q) { return his(q) && carries(q); }) == rows(hisSummary, resumo), qPrintable(who));
            differ += rows(detail, columns, his) != rows(hisDetail, columns);
        }
        // Where the edge rows tell an agent's own run from his lines in the whole run, they are there.
        QCOMPARE(differ > 0, agentsDiffer);
    }
    QSqlDatabase::removeDatabase("host");
}

QTEST_MAIN(Ven111StatementsTest)
#include "tst_ven111_statements.moc"
