// What each figure of the commission report means, one small database per meaning: the
// report's own statements run on it for March 2026, and every row they give is compared with
// figures worked out by hand from the rows put in.
#include "erp/NordaErp.h"
#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/Ven111Queries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Company 1, user ANA. ANA sees every order of team '5' (id 1) and only her own orders of
// team '8' (id 2); team '9' (id 3) is not hers. Agents 1 and 2 are members of teams 5 and 8.
// Price tables: key 1 = number 101, key 2 = number 205, key 3 = number 150 (keys and numbers
// in different orders, so that "the lowest key" and "the lowest number" part).
// Ledger kinds come with the schema: 1 credit 'C', 2 debit 'D', 3 bonus 'C'.
const char *const kBase[] = {
    "INSERT INTO norda_fis__empresa VALUES (1, 'Empresa Um', 'RS', 'Erechim', NULL)",
    "INSERT INTO norda_ven__parametros VALUES (1, 0)",
    "INSERT INTO norda__usuario_empresa VALUES ('ANA', 1)",
    "INSERT INTO norda__entidade VALUES (1, 'Ana'), (11, 'Alfa'), (12, 'Beta')",
    "INSERT INTO norda_rh__funcionario VALUES ('ANA', 1, 'Ana')",
    "INSERT INTO norda_ven__equipe_venda VALUES (1, '5', 'Equipe Cinco'), (2, '8', 'Equipe Oito'), (3, '9', 'Equipe Nove')",
    "INSERT INTO norda_ven__equipe_venda_usuario VALUES (1, 'ANA', 1), (2, 'ANA', 0), (3, 'OUTRA', 1)",
    "INSERT INTO norda_ven__equipe_venda_membro VALUES (1, 1), (1, 2), (2, 1), (2, 2), (3, 1)",
    "INSERT INTO norda_fin__representante VALUES (1, 'Alfa', NULL, 11), (2, 'Beta', NULL, 12)",
    "INSERT INTO norda_fin__cliente VALUES (1, 'Cliente', 'Erechim', 'RS')",
    "INSERT INTO norda_fin__regiao_venda VALUES (1, 'Norte')",
    "INSERT INTO norda_ven__produto VALUES (1, 'Costela', 'K'), (2, 'Caixa', 'U'), (3, 'Alcatra', 'K')",
    "INSERT INTO norda_ven__tabela_preco VALUES (1, 101, 'Tabela 101'), (2, 205, 'Tabela 205'), (3, 150, 'Tabela 150')",
};

// Rows of one fixture, written short.
// An order of company 1: agent, team id (0: none), price-table key, typed by, invoicing date.
QString order(int id, int agent, int team, int table, const char *typedBy, const char *invoiced)
{
    return QString("INSERT INTO norda_ven__pedido VALUES (%1, 1, 1, %2, 1, %3, %4, '%5', '2026-01-15', '%6', NULL)")
        .arg(id).arg(agent).arg(table).arg(team ? QString::number(team) : QStringLiteral("NULL"), typedBy, invoiced);
}
// An order item: product, commission rate, its own price-table key (0: none).
QString item(int orderId, int product, const char *rate, int table = 0)
{
    return QString("INSERT INTO norda_ven__item_pedido VALUES (%1, %2, 1, %3, %4)")
        .arg(orderId).arg(product).arg(rate, table ? QString::number(table) : QStringLiteral("NULL"));
}
// An invoice of the order (its number is invoice) in a situation, dated in March.
QString invoice(int id, int orderId, const char *situation = "N")
{
    return QString("INSERT INTO norda_mat__nota_saida VALUES (%1, %2, 1, 1, '%3', '2026-03-10')").arg(id).arg(orderId).arg(situation);
}
// An invoice item: quantity, weight, unit type, unit price (nullptr: none).
QString sold(int invoiceId, int product, const char *quantity, const char *weight, const char *unit, const char *price)
{
    return QString("INSERT INTO norda_ven__item_saida_produto VALUES (%1, %2, %3, %4, '%5', %6)")
        .arg(invoiceId).arg(product).arg(quantity, weight, unit, price ? price : "NULL");
}
// The order's invoiced totals and its receivable (number = order), settled on `settled`: two
// statements in one row.
QString billed(int orderId, const char *quantity, const char *weight, const char *settled = "2026-03-20")
{
    return QString("INSERT INTO norda_ven__pedido_faturado VALUES (%1, %2, %3, 0);"
                   "INSERT INTO norda_fin__titulo_receber VALUES (%1, %1, %1, 1, 0, '%4', '%4')")
        .arg(orderId).arg(quantity, weight, settled);
}
// A ledger entry of the agent on the order's receivable: rate, date, base, commission, kind.
QString ledger(int id, int orderId, int agent, const char *rate, const char *date, const char *base, const char *value, int kind = 1)
{
    return QString("INSERT INTO norda_fin__conta_corrente_agente VALUES (%1, %2, %3, %4, '%5', %6, %7, %8, %2)")
        .arg(id).arg(orderId).arg(agent).arg(rate, date, base, value).arg(kind);
}

