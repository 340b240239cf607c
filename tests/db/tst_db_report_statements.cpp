// The report's statements, written for the ERP's database, run on the emulated one and give
// the figures that a direct reading of the tables gives, alone or opened as one run.
#include "platform/db/Database.h"
#include "reports/ven111/Ven111Queries.h"
#include "tests/support/ErpFixture.h"

#include <QtTest>
#include <map>

namespace {

// Every row's values with their types, and the columns' types.
QStringList dump(TQuery &q)
{
    // The first entry describes the columns as name plus type number; one entry per row follows.
    // Two results are equal only if column order, names, types, row order and values all agree.
    QStringList out, types;
    for (int c = 0; c < q.FieldCount(); ++c) types << q.Fields(c).FieldName() + QString::number(int(q.Fields(c).DataType()));
    out << types.join(',');
    // First() rewinds, so a query that a test has already read to its end can still be dumped from
    // its first row.
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        // The variant's type name stands before each value, so an integer 1 and a text "1" do not
        // pass for the same result.
        for (int c = 0; c < q.FieldCount(); ++c)
            row << QString::fromLatin1(q.Fields(c).Value().typeName()) + ':' + q.Fields(c).Value().toString();
        out << row.join('|');
    }
    return out;
}

} // namespace

// Each test works as user ANA on a fresh fixture and opens the statements that Ven111Queries
// supplies. Expected figures come from three places: literals for the lists, plain SQL on the
// tables for the totals, and the same statements opened one by one for the combined run. The
// private helpers count the session's temporary objects and bind one standard set of report
// values.
class ReportStatementsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void companyList();
    void detailAndSummaryAgreeWithTheTables_data();
    void detailAndSummaryAgreeWithTheTables();
    void aRunInsideAHostTransactionLeavesNothing();
    void lookupsAndAgentCheck();

private:
    std::unique_ptr<ErpFixture> erp;
    // Uses erp's handle, so cleanup() destroys it first.
    std::unique_ptr<TDatabase> db;
    int sessionObjects() { return erp->scalar("select count(*) from sqlite_temp_master").toInt(); }
    // Sets the five values that both report statements take: company 1, the third quarter of 2026,
    // agent 0 for every agent, and 0 for no team filter. Detail and summary must get the same
    // values for their figures to be comparable.
    void bind(TQuery &q)
    {
        q.ParamByName("codigo_empresa").SetAsFloat(1);
        q.ParamByName("codigo_representante").SetAsFloat(0);
        q.ParamByName("data_inicial").SetAsDate(QDate(2026, 7, 1));
        q.ParamByName("data_final").SetAsDate(QDate(2026, 9, 30));
        q.ParamByName("filtrar_equipe").SetAsInteger(0);
    }
};

void ReportStatementsTest::init()
{
    // The user name decides which teams and companies the statements may show; the direct SQL
    // further down names 'ANA' for the same reason.
    erp = std::make_unique<ErpFixture>("ANA");
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName("Data_Base");
    db->SetHandle(erp->handle());
}

void ReportStatementsTest::cleanup()
{
    db.reset();
    erp.reset();
}

void ReportStatementsTest::companyList()
{
    TQuery q;
    q.SetSQL(Ven111Queries::Empresa());
    q.Open();
    QStringList shown;
    // Reading starts without First(), as Open() already stands on the first row. The list
    // comparison also checks the order of the companies.
    for (; !q.Eof(); q.Next()) shown << q.FieldByName("RAZAO_SOCIAL").AsString() + "|" + q.FieldByName("cidade").AsString();
    // ANA may work with companies 1 and 2 only; the code has two digits and a sign position.
    QCOMPARE(shown, (QStringList{QString::fromUtf8("( 01) Frigorífico Velmora Ltda|Passo Fundo - RS"),
                                 QString::fromUtf8("( 02) Velmora Distribuição de Alimentos S.A.|Chapecó - SC")}));
}

void ReportStatementsTest::detailAndSummaryAgreeWithTheTables_data()
{
    QTest::addColumn<int>("agent");
    QTest::addColumn<QStringList>("teams");   // empty: no team filter
    QTest::newRow("every agent, every team") << 0 << QStringList();
    // The value is an agent code; the test then requires it in each detail row.
    QTest::newRow("one agent") << 3 << QStringList();
    QTest::newRow("team 2 only") << 0 << QStringList{"2"};
}

