#pragma once
// Many agents from a demo database made at a given scale: the batch benchmarks measure the same
// figures on many more lines and files without a generator of their own.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace Ven111Bench {

// A copy of the database whose orders and ledger entries are spread over `factor` agents for
// each agent it has (members of the same teams): the same figures on `factor` times the lines.
inline QString SpreadAgents(const QString &path, const QTemporaryDir &dir, int factor)
{
    const QString copy = dir.filePath(QStringLiteral("agents-x%1.db").arg(factor));
    QFile::remove(copy);
    QFile::copy(path, copy);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spread"));
        db.setDatabaseName(copy);
        db.open();
        QSqlQuery q(db);
        const QString k = QString::number(factor);
        for (const QString &sql : {
                 QStringLiteral("CREATE TEMP TABLE k AS WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) SELECT i FROM n").arg(k),
                 QStringLiteral("INSERT INTO norda_fin__representante SELECT r.codigo_representante * 1000 + k.i, r.razao_social || ' ' || k.i, "
                                "r.nome_fantasia, r.id_entidade FROM norda_fin__representante r, k WHERE k.i > 0"),
                 QStringLiteral("INSERT INTO norda_ven__equipe_venda_membro SELECT m.id_equipe_venda, m.codigo_representante * 1000 + k.i "
                                "FROM norda_ven__equipe_venda_membro m, k WHERE k.i > 0"),
                 QStringLiteral("UPDATE norda_ven__pedido SET codigo_representante = CASE WHEN sequencial_pedido % %1 = 0 THEN codigo_representante "
                                "ELSE codigo_representante * 1000 + sequencial_pedido % %1 END").arg(k),
                 QStringLiteral("UPDATE norda_fin__conta_corrente_agente SET codigo_representante = CASE WHEN sequencial_pedido % %1 = 0 "
                                "THEN codigo_representante ELSE codigo_representante * 1000 + sequencial_pedido % %1 END").arg(k)})
            if (!q.exec(sql)) {
                std::fprintf(stderr, "SpreadAgents: %s\n", qPrintable(q.lastError().text()));
                std::exit(1);
            }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spread"));
    return copy;
}

} // namespace Ven111Bench
