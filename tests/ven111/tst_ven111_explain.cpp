// The rows behind the commission report's figures, held against the report itself on demo
// databases of several seeds and sizes, with the rows the report's edge cases turn on: for every
// detail row, summary row and the grand total, the rows listed add up to what the report prints,
// and no invoice item or ledger entry is listed under two rows.
#include "erp/NordaErp.h"
#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/Ven111Explain.h"
#include "reports/ven111/Ven111Queries.h"
#include "tests/support/EdgeDatabase.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <map>
#include <memory>
#include <set>

namespace {

// The seven figures in the report's order and the decimals it prints them with.
constexpr int kFigures = 7;
const char *const kReportFields[kFigures] = {"quantidade_faturado", "peso_faturado", "valor_faturado", "quantidade_recebido",
                                             "peso_recebido", "valor_recebido", "valor_comissao"};
const char *const kExplainFields[kFigures] = {"quantidade", "peso", "valor", "quantidade_recebido",
                                              "peso_recebido", "valor_recebido", "valor_comissao"};
const int kDecimals[kFigures] = {3, 2, 2, 3, 2, 2, 2};

using Figures = std::array<TDecimal, kFigures>;

QString printed(const Figures &f)
{
    QStringList out;
    for (int i = 0; i < kFigures; ++i) out << f[size_t(i)].ToText(kDecimals[i]);
    return out.join('|');
}

// A report row's keys as the report's row holds them.
struct Key {
    QString team;
    qint64 agent;
    TDecimal rate;
    qint64 table;
    bool operator<(const Key &o) const { return std::tie(team, agent, rate, table) < std::tie(o.team, o.agent, o.rate, o.table); }
};

QString describe(const Key &k) { return QString("%1/%2/%3/%4").arg(k.team).arg(k.agent).arg(k.rate.ToText(2)).arg(k.table); }

Key keyOf(TQuery &q)
{
    return {q.FieldByName("codigo_equipe_venda").AsString(), q.FieldByName("codigo_representante").AsInteger(),
            TDecimal::FromVariant(q.FieldByName("aliquota_comissao").Value()), q.FieldByName("sequencial_tabela_preco").AsInteger()};
}

Figures figuresOf(TQuery &q, const char *const fields[kFigures])
{
    Figures f;
    for (int i = 0; i < kFigures; ++i) f[size_t(i)] = TDecimal::FromVariant(q.FieldByName(fields[i]).Value());
    return f;
}

void add(Figures &to, const Figures &f)
{
    for (size_t i = 0; i < to.size(); ++i) to[i] += f[i];
}

// One listed row: what identifies its source, its report row and its figures.
struct Listed {
    QString branch;
    QString source;   // invoice and product, or ledger entry
    Key key;
    qint64 tableNumber;
    qint64 order;
    QString date;
    Figures figures;
    QString text() const { return branch + "|" + source + "|" + describe(key) + "|" + printed(figures); }
};

std::vector<Listed> readAll(TQuery &q)
{
    std::vector<Listed> rows;
    for (; !q.Eof(); q.Next()) {
        Listed l;
        l.branch = q.FieldByName("ramo").AsString();
        l.source = l.branch == "FATURADO" ? q.FieldByName("documento").AsString() + "/" + q.FieldByName("produto").AsString()
                                          : q.FieldByName("documento").AsString();
        l.key = keyOf(q);
        l.tableNumber = q.FieldByName("numero_tabela").AsInteger();
        l.order = q.FieldByName("sequencial_pedido").AsInteger();
        l.date = q.FieldByName("data").Value().toString();
        l.figures = figuresOf(q, kExplainFields);
        rows.push_back(l);
    }
    return rows;
}

QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

// The rows listed for one line of the report, as texts, sorted.
QStringList listedAlone(const TParams &run, const Ven111Explain::Line &line)
{
    std::unique_ptr<TQuery> q(Ven111Explain::Open(run, line, nullptr));
    QStringList texts;
    for (const Listed &l : readAll(*q)) texts << l.text();
    return sorted(texts);
}

// The fields of one CSV line as the batch writes them (quoted where needed, quotes doubled).
QStringList csvFields(const QString &line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == '"' && i + 1 < line.size() && line.at(i + 1) == '"') fields.last() += c, ++i;
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields << QString();
        else fields.last() += c;
    }
    return fields;
}

QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class Ven111ExplainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsAddUpToTheReport_data();
    void rowsAddUpToTheReport();
    void edgeRowsWereListed();
    void batchRowsAddUpToItsDetailLines_data();
    void batchRowsAddUpToItsDetailLines();

private:
    std::map<QString, int> m_met;   // edge rows listed over every run
    QTemporaryDir m_dir;
    std::map<std::tuple<int, quint32, bool>, QString> m_databases;   // (scale, seed, NULL keys) -> file
    QString database(int scale, quint32 seed, bool nullKeys = false);
};

void Ven111ExplainTest::initTestCase() { QVERIFY(m_dir.isValid()); }

QString Ven111ExplainTest::database(int scale, quint32 seed, bool nullKeys)
{
    QString &path = m_databases[{scale, seed, nullKeys}];
    if (path.isEmpty()) {
        path = m_dir.filePath(QString("norda-%1-%2%3.db").arg(scale).arg(seed).arg(nullKeys ? "-null" : ""));
        if (const QString problem = MakeEdgeDatabase(path, scale, seed, nullKeys); !problem.isEmpty())
            QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
    }
    return path;
}

void Ven111ExplainTest::rowsAddUpToTheReport_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("agent");
    QTest::addColumn<QStringList>("teams");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("nullKeys");

    // ANA sees every order of her two teams; BRUNO only his own; CARLOS every team.
    QTest::newRow("manager, two months") << 1 << 11u << "ANA" << 1 << 0 << QStringList() << QDate(2026, 7, 1) << QDate(2026, 8, 31) << false;
    QTest::newRow("director, larger, team list")
        << 3 << 20261215u << "CARLOS" << 1 << 0 << QStringList{"10", "3"} << QDate(2026, 7, 15) << QDate(2026, 8, 31) << false;
    QTest::newRow("seller, his own orders, half a year")
        << 1 << 5u << "BRUNO" << 1 << 0 << QStringList() << QDate(2026, 6, 1) << QDate(2026, 11, 30) << false;
    QTest::newRow("one agent, another company")
        << 1 << 77u << "CARLOS" << 2 << 3 << QStringList() << QDate(2026, 8, 1) << QDate(2026, 8, 31) << false;
    // The ERP's schema lets a team code, a rate and a table number be NULL: the report groups
    // such rows into lines of their own, and their rows are listed under them.
    QTest::newRow("director, keys the ERP leaves NULL")
        << 1 << 11u << "CARLOS" << 1 << 0 << QStringList() << QDate(2026, 6, 1) << QDate(2026, 11, 30) << true;
}