void ReportStatementsTest::detailAndSummaryAgreeWithTheTables()
{
    QFETCH(int, agent);
    QFETCH(QStringList, teams);
    // The team list reaches the statements through a table and not through parameters: rows under
    // key 10 hold the chosen codes. They must be there before the queries are opened. The direct
    // SQL below reads the same key.
    for (const QString &t : teams) erp->exec(QString("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, '%1')").arg(t));

    TQuery detail, summary;
    detail.SetSQL(Ven111Queries::Relatorio());
    summary.SetSQL(Ven111Queries::Resumo());
    detail.ParamByName("codigo_empresa").SetAsFloat(1);
    detail.ParamByName("codigo_representante").SetAsFloat(agent);
    detail.ParamByName("data_inicial").SetAsDate(QDate(2026, 7, 1));
    detail.ParamByName("data_final").SetAsDate(QDate(2026, 9, 30));
    // The flag tells the statement whether to apply the list, so it is 1 exactly when rows were
    // inserted above.
    detail.ParamByName("filtrar_equipe").SetAsInteger(teams.isEmpty() ? 0 : 1);
    // Copying the values from the detail query keeps both statements on the same company, agent,
    // period and team filter.
    summary.Params().AssignValues(detail.Params());
    detail.Open();
    summary.Open();

    double invoiced = 0, commission = 0;
    std::map<QString, int> rowsPerTeamAgent;
    QStringList order;
    for (; !detail.Eof(); detail.Next()) {
        invoiced += detail.FieldByName("valor_faturado").AsFloat();
        commission += detail.FieldByName("valor_comissao").AsFloat();
        // Team and agent together form the key, such as "2/3" for agent 3 in team 2, since an
        // agent code alone would not tell the teams apart.
        const QString key = detail.FieldByName("codigo_equipe_venda").AsString() + "/" + detail.FieldByName("codigo_representante").AsString();
        ++rowsPerTeamAgent[key];
        if (agent) QCOMPARE(detail.FieldByName("codigo_representante").AsInteger(), agent);
        if (!teams.isEmpty()) QVERIFY(teams.contains(detail.FieldByName("codigo_equipe_venda").AsString()));
        QVERIFY(detail.FieldByName("agente").AsString().startsWith(detail.FieldByName("codigo_representante").AsString() + " "));
    }
    // Without this an empty result would pass every check made inside the loops.
    QVERIFY(detail.RecordCount() > 0);
    // A second pass is needed because the number of rows per team and agent is known only after
    // the first has finished. Each row of a group must carry that number: a group of three rows
    // shows 3 in all three.
    for (detail.First(); !detail.Eof(); detail.Next()) {
        const QString key = detail.FieldByName("codigo_equipe_venda").AsString() + "/" + detail.FieldByName("codigo_representante").AsString();
        QCOMPARE(detail.FieldByName("quantidade_aliquotas").AsInteger(), rowsPerTeamAgent[key]);
    }

    // The same figures read straight from the tables.
    const QString agentCond = agent ? QString(" and pd.codigo_representante = %1").arg(agent) : QString();
    const QString teamCond = teams.isEmpty() ? QString() : " and e.codigo_equipe_venda in (select caracter from norda__clausula_in where chave = 10)";
    // Limits the orders to teams that ANA is linked to. It is a list of joins that refer to pd, so
    // it has to be placed after pd has been introduced and before the where clause.
    const QString seen = " join norda_ven__equipe_venda_usuario evu on evu.id_equipe_venda = pd.id_equipe_venda and evu.username = 'ANA'"
                         " join norda_ven__equipe_venda e on e.id_equipe_venda = pd.id_equipe_venda";
    // A line counts by quantity when its unit type is 'U' and by weight otherwise, times the unit
    // price; a null product adds 0. Notes in situation 'C' or 'R' are left out. The period applies
    // to the order's invoicing date.
    const double expectInvoiced = erp->scalar(
        "select sum(coalesce(case when isp.tipo_unidade_medida = 'U' then isp.quantidade else isp.peso end * isp.valor_unitario, 0))"
        " from norda_ven__pedido pd" + seen +
        " join norda_mat__nota_saida ns on ns.sequencial_pedido = pd.sequencial_pedido and ns.situacao not in ('C', 'R')"
        " join norda_ven__item_saida_produto isp on isp.sequencial_nota_saida = ns.sequencial_nota_saida"
        " where pd.codigo_empresa = 1 and pd.data_faturamento between '2026-07-01' and '2026-09-30'"
        " and (evu.visualiza_pedido_equipe = 1 or pd.usuario_digitacao = 'ANA')" + agentCond + teamCond).toDouble();
    // Entries of operation 'C' add and others subtract, so 100 with 'C' and 30 without give 70.
    // Unlike the invoiced total, the period applies to the entry's own date, and the agent
    // condition is rewritten from pd to c so that it tests the agent of the entry.
    const double expectCommission = erp->scalar(
        "select sum(case ec.operacao when 'C' then c.valor else -c.valor end)"
        " from norda_fin__conta_corrente_agente c join norda_fin__especie_comissao ec using (sequencial_especie_comissao)"
        " join norda_ven__pedido pd on pd.sequencial_pedido = c.sequencial_pedido" + seen +
        " where pd.codigo_empresa = 1 and c.data between '2026-07-01' and '2026-09-30'"
        " and (evu.visualiza_pedido_equipe = 1 or pd.usuario_digitacao = 'ANA')" + QString(agentCond).replace("pd.codigo_representante", "c.codigo_representante") + teamCond).toDouble();
    // Makes sure that the comparison below is not zero against zero.
    QVERIFY(expectInvoiced > 0);
    // Both totals are sums of doubles added up in different orders, so their last bits may differ.
    // Rounding to whole cents removes that: 12.3400001 and 12.34 both become 1234.
    QCOMPARE(qRound64(invoiced * 100), qRound64(expectInvoiced * 100));
    QCOMPARE(qRound64(commission * 100), qRound64(expectCommission * 100));

    // Summary: the same totals per table, largest received value first, rate = commission / received.
    double summaryInvoiced = 0, previousReceived = 1e300;
    for (; !summary.Eof(); summary.Next()) {
        summaryInvoiced += summary.FieldByName("valor_faturado").AsFloat();
        const double received = summary.FieldByName("valor_recebido").AsFloat();
        QVERIFY(received <= previousReceived);
        previousReceived = received;
        // The rate is a percentage: 5 of commission on 200 received must show 2.5. Where nothing
        // was received there is no quotient, and the rate has to be exactly 0.
        const double rate = summary.FieldByName("aliquota_comissao").AsFloat();
        if (received == 0) QCOMPARE(rate, 0.0);
        else QVERIFY(qAbs(rate - summary.FieldByName("valor_comissao").AsFloat() / received * 100) < 1e-9);
    }
    QCOMPARE(qRound64(summaryInvoiced * 100), qRound64(expectInvoiced * 100));

    // Opened as one run, as the screen opens them, they give the same rows, values and types,
    // and leave nothing in the session.
    const int objects = sessionObjects();
    TQuery detailRun, summaryRun;
    detailRun.SetSQL(Ven111Queries::Relatorio());
    summaryRun.SetSQL(Ven111Queries::Resumo());
    detailRun.Params().AssignValues(detail.Params());
    summaryRun.Params().AssignValues(detail.Params());
    // Opens both queries itself, so their SQL and values must be complete by now.
    Ven111Queries::AbreRelatorio(detailRun, summaryRun);
    // The separately opened queries were read to the end above; dump() rewinds them, so all rows
    // are compared and not just the rest.
    QCOMPARE(dump(detailRun), dump(detail));
    QCOMPARE(dump(summaryRun), dump(summary));
    QCOMPARE(sessionObjects(), objects);
}

