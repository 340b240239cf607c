#pragma once
// A small emulated ERP database for the unattended VEN111 runs, in March 2026, company 1:
//   team '2'  "Equipe Dois": agent 1, one order invoiced and settled at three rates (two of
//             them on table 101, one placed there because no item carries it), and a
//             cancelled invoice that must not count;
//   team '07' "Equipe Sete": agent 3, invoiced on the last day at 23:59:59, debits exceeding
//             credits, half-cent figures;
//   team '10' "Equipe Dez": agent 2, settled in March, invoiced in February.
// User TESTE sees the three teams; user ERRO sees only team 'ABC', whose code is no number.
#include "erp/NordaErp.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <stdexcept>

// Runs statements on a fixture database, in order; `create` makes the schema first.
inline void execFixture(const QString &path, const QStringList &sql, bool create = false)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("batch-fixture"));
        db.setDatabaseName(path);
        if (!db.open()) throw std::runtime_error("cannot open the fixture database");
        if (create) NordaErp::CreateSchema(db, QStringLiteral("fixture-role-secret"));
        QSqlQuery q(db);
        for (const QString &s : sql)
            if (!q.exec(s)) throw std::runtime_error((q.lastError().text() + QStringLiteral(" in: ") + s).toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("batch-fixture"));
}

inline void createBatchFixture(const QString &path)
{
    QStringList rows;
    for (const char *sql : {
        "INSERT INTO norda_fis__empresa VALUES (1, 'Empresa Teste Ltda', 'RS', 'Passo Fundo', NULL)",
        "INSERT INTO norda_fis__empresa VALUES (2, 'Outra Empresa S.A.', 'SC', 'Chapecó', NULL)",
        "INSERT INTO norda_ven__parametros VALUES (1, 0), (2, 0)",
        "INSERT INTO norda__usuario_empresa VALUES ('TESTE', 1), ('ERRO', 1)",
        "INSERT INTO norda__entidade VALUES (1, 'Teste'), (2, 'Erro'), (11, 'Alfa'), (12, 'Beta'), (13, 'Gama')",
        "INSERT INTO norda_rh__funcionario VALUES ('TESTE', 1, 'Teste'), ('ERRO', 2, 'Erro')",
        "INSERT INTO norda_ven__equipe_venda VALUES (1, '2', 'Equipe Dois'), (2, '10', 'Equipe Dez'),"
        " (3, '07', 'Equipe Sete'), (4, 'ABC', 'Equipe Letras')",
        "INSERT INTO norda_ven__equipe_venda_usuario VALUES (1, 'TESTE', 1), (2, 'TESTE', 1), (3, 'TESTE', 1),"
        " (4, 'ERRO', 1)",
        "INSERT INTO norda_ven__equipe_venda_membro VALUES (1, 1), (2, 2), (3, 3), (4, 1)",
        "INSERT INTO norda_fin__representante VALUES (1, 'Alfa Representações', NULL, 11),"
        " (2, 'Beta & Cia, Ltda', NULL, 12), (3, 'Gama Ltda', NULL, 13)",
        "INSERT INTO norda_fin__cliente VALUES (1, 'Cliente Um', 'Passo Fundo', 'RS')",
        "INSERT INTO norda_fin__regiao_venda VALUES (1, 'Norte')",
        "INSERT INTO norda_ven__produto VALUES (1, 'Picanha', 'K'), (2, 'Caixa de Linguiça', 'U')",
        "INSERT INTO norda_ven__tabela_preco VALUES (1, 101, 'Tabela 101'), (2, 205, 'Tabela 205')",
        // Orders: company, client, agent, region, table, team, typed by, dates.
        "INSERT INTO norda_ven__pedido VALUES"
        " (1, 1, 1, 1, 1, 1, 1, 'OUTRO', '2026-03-01', '2026-03-10', NULL),"
        " (2, 1, 1, 2, 1, 2, 2, 'OUTRO', '2026-02-20', '2026-02-25', NULL),"
        " (3, 1, 1, 3, 1, 1, 3, 'OUTRO', '2026-03-30', '2026-03-31 23:59:59', NULL),"
        " (4, 1, 1, 1, 1, 1, 1, 'OUTRO', '2026-03-05', '2026-03-12', NULL),"
        " (5, 1, 1, 1, 1, 1, 4, 'OUTRO', '2026-03-05', '2026-03-12', NULL)",
        "INSERT INTO norda_ven__item_pedido VALUES (1, 1, 10, 2.0, NULL), (1, 2, 1, 3.0, 2), (2, 1, 5, 1.5, NULL),"
        " (3, 2, 2, 1.0, NULL), (4, 1, 100, 2.0, NULL), (5, 1, 1, 2.0, NULL)",
        "INSERT INTO norda_mat__nota_saida VALUES (1, 1, 1, 1, 'N', '2026-03-10'), (2, 2, 1, 1, 'N', '2026-02-25'),"
        " (3, 3, 1, 1, 'N', '2026-03-31'), (4, 4, 1, 1, 'C', '2026-03-12'), (5, 5, 1, 1, 'N', '2026-03-12')",
        // Items: weight × price for 'K', quantity × price for 'U'.
        "INSERT INTO norda_ven__item_saida_produto VALUES (1, 1, 10, 50.5, 'K', 2.445), (1, 2, 1, 20.125, 'U', 201.25),"
        " (2, 1, 5, 40, 'K', 10), (3, 2, 2, 8.005, 'U', 0.0025), (4, 1, 100, 500, 'K', 2), (5, 1, 1, 1, 'K', 1)",
        "INSERT INTO norda_ven__pedido_faturado VALUES (1, 11, 70.625, 324.7225), (2, 5, 40, 400), (3, 2, 8.005, 0.005),"
        " (5, 1, 1, 1)",
        "INSERT INTO norda_fin__titulo_receber VALUES (1, 1, 1, 1, 324.72, '2026-03-20', '2026-03-20'),"
        " (2, 2, 2, 1, 400, '2026-03-15', '2026-03-15'), (3, 3, 3, 1, 0.01, '2026-03-31', '2026-03-31'),"
        " (5, 5, 5, 1, 1, '2026-03-20', '2026-03-20')",
        // Ledger: order, agent, rate, date, base, commission, kind (1 credit, 2 debit), title.
        "INSERT INTO norda_fin__conta_corrente_agente VALUES"
        " (1, 1, 1, 2.0, '2026-03-20', 90, 1.8, 1, 1),"
        " (2, 1, 1, 0.5, '2026-03-01 00:00:00', 50, 0.25, 1, 1),"
        " (3, 2, 2, 1.5, '2026-03-15 12:00:00', 200, 3.0, 1, 2),"
        " (4, 3, 3, 1.0, '2026-03-31', 30, 0.3, 1, 3),"
        " (5, 3, 3, 1.0, '2026-03-31 12:00:00', 45, 0.455, 2, 3),"
        " (6, 1, 1, 2.0, '2026-04-01 00:00:00', 1000, 20, 1, 1)",
         })
        rows << QString::fromUtf8(sql);
    execFixture(path, rows, true);
}