void Ven111ExplainTest::rowsAddUpToTheReport()
{
    QFETCH(int, scale);
    QFETCH(quint32, seed);
    QFETCH(QString, user);
    QFETCH(int, company);
    QFETCH(int, agent);
    QFETCH(QStringList, teams);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, nullKeys);
    const QString path = database(scale, seed, nullKeys);
    if (QTest::currentTestFailed()) return;

    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "host");
        conn.setDatabaseName(path);
        conn.setUserName(user);
        QVERIFY(conn.open());
        NordaErp::PrepareConnection(conn, user);
        QSqlQuery put(conn);
        for (const QString &t : teams)
            QVERIFY(put.exec(QString("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, '%1')").arg(t)));

        VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, "host", "Default"};
        TDatabase db;
        db.SetDatabaseName("Data_Base");
        db.SetHandle(&handle);

        // Bound as the screen binds them: the whole last day counts.
        TQuery report, summary;
        report.SetSQL(Ven111Queries::Relatorio());
        report.ParamByName("codigo_empresa").SetAsFloat(company);
        report.ParamByName("codigo_representante").SetAsFloat(agent);
        report.ParamByName("data_inicial").SetAsDate(from);
        report.ParamByName("data_final").SetAsDateTime(QDateTime(to, QTime(23, 59, 59)));
        report.ParamByName("filtrar_equipe").SetAsInteger(teams.isEmpty() ? 0 : 1);
        summary.SetSQL(Ven111Queries::Resumo());
        summary.Params().AssignValues(report.Params());
        Ven111Queries::AbreRelatorio(report, summary);

        std::unique_ptr<TQuery> all(Ven111Explain::Open(report.Params(), {}, nullptr));
        const std::vector<Listed> listed = readAll(*all);

        // Every invoice item and every ledger entry once, under one report row.
        std::set<std::pair<QString, QString>> sources;
        std::map<Key, Figures> byKey;
        std::map<Key, QStringList> textByKey;
        std::map<qint64, Figures> byTable;
        std::map<qint64, QStringList> textByTable;
        Figures grand;
        int faturado = 0, recebido = 0;
        for (const Listed &l : listed) {
            QVERIFY2(sources.insert({l.branch, l.source}).second, qPrintable("listed twice: " + l.text()));
            // A branch's figures that do not apply are 0.
            const bool invoiced = l.branch == "FATURADO";
            QVERIFY2(invoiced || l.branch == "RECEBIDO", qPrintable(l.text()));
            (invoiced ? faturado : recebido)++;
            for (int i = 0; i < kFigures; ++i)
                if ((i < 3) != invoiced) QVERIFY2(l.figures[size_t(i)].IsZero(), qPrintable(l.text()));
            add(byKey[l.key], l.figures);
            textByKey[l.key] << l.text();
            add(byTable[l.tableNumber], l.figures);
            textByTable[l.tableNumber] << l.text();
            add(grand, l.figures);
        }
        std::map<qint64, std::set<TDecimal>> settledRates;
        for (const Listed &l : listed) {
            const bool invoiced = l.branch == "FATURADO";
            if (invoiced && l.figures[2].IsZero()) ++m_met["invoice item without a price"];
            if (!invoiced && l.figures[5].IsNegative()) ++m_met["debit entry"];
            if (!invoiced && l.key.rate == TDecimal::FromText("0.5")) ++m_met["rate no item carries"];
            if (l.date.startsWith(to.toString(Qt::ISODate) + " ")) ++m_met["last day with a time"];
            if (!invoiced) settledRates[l.order].insert(l.key.rate);
        }
        for (const auto &[order, rates] : settledRates)
            if (rates.size() > 1) ++m_met["two settled rates on one order"];
        QVERIFY2(faturado > 20 && recebido > 10, qPrintable(QString("%1 invoiced, %2 settled rows").arg(faturado).arg(recebido)));

        // Every detail row: the rows of its keys (listed for the whole run and listed for the
        // row alone) add up to what it prints; every key listed is a row of the report.
        std::set<Key> reportKeys;
        int rows = 0;
        for (; !report.Eof(); report.Next(), ++rows) {
            const Key key = keyOf(report);
            QVERIFY2(reportKeys.insert(key).second, qPrintable(describe(key)));
            if (report.FieldByName("aliquota_comissao").IsNull()) ++m_met["detail line with a NULL rate"];
            if (report.FieldByName("codigo_equipe_venda").IsNull()) ++m_met["detail line with a NULL team"];
            const QString expected = printed(figuresOf(report, kReportFields));
            QCOMPARE(describe(key) + " " + printed(byKey[key]), describe(key) + " " + expected);

            Ven111Explain::Line line;
            line.kind = Ven111Explain::Line::Detail;
            line.team = report.FieldByName("codigo_equipe_venda").Value();
            line.agent = report.FieldByName("codigo_representante").Value();
            line.rate = report.FieldByName("aliquota_comissao").Value();
            line.tableKey = report.FieldByName("sequencial_tabela_preco").Value();
            QCOMPARE(listedAlone(report.Params(), line), sorted(textByKey[key]));
        }
        QVERIFY(rows > 3);
        for (const auto &[key, figures] : byKey) QVERIFY2(reportKeys.count(key), qPrintable("not a report row: " + describe(key)));

        // Every summary row, and the grand total as the summary's sums give it.
        Figures summed;
        int tables = 0;
        for (; !summary.Eof(); summary.Next(), ++tables) {
            const qint64 number = summary.FieldByName("numero_tabela").AsInteger();
            if (summary.FieldByName("numero_tabela").IsNull()) ++m_met["summary line with a NULL table number"];
            const Figures figures = figuresOf(summary, kReportFields);
            add(summed, figures);
            QCOMPARE(QString::number(number) + " " + printed(byTable[number]), QString::number(number) + " " + printed(figures));

            Ven111Explain::Line line;
            line.kind = Ven111Explain::Line::Summary;
            line.tableNumber = summary.FieldByName("numero_tabela").Value();
            QCOMPARE(listedAlone(report.Params(), line), sorted(textByTable[number]));
        }
        QCOMPARE(size_t(tables), byTable.size());
        QCOMPARE(printed(grand), printed(summed));
    }
    QSqlDatabase::database("host", false).close();
    QSqlDatabase::removeDatabase("host");
}