void ReportStatementsTest::aRunInsideAHostTransactionLeavesNothing()
{
    TQuery detail, summary;
    detail.SetSQL(Ven111Queries::Relatorio());
    summary.SetSQL(Ven111Queries::Resumo());
    bind(detail);
    bind(summary);
    detail.Open();
    summary.Open();
    // The reference is read before any transaction begins, so it cannot be affected by the host's
    // work that follows.
    const QStringList expectDetail = dump(detail), expectSummary = dump(summary);
    const int objects = sessionObjects();

    TQuery detailRun, summaryRun;
    detailRun.SetSQL(Ven111Queries::Relatorio());
    summaryRun.SetSQL(Ven111Queries::Resumo());
    bind(detailRun);
    bind(summaryRun);
    // The transaction belongs to the host: it is open before the run starts and is ended by the
    // host afterwards.
    erp->exec("begin");
    erp->exec("insert into norda__clausula_in (chave, caracter) values (99, 'x')");   // the host's own work
    Ven111Queries::AbreRelatorio(detailRun, summaryRun);
    // The rollback comes after both queries were opened but before their rows are read here. The
    // rows must therefore still be available, and unchanged, when anything created inside the
    // transaction has gone.
    erp->exec("rollback");
    QCOMPARE(dump(detailRun), expectDetail);
    QCOMPARE(dump(summaryRun), expectSummary);
    QCOMPARE(sessionObjects(), objects);
}

