/*
 * Builds a demo database file in stages, returning the error text of the first checked stage that
 * fails. One connection creates the schema, fills it and bends chosen rows into edge cases. With
 * `nullKeys` it then rewrites the stored table definitions, and a second connection writes the
 * NULLs they now permit; run earlier, those updates would break the NOT NULL constraints.
 */
#include "EdgeDatabase.h"

#include "erp/NordaErp.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Stops at the first failing statement and returns it with the driver's error. With `mustChange`,
// an UPDATE that matches no row fails too, so a missing edge case is noticed; the driver may then
// have no text to add after the colon.
QString run(QSqlDatabase &db, const char *const *statements, size_t count, bool mustChange)
{
    QSqlQuery q(db);
    for (size_t i = 0; i < count; ++i)
        if (!q.exec(QLatin1String(statements[i])) || (mustChange && q.numRowsAffected() <= 0))
            return QLatin1String(statements[i]) + QStringLiteral(": ") + q.lastError().text();
    return {};
}

} // namespace

QString MakeEdgeDatabase(const QString &path, int scale, quint32 seed, bool nullKeys)
{
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edge-make"));
        db.setDatabaseName(path);
        if (!db.open()) return db.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        NordaErp::CreateSchema(db, QStringLiteral("role-secret"));
        NordaErp::GenerateDemo(db, scale, seed);
        // Remainders of the keys pick the rows: invoice 5 with product 6 gives 5 * 7 + 6 = 41 and
        // loses its price. The shift `% 8 + 1` turns agent 3 into 4 and 8 into 1, so codes 1 to 8
        // never keep their agent.
        const char *const adversarial[] = {
            "UPDATE norda_ven__item_saida_produto SET valor_unitario = NULL"
            " WHERE (sequencial_nota_saida * 7 + sequencial_produto) % 41 = 0",
            "UPDATE norda_ven__pedido SET data_faturamento = '2026-08-31 18:45:10' WHERE sequencial_pedido % 13 = 0",
            "UPDATE norda_fin__conta_corrente_agente SET data = '2026-08-31 23:10:00' WHERE sequencial_lancamento % 17 = 0",
            "UPDATE norda_fin__conta_corrente_agente SET codigo_representante = codigo_representante % 8 + 1"
            " WHERE sequencial_lancamento % 23 = 0",
            "UPDATE norda_fin__conta_corrente_agente SET sequencial_especie_comissao = 2, valor_base = valor_base * 3,"
            " valor = valor * 3 WHERE sequencial_lancamento % 29 = 0",
        };
        problem = run(db, adversarial, std::size(adversarial), false);
        if (problem.isEmpty() && nullKeys) {
            // replace() changes nothing, without an error, when the schema words a column
            // differently; the NULL update further down then fails on the constraint.
            const char *const nullable[] = {
                "PRAGMA writable_schema = ON",
                "UPDATE sqlite_master SET sql = replace(sql, 'numero_tabela INTEGER NOT NULL', 'numero_tabela INTEGER')"
                " WHERE name = 'norda_ven__tabela_preco'",
                "UPDATE sqlite_master SET sql = replace(sql, 'comissao REAL NOT NULL', 'comissao REAL')"
                " WHERE name = 'norda_ven__item_pedido'",
                "UPDATE sqlite_master SET sql = replace(sql, 'codigo_equipe_venda TEXT NOT NULL', 'codigo_equipe_venda TEXT')"
                " WHERE name = 'norda_ven__equipe_venda'",
                "PRAGMA writable_schema = OFF",
            };
            problem = run(db, nullable, std::size(nullable), false);
        }
        db.close();
    }
    // Follows the block so that `db` is already destroyed; Qt warns when a connection is removed
    // while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("edge-make"));
    if (!problem.isEmpty() || !nullKeys) return problem;
    {
        // On a new connection, which reads the schema as changed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edge-null"));
        db.setDatabaseName(path);
        if (!db.open()) return db.lastError().text();
        const char *const nulls[] = {
            "UPDATE norda_ven__tabela_preco SET numero_tabela = NULL"
            " WHERE sequencial_tabela_preco = (SELECT min(sequencial_tabela_preco) FROM norda_ven__tabela_preco)",
            "UPDATE norda_ven__item_pedido SET comissao = NULL WHERE sequencial_pedido % 7 = 0",
            "UPDATE norda_ven__equipe_venda SET codigo_equipe_venda = NULL"
            " WHERE id_equipe_venda = (SELECT max(id_equipe_venda) FROM norda_ven__equipe_venda)",
        };
        problem = run(db, nulls, std::size(nulls), true);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edge-null"));
    return problem;
}