// One detail row as the test writes it: team|agent|rate|table key|table number|invoiced
// quantity, weight, value|received quantity, weight, value|commission|rows of team and agent.
QString detailText(TQuery &q)
{
    auto n = [&](const char *field, int places) { return TDecimal::FromVariant(q.FieldByName(field).Value()).ToText(places); };
    return QStringList{q.FieldByName("codigo_equipe_venda").AsString(), n("codigo_representante", 0), n("aliquota_comissao", 2),
                       n("sequencial_tabela_preco", 0), n("numero_tabela", 0), n("quantidade_faturado", 3),
                       n("peso_faturado", 2), n("valor_faturado", 2), n("quantidade_recebido", 3), n("peso_recebido", 2),
                       n("valor_recebido", 2), n("valor_comissao", 2), n("quantidade_aliquotas", 0)}
        .join('|');
}

// One summary row: table number|invoiced quantity, weight, value|received quantity, weight,
// value|commission|rate.
QString summaryText(TQuery &q)
{
    auto n = [&](const char *field, int places) { return TDecimal::FromVariant(q.FieldByName(field).Value()).ToText(places); };
    return QStringList{n("numero_tabela", 0), n("quantidade_faturado", 3), n("peso_faturado", 2), n("valor_faturado", 2),
                       n("quantidade_recebido", 3), n("peso_recebido", 2), n("valor_recebido", 2), n("valor_comissao", 2),
                       n("aliquota_comissao", 2)}
        .join('|');
}

} // namespace

class Ven111FiguresTest : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
};