void ReportStatementsTest::lookupsAndAgentCheck()
{
    TQuery agents;
    agents.SetSQL(Ven111Queries::AgenteLookup(false));
    agents.Open();
    QVERIFY(agents.RecordCount() >= 5);                 // every agent of ANA's two teams
    QCOMPARE(agents.Fields(0).FieldName(), QString::fromUtf8("Código"));

    // This row stays for the rest of the test. The team lookup below still lists both teams, so it
    // does not follow the chosen list.
    erp->exec("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, '1')");
    TQuery filtered;
    filtered.SetSQL(Ven111Queries::AgenteLookup(true));
    filtered.Open();
    QCOMPARE(filtered.RecordCount(), 3);                // the members of team 1

    TQuery teams;
    teams.SetSQL(Ven111Queries::EquipeLookup());
    teams.Open();
    QStringList codes;
    for (; !teams.Eof(); teams.Next()) codes << teams.Fields(0).AsString();
    // Team 2 is still listed although key 10 holds only team 1. The comparison also fixes the
    // order of the codes.
    QCOMPARE(codes, (QStringList{"1", "2"}));

    TQuery check;
    check.SetSQL(Ven111Queries::AgenteCheck());
    check.ParamByName("codigo_representante").SetAsFloat(2);
    check.ParamByName("codigo_empresa").SetAsFloat(1);
    check.Open();
    QVERIFY(!check.IsEmpty());
    QCOMPARE(check.FieldByName(QString::fromUtf8("Descrição")).AsString(), QString::fromUtf8("Luciana Prado Comércio Ltda"));
    // Only the agent is bound again; the company keeps its value of 1. Opening the query a second
    // time has to run it with the new value and drop the earlier row.
    check.ParamByName("codigo_representante").SetAsFloat(8);   // agent of no team of ANA's
    check.Open();
    QVERIFY(check.IsEmpty());

    // Every agent at once: the agents the check finds, each with the name it gives, in both companies.
    for (int company : {1, 2}) {
        TQuery all;
        all.SetSQL(Ven111Queries::AgentesCheck());
        all.ParamByName("codigo_empresa").SetAsFloat(company);
        all.Open();
        std::map<qint64, QString> named;
        // emplace() reports false for a key that is already present, so this fails if an agent is
        // listed twice.
        for (; !all.Eof(); all.Next()) QVERIFY(named.emplace(all.Fields(0).AsInteger(), all.Fields(1).AsString()).second);
        int found = 0;
        // Asks the single check about each code from 1 to 12 and compares the answer with the list
        // in both directions: an agent must be in both or in neither.
        for (qint64 agent = 1; agent <= 12; ++agent) {
            check.ParamByName("codigo_representante").SetAsFloat(double(agent));
            check.ParamByName("codigo_empresa").SetAsFloat(company);
            check.Open();
            const auto it = named.find(agent);
            QCOMPARE(it != named.end(), !check.IsEmpty());
            // With no row there is no name to compare, and the agent does not count as found.
            if (check.IsEmpty()) continue;
            QCOMPARE(it->second, check.FieldByName(QString::fromUtf8("Descrição")).AsString());
            ++found;
        }
        // An agent listed with a code outside 1 to 12 would never be asked about in the loop; it
        // shows up here, because the list would then be longer than the number found.
        QCOMPARE(int(named.size()), found);
        // Keeps the comparison from passing on two empty sets, and confirms for company 1 that
        // agent 8 is missing from the list as well.
        if (company == 1) QVERIFY(found >= 3 && !named.count(8));
    }
}

QTEST_MAIN(ReportStatementsTest)
#include "tst_db_report_statements.moc"