// Adds, in March 2026, an order of agent 1 (team '2') invoiced at 30 more rates and one of
// agent 3 (team '07') at 20 more: agent 3's group no longer fits under agent 1's on the first
// page and is laid out again on the second.
inline void addLongGroups(const QString &path)
{
    QStringList sql{
        QStringLiteral("INSERT INTO norda_ven__pedido VALUES (6, 1, 1, 1, 1, 1, 1, 'OUTRO', '2026-03-01', '2026-03-15', NULL),"
                       " (7, 1, 1, 3, 1, 1, 3, 'OUTRO', '2026-03-01', '2026-03-16', NULL)"),
        QStringLiteral("INSERT INTO norda_mat__nota_saida VALUES (6, 6, 1, 1, 'N', '2026-03-15'), (7, 7, 1, 1, 'N', '2026-03-16')")};
    for (int i = 1; i <= 50; ++i) {
        const int order = i <= 30 ? 6 : 7, product = 100 + i;
        sql << QStringLiteral("INSERT INTO norda_ven__produto VALUES (%1, 'Produto %1', 'K')").arg(product)
            << QStringLiteral("INSERT INTO norda_ven__item_pedido VALUES (%1, %2, 1, %3, NULL)").arg(order).arg(product).arg(10 + i)
            << QStringLiteral("INSERT INTO norda_ven__item_saida_produto VALUES (%1, %2, 1, 1.5, 'K', 2)").arg(order).arg(product);
    }
    execFixture(path, sql);
}

// Adds an order of agent 2 (team '10') on table 150, invoiced in February and settled in
// March for 200.00, the same received value as table 205.
inline void addSummaryTie(const QString &path)
{
    execFixture(path, {
        QStringLiteral("INSERT INTO norda_ven__tabela_preco VALUES (3, 150, 'Tabela 150')"),
        QStringLiteral("INSERT INTO norda_ven__pedido VALUES (8, 1, 1, 2, 1, 3, 2, 'OUTRO', '2026-02-20', '2026-02-25', NULL)"),
        QStringLiteral("INSERT INTO norda_ven__item_pedido VALUES (8, 1, 1, 1.5, NULL)"),
        QStringLiteral("INSERT INTO norda_mat__nota_saida VALUES (8, 8, 1, 1, 'N', '2026-02-25')"),
        QStringLiteral("INSERT INTO norda_ven__item_saida_produto VALUES (8, 1, 1, 1, 'K', 1)"),
        QStringLiteral("INSERT INTO norda_ven__pedido_faturado VALUES (8, 1, 1, 1)"),
        QStringLiteral("INSERT INTO norda_fin__titulo_receber VALUES (8, 8, 8, 1, 1, '2026-03-10', '2026-03-10')"),
        QStringLiteral("INSERT INTO norda_fin__conta_corrente_agente VALUES (8, 8, 2, 1.5, '2026-03-10', 200, 2.0, 1, 8)"),
    });
}

// A settlement of agent 2 (team '10', rate 1.50) in March, large enough for grouped figures:
// received 200.00 becomes 5,200.00, the commission 3.00 becomes 78.00.
inline const QString kLargeSettlement =
    QStringLiteral("INSERT INTO norda_fin__conta_corrente_agente VALUES (9, 2, 2, 1.5, '2026-03-16', 5000, 75, 1, 2)");