void Ven111FiguresTest::figures_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("agent");              // 0: every agent
    QTest::addColumn<int>("filterTeams");        // the flag the screen binds
    QTest::addColumn<QStringList>("scratch");    // team codes in the scratch list
    QTest::addColumn<QStringList>("detail");
    QTest::addColumn<QStringList>("summary");

    const QStringList none;
    // An order of agent 1 on team '5', table 101, invoiced in March: the usual frame.
    const QString plain = order(1, 1, 1, 1, "OUTRO", "2026-03-05");

    // Invoiced value: quantity × price for unit type 'U', weight × price otherwise, 0 without a price.
    QTest::newRow("unit U: quantity times price")
        << QStringList{plain, item(1, 2, "2"), invoice(1, 1), sold(1, 2, "3", "7.5", "U", "10")} << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|3.000|7.50|30.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|3.000|7.50|30.00|0.000|0.00|0.00|0.00|0.00"};
    QTest::newRow("other unit: weight times price")
        << QStringList{plain, item(1, 1, "2"), invoice(1, 1), sold(1, 1, "3", "7.5", "K", "10")} << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|3.000|7.50|75.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|3.000|7.50|75.00|0.000|0.00|0.00|0.00|0.00"};
    QTest::newRow("missing price gives 0, quantity and weight count")
        << QStringList{plain, item(1, 1, "2"), invoice(1, 1), sold(1, 1, "4", "9.25", "K", nullptr)} << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|4.000|9.25|0.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|4.000|9.25|0.00|0.000|0.00|0.00|0.00|0.00"};

    // Invoices in situation 'C' or 'R' do not count; another situation does.
    for (const char *situation : {"C", "R"})
        QTest::addRow("invoice in situation %s left out", situation)
            << QStringList{plain, item(1, 1, "2"), invoice(1, 1, "N"), sold(1, 1, "1", "2", "K", "3"),
                           invoice(2, 1, situation), sold(2, 1, "100", "200", "K", "3")}
            << 0 << 0 << none << QStringList{"5|1|2.00|1|101|1.000|2.00|6.00|0.000|0.00|0.00|0.00|1"}
            << QStringList{"101|1.000|2.00|6.00|0.000|0.00|0.00|0.00|0.00"};

    // Only orders that carry a sales team, of the user's teams; on a team where her flag is 0,
    // only orders she typed herself (in both the invoiced and the settled figures).
    QTest::newRow("order without a team left out")
        << QStringList{plain, item(1, 1, "2"), invoice(1, 1), sold(1, 1, "1", "2", "K", "3"),
                       order(2, 1, 0, 1, "ANA", "2026-03-05"), item(2, 1, "2"), invoice(2, 2), sold(2, 1, "50", "50", "K", "3")}
        << 0 << 0 << none << QStringList{"5|1|2.00|1|101|1.000|2.00|6.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|1.000|2.00|6.00|0.000|0.00|0.00|0.00|0.00"};
    QTest::newRow("team of another user left out")
        << QStringList{plain, item(1, 1, "2"), invoice(1, 1), sold(1, 1, "1", "2", "K", "3"),
                       order(2, 1, 3, 1, "ANA", "2026-03-05"), item(2, 1, "2"), invoice(2, 2), sold(2, 1, "50", "50", "K", "3")}
        << 0 << 0 << none << QStringList{"5|1|2.00|1|101|1.000|2.00|6.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|1.000|2.00|6.00|0.000|0.00|0.00|0.00|0.00"};
    QStringList typedBy{order(1, 1, 1, 1, "OUTRO", "2026-03-05"), order(2, 1, 2, 1, "ANA", "2026-03-05"),
                        order(3, 1, 2, 1, "OUTRO", "2026-03-05")};
    for (int o = 1; o <= 3; ++o)
        typedBy << item(o, 1, "2") << invoice(o, o) << sold(o, 1, "1", "2", "K", QByteArray::number(o * 10).constData())
                << billed(o, "1", "2") << ledger(o, o, 1, "2", "2026-03-20", QByteArray::number(o * 100).constData(), "1");
    QTest::newRow("flag 1: every order of the team; flag 0: only her own")
        << typedBy << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|1.000|2.00|20.00|1.000|2.00|100.00|1.00|1",
                       "8|1|2.00|1|101|1.000|2.00|40.00|1.000|2.00|200.00|1.00|1"}
        << QStringList{"101|2.000|4.00|60.00|2.000|4.00|300.00|2.00|0.67"};

    // Invoiced figures by the order's invoicing date, settled figures by the ledger date
    // (neither the invoice's nor the receivable's date).
    // Order 1 invoiced before the period and settled in it, order 2 the reverse: invoiced
    // figures only, or received figures only.
    QTest::newRow("invoiced by the order's date, settled by the ledger's")
        << QStringList{order(1, 1, 1, 1, "OUTRO", "2026-02-28 12:00:00"), item(1, 1, "2"), invoice(1, 1),
                       sold(1, 1, "5", "10", "K", "4"), billed(1, "5", "10", "2026-02-28"),
                       ledger(1, 1, 1, "2", "2026-03-01", "40", "0.8"), order(2, 2, 1, 2, "OUTRO", "2026-03-31"),
                       item(2, 1, "2"), invoice(2, 2), sold(2, 1, "5", "10", "K", "4"), billed(2, "5", "10", "2026-03-31"),
                       ledger(2, 2, 2, "2", "2026-04-01", "40", "0.8")}
        << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|0.000|0.00|0.00|5.000|10.00|40.00|0.80|1",
                       "5|2|2.00|2|205|5.000|10.00|40.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|0.000|0.00|0.00|5.000|10.00|40.00|0.80|2.00", "205|5.000|10.00|40.00|0.000|0.00|0.00|0.00|0.00"};

    // Every entry of kind operation 'C' counts positive (the bonus too), every other negative.
    QTest::newRow("debit entries negative")
        << QStringList{order(1, 1, 1, 1, "OUTRO", "2026-02-10"), item(1, 1, "2"), billed(1, "6", "12.5"),
                       ledger(1, 1, 1, "2", "2026-03-10", "100", "2", 1), ledger(2, 1, 1, "2", "2026-03-11", "30", "0.6", 2),
                       ledger(3, 1, 1, "2", "2026-03-12", "5", "0.1", 3)}
        << 0 << 0 << none << QStringList{"5|1|2.00|1|101|0.000|0.00|0.00|6.000|12.50|75.00|1.50|1"}
        << QStringList{"101|0.000|0.00|0.00|6.000|12.50|75.00|1.50|2.00"};
    QTest::newRow("debits exceeding credits")
        << QStringList{order(1, 1, 1, 1, "OUTRO", "2026-02-10"), item(1, 1, "2"), billed(1, "6", "12.5"),
                       ledger(1, 1, 1, "2", "2026-03-10", "10", "0.2", 1), ledger(2, 1, 1, "2", "2026-03-11", "30", "0.6", 2)}
        << 0 << 0 << none << QStringList{"5|1|2.00|1|101|0.000|0.00|0.00|6.000|12.50|-20.00|-0.40|1"}
        << QStringList{"101|0.000|0.00|0.00|6.000|12.50|-20.00|-0.40|2.00"};

    // Where the figures go: an item's rate and table (its own, else the order's); a ledger
    // rate under the lowest table key among the order's items at that rate, else under the
    // order's own table.
    QTest::newRow("item's own table, else the order's")
        << QStringList{order(1, 1, 1, 3, "OUTRO", "2026-03-05"), item(1, 1, "2", 2), item(1, 3, "2"), invoice(1, 1),
                       sold(1, 1, "1", "1", "K", "10"), sold(1, 3, "2", "2", "K", "10")}
        << 0 << 0 << none
        << QStringList{"5|1|2.00|3|150|2.000|2.00|20.00|0.000|0.00|0.00|0.00|2",
                       "5|1|2.00|2|205|1.000|1.00|10.00|0.000|0.00|0.00|0.00|2"}
        << QStringList{"150|2.000|2.00|20.00|0.000|0.00|0.00|0.00|0.00", "205|1.000|1.00|10.00|0.000|0.00|0.00|0.00|0.00"};
    QTest::newRow("settled rate under the lowest table key of its items")
        << QStringList{order(1, 1, 1, 1, "OUTRO", "2026-02-10"), item(1, 1, "2", 3), item(1, 3, "2", 2),
                       billed(1, "4", "8"), ledger(1, 1, 1, "2", "2026-03-10", "50", "1")}
        << 0 << 0 << none << QStringList{"5|1|2.00|2|205|0.000|0.00|0.00|4.000|8.00|50.00|1.00|1"}
        << QStringList{"205|0.000|0.00|0.00|4.000|8.00|50.00|1.00|2.00"};
    QTest::newRow("ledger rate no item carries: under the order's table")
        << QStringList{order(1, 1, 1, 3, "OUTRO", "2026-02-10"), item(1, 1, "2", 1), billed(1, "4", "8"),
                       ledger(1, 1, 1, "2", "2026-03-10", "50", "1"), ledger(2, 1, 1, "5", "2026-03-10", "20", "1")}
        << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|0.000|0.00|0.00|4.000|8.00|50.00|1.00|2",
                       "5|1|5.00|3|150|0.000|0.00|0.00|4.000|8.00|20.00|1.00|2"}
        << QStringList{"101|0.000|0.00|0.00|4.000|8.00|50.00|1.00|2.00", "150|0.000|0.00|0.00|4.000|8.00|20.00|1.00|5.00"};
    // Two rates on one order: two rows, each with the order's full received quantity and
    // weight, so the summary of a table that holds both counts them twice.
    QTest::newRow("two rates on one order, one table")
        << QStringList{order(1, 1, 1, 1, "OUTRO", "2026-02-10"), item(1, 1, "1"), item(1, 3, "3"), billed(1, "12", "30.5"),
                       ledger(1, 1, 1, "1", "2026-03-10", "60", "0.6"), ledger(2, 1, 1, "3", "2026-03-10", "40", "1.2")}
        << 0 << 0 << none
        << QStringList{"5|1|1.00|1|101|0.000|0.00|0.00|12.000|30.50|60.00|0.60|2",
                       "5|1|3.00|1|101|0.000|0.00|0.00|12.000|30.50|40.00|1.20|2"}
        << QStringList{"101|0.000|0.00|0.00|24.000|61.00|100.00|1.80|1.80"};

    // Rows per team and agent: 3 for agent 1 on team 5 (three rates or tables), 1 for agent 2
    // on the same team and 1 for agent 1 on team 8.
    QStringList counts{order(1, 1, 1, 1, "OUTRO", "2026-03-05"), item(1, 1, "1"), item(1, 2, "2"), item(1, 3, "2", 2),
                       invoice(1, 1), sold(1, 1, "1", "1", "K", "1"), sold(1, 2, "1", "1", "U", "1"),
                       sold(1, 3, "1", "1", "K", "1"), order(2, 2, 1, 1, "OUTRO", "2026-03-05"), item(2, 1, "1"),
                       invoice(2, 2), sold(2, 1, "1", "1", "K", "1"), order(3, 1, 2, 1, "ANA", "2026-03-05"),
                       item(3, 1, "1"), invoice(3, 3), sold(3, 1, "1", "1", "K", "1")};
    QTest::newRow("rows per team and agent: 3 and 1")
        << counts << 0 << 0 << none
        << QStringList{"5|1|1.00|1|101|1.000|1.00|1.00|0.000|0.00|0.00|0.00|3",
                       "5|1|2.00|1|101|1.000|1.00|1.00|0.000|0.00|0.00|0.00|3",
                       "5|1|2.00|2|205|1.000|1.00|1.00|0.000|0.00|0.00|0.00|3",
                       "5|2|1.00|1|101|1.000|1.00|1.00|0.000|0.00|0.00|0.00|1",
                       "8|1|1.00|1|101|1.000|1.00|1.00|0.000|0.00|0.00|0.00|1"}
        << QStringList{"101|4.000|4.00|4.00|0.000|0.00|0.00|0.00|0.00", "205|1.000|1.00|1.00|0.000|0.00|0.00|0.00|0.00"};

    // Filters: the agent in both branches; the team list only when the flag is 1.
    QStringList two{order(1, 1, 1, 1, "OUTRO", "2026-03-05"), item(1, 1, "2"), invoice(1, 1), sold(1, 1, "1", "1", "K", "7"),
                    billed(1, "1", "1"), ledger(1, 1, 1, "2", "2026-03-20", "7", "0.14"),
                    order(2, 2, 2, 2, "ANA", "2026-03-05"), item(2, 1, "3"), invoice(2, 2), sold(2, 1, "2", "2", "K", "9"),
                    billed(2, "2", "2"), ledger(2, 2, 2, "3", "2026-03-20", "18", "0.54")};
    const QString agent1 = "5|1|2.00|1|101|1.000|1.00|7.00|1.000|1.00|7.00|0.14|1";
    const QString agent2 = "8|2|3.00|2|205|2.000|2.00|18.00|2.000|2.00|18.00|0.54|1";
    const QString table101 = "101|1.000|1.00|7.00|1.000|1.00|7.00|0.14|2.00";
    const QString table205 = "205|2.000|2.00|18.00|2.000|2.00|18.00|0.54|3.00";
    QTest::newRow("every agent") << two << 0 << 0 << none << QStringList{agent1, agent2} << QStringList{table205, table101};
    QTest::newRow("one agent") << two << 2 << 0 << none << QStringList{agent2} << QStringList{table205};
    QTest::newRow("team list ignored without the flag")
        << two << 0 << 0 << QStringList{"8"} << QStringList{agent1, agent2} << QStringList{table205, table101};
    QTest::newRow("team list with the flag") << two << 0 << 1 << QStringList{"5"} << QStringList{agent1} << QStringList{table101};
    QTest::newRow("flag with an empty list") << two << 0 << 1 << none << QStringList() << QStringList();

    // The summary: largest received value first, rate 0 where nothing was received, figures of
    // every team and agent summed per table number.
    QStringList summary{order(1, 1, 1, 1, "OUTRO", "2026-03-05"), item(1, 1, "2"), invoice(1, 1),
                        sold(1, 1, "1", "1", "K", "1000"), order(2, 2, 1, 2, "OUTRO", "2026-02-05"), item(2, 1, "4"),
                        billed(2, "3", "3"), ledger(1, 2, 2, "4", "2026-03-20", "50", "2"),
                        order(3, 1, 2, 3, "ANA", "2026-02-05"), item(3, 1, "1.5"), billed(3, "2", "2"),
                        ledger(2, 3, 1, "1.5", "2026-03-20", "80", "1.2"),
                        order(4, 2, 1, 3, "OUTRO", "2026-02-05"), item(4, 1, "2.5"), billed(4, "1", "1"),
                        ledger(3, 4, 2, "2.5", "2026-03-20", "30", "0.75")};
    QTest::newRow("summary by received value, rate 0 without receipts")
        << summary << 0 << 0 << none
        << QStringList{"5|1|2.00|1|101|1.000|1.00|1000.00|0.000|0.00|0.00|0.00|1",
                       "5|2|2.50|3|150|0.000|0.00|0.00|1.000|1.00|30.00|0.75|2",
                       "5|2|4.00|2|205|0.000|0.00|0.00|3.000|3.00|50.00|2.00|2",
                       "8|1|1.50|3|150|0.000|0.00|0.00|2.000|2.00|80.00|1.20|1"}
        << QStringList{"150|0.000|0.00|0.00|3.000|3.00|110.00|1.95|1.77", "205|0.000|0.00|0.00|3.000|3.00|50.00|2.00|4.00",
                       "101|1.000|1.00|1000.00|0.000|0.00|0.00|0.00|0.00"};
}