void Ven111ExplainTest::edgeRowsWereListed()
{
    for (const char *edge : {"invoice item without a price", "debit entry", "rate no item carries", "last day with a time",
                             "two settled rates on one order", "detail line with a NULL rate", "detail line with a NULL team",
                             "summary line with a NULL table number"})
        QVERIFY2(m_met[edge] > 0, edge);
}

void Ven111ExplainTest::batchRowsAddUpToItsDetailLines_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("status");
    QTest::newRow("manager, two months, two teams")
        << QStringList{"--user", "ANA", "--company", "1", "--from", "2026-07-01", "--to", "2026-08-31", "--team", "1", "--team", "2"} << 0;
    QTest::newRow("director, one agent") << QStringList{"--user", "CARLOS", "--company", "1", "--agent", "7", "--from", "2026-06-01",
                                                       "--to", "2026-11-30"}
                                         << 0;
    // No rows: no file, and the one an earlier run left is gone.
    QTest::newRow("no rows") << QStringList{"--user", "ANA", "--company", "1", "--from", "2025-01-01", "--to", "2025-01-31"} << 3;
}

void Ven111ExplainTest::batchRowsAddUpToItsDetailLines()
{
#ifndef VELMORA_BATCH_PROGRAM
    QSKIP("velmora-ven111-batch is not built");
#else
    QFETCH(QStringList, filters);
    QFETCH(int, status);
    const QString path = database(1, 11);
    if (QTest::currentTestFailed()) return;
    QTemporaryDir out;
    const QString report = out.filePath("report.csv"), explain = out.filePath("explain.csv");
    {
        QFile old(explain);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier run's file\n");
    }
    QProcess batch;
    batch.start(VELMORA_BATCH_PROGRAM, QStringList{"--database", path, "--output", report, "--explain", explain} + filters);
    QVERIFY(batch.waitForFinished(60000));
    QVERIFY2(batch.exitStatus() == QProcess::NormalExit && batch.exitCode() == status, batch.readAllStandardError().constData());
    if (status != 0) {
        QVERIFY(!QFile::exists(explain));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }

    // Keys as the DETAIL line writes them: team code, agent code, rate, price-table key.
    const QStringList rows = fileLines(explain);
    QVERIFY(rows.size() > 20);
    QCOMPARE(rows.first(), QString("BRANCH,TEAM_CODE,AGENT_CODE,RATE,PRICE_TABLE_KEY,TABLE_NUMBER,ORDER,DOCUMENT,DATE,PRODUCT,QUANTITY,"
                                   "WEIGHT,VALUE,RECEIVED_QUANTITY,RECEIVED_WEIGHT,RECEIVED_VALUE,COMMISSION"));
    std::map<QStringList, Figures> sums;
    for (const QString &row : rows.mid(1)) {
        const QStringList f = csvFields(row);
        QCOMPARE(f.size(), 17);
        QVERIFY2(QDate::fromString(f[8], Qt::ISODate).isValid(), qPrintable(row));
        QVERIFY2(f[0] == "RECEBIDO" ? f[9] == "0" : f[9].toInt() > 0, qPrintable(row));
        Figures &sum = sums[f.mid(1, 4)];
        for (int i = 0; i < kFigures; ++i) {
            bool ok = false;
            const TDecimal d = TDecimal::FromText(f[10 + i], &ok);
            // Written as the database holds it: never rounded to the report's places, no noise.
            QVERIFY2(ok && !f[10 + i].contains('e', Qt::CaseInsensitive) && f[10 + i].section('.', 1).size() <= 6, qPrintable(row));
            sum[size_t(i)] += d;
        }
    }
    int details = 0;
    for (const QString &line : fileLines(report)) {
        const QStringList f = csvFields(line);
        if (f.first() != "DETAIL") continue;
        ++details;
        // DETAIL, team code and name, agent code and name, rate, table key and number, figures, rows.
        const QStringList key{f[1], f[3], f[5], f[6]};
        QVERIFY2(sums.count(key), qPrintable(line));
        QCOMPARE(key.join('/') + " " + printed(sums[key]), key.join('/') + " " + f.mid(8, kFigures).join('|'));
        sums.erase(key);
    }
    QVERIFY(details > 3);
    if (!sums.empty()) QFAIL(qPrintable("rows under no DETAIL line: " + sums.begin()->first.join('/')));
#endif
}

QTEST_MAIN(Ven111ExplainTest)
#include "tst_ven111_explain.moc"