void Ven111FiguresTest::figures()
{
    QFETCH(QStringList, rows);
    QFETCH(int, agent);
    QFETCH(int, filterTeams);
    QFETCH(QStringList, scratch);
    QFETCH(QStringList, detail);
    QFETCH(QStringList, summary);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("host"));
        conn.setDatabaseName(dir.filePath(QStringLiteral("norda.db")));
        conn.setUserName(QStringLiteral("ANA"));
        QVERIFY(conn.open());
        // A throw-away file: no waiting for the disk after every statement.
        QSqlQuery(conn).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        NordaErp::CreateSchema(conn, QStringLiteral("role-secret"));
        NordaErp::PrepareConnection(conn, QStringLiteral("ANA"));
        QSqlQuery put(conn);
        QStringList all;
        for (const char *sql : kBase) all << QString::fromUtf8(sql);
        for (const QString &code : scratch)
            all << QString("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, '%1')").arg(code);
        for (const QString &row : all + rows)
            for (const QString &sql : row.split(QLatin1Char(';')))
                QVERIFY2(put.exec(sql), qPrintable(put.lastError().text() + " in: " + sql));

        VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, "host", "Default"};
        TDatabase db;
        db.SetDatabaseName(QStringLiteral("Data_Base"));
        db.SetHandle(&handle);
        // Bound as the screen binds them: the whole last day counts.
        TQuery q, resumo;
        q.SetSQL(Ven111Queries::Relatorio());
        q.ParamByName("codigo_empresa").SetAsFloat(1);
        q.ParamByName("codigo_representante").SetAsFloat(agent);
        q.ParamByName("data_inicial").SetAsDate(QDate(2026, 3, 1));
        q.ParamByName("data_final").SetAsDateTime(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
        q.ParamByName("filtrar_equipe").SetAsInteger(filterTeams);
        resumo.SetSQL(Ven111Queries::Resumo());
        resumo.Params().AssignValues(q.Params());
        Ven111Queries::AbreRelatorio(q, resumo);

        // The statement orders by team (as a number), agent and table number and leaves ties
        // open: the order is checked on those keys, then ties are put by rate and table key.
        struct Line { double team; qint64 agent, table; TDecimal rate; qint64 key; QString text; };
        std::vector<Line> lines;
        for (; !q.Eof(); q.Next())
            lines.push_back({q.FieldByName("codigo_equipe_venda").AsString().toDouble(), q.FieldByName("codigo_representante").AsInteger(),
                             q.FieldByName("numero_tabela").AsInteger(),
                             TDecimal::FromVariant(q.FieldByName("aliquota_comissao").Value()),
                             q.FieldByName("sequencial_tabela_preco").AsInteger(), detailText(q)});
        auto keys = [](const Line &l) { return std::make_tuple(l.team, l.agent, l.table); };
        QVERIFY(std::is_sorted(lines.begin(), lines.end(), [&](const Line &a, const Line &b) { return keys(a) < keys(b); }));
        std::stable_sort(lines.begin(), lines.end(), [&](const Line &a, const Line &b) {
            return std::make_tuple(a.team, a.agent, a.table, a.rate, a.key) < std::make_tuple(b.team, b.agent, b.table, b.rate, b.key);
        });
        QStringList gotDetail;
        for (const Line &l : lines) gotDetail << l.text;
        QCOMPARE(gotDetail, detail);

        // Largest received value first; tables with the same received value by number.
        std::vector<std::tuple<TDecimal, qint64, QString>> tables;
        for (; !resumo.Eof(); resumo.Next())
            tables.emplace_back(-TDecimal::FromVariant(resumo.FieldByName("valor_recebido").Value()),
                                resumo.FieldByName("numero_tabela").AsInteger(), summaryText(resumo));
        QVERIFY(std::is_sorted(tables.begin(), tables.end(),
                               [](const auto &a, const auto &b) { return std::get<0>(a) < std::get<0>(b); }));
        std::sort(tables.begin(), tables.end());
        QStringList gotSummary;
        for (const auto &t : tables) gotSummary << std::get<2>(t);
        QCOMPARE(gotSummary, summary);
        q.Close();
        resumo.Close();
    }
    QSqlDatabase::database(QStringLiteral("host"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("host"));
}

QTEST_MAIN(Ven111FiguresTest)
#include "tst_ven111_figures.moc"
