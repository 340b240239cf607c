// Errors the demo can provoke on one ERP session, so that the module's error dialog and the
// accounting inconsistency list can be seen on the demo database.
#include "NordaErp.h"
#include "SqliteUtil.h"

#include <stdexcept>

namespace NordaErp {

namespace {

// The online posting's refusal, as the accounting package raises it.
const char *kCtbOnline = "ORA-20100: CTB_ONLINE - Inconsistências na contabilização on-line do documento.\n"
                         "ORA-06512: at \"NORDA_FIS.PKG_CONTABILIZACAO\", line 412";

const struct Road {
    const char *name;
    const char *error;
    bool recordsRows;
} kRoads[] = {
    {"database", "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired", false},
    {"ctb-online", kCtbOnline, true},
    {"ctb-online-empty", kCtbOnline, false},
};

// What the refused posting leaves for grava_inconsistencia to record.
const struct Pending {
    int company;
    const char *date, *key, *kind, *document, *why;
} kPending[] = {
    {1, "2026-12-14", "NS-10987", "Nota fiscal de saída", "NF 10987/1",
     "Conta contábil de receita não parametrizada para o CFOP 6.102 na empresa 1."},
    {1, "2026-12-14", "NS-10987", "Nota fiscal de saída", "NF 10987/1",
     "Período contábil encerrado para a data do lançamento. A nota foi emitida em 14/12/2026, mas a contabilidade "
     "encerrou o período de dezembro em 13/12/2026. Para contabilizá-la, peça à contabilidade a reabertura do "
     "período ou altere a data do lançamento conforme a política da empresa. Enquanto isso a nota permanece "
     "pendente de contabilização e não aparece no razão nem no balancete do mês."},
    {2, "2026-12-14", "TR-90211", "Título a receber", "DP 90211-1", "Histórico padrão 318 inexistente."},
};

QString sqlText(const char *utf8)
{
    return QLatin1Char('\'') + QString::fromUtf8(utf8).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

}

void ProvokeError(QSqlDatabase &db, const QString &road)
{
    if (road.isEmpty()) return;
    const Road *chosen = nullptr;
    QStringList names;
    for (const Road &r : kRoads) {
        names << QLatin1String(r.name);
        if (road == QLatin1String(r.name)) chosen = &r;
    }
    if (!chosen)
        throw std::invalid_argument(QStringLiteral("unknown error to provoke \"%1\" (one of: %2)")
                                        .arg(road, names.join(QStringLiteral(", "))).toStdString());
    sqlite3 *h = Sqlite::handle(db);
    // Session objects only: the pending postings shadow the file's table for this session.
    Sqlite::exec(h, "CREATE TEMP TABLE IF NOT EXISTS norda_fis__contabilizacao_pendente (codigo_empresa INTEGER NOT NULL,"
                    " data DATE NOT NULL, chave TEXT NOT NULL, especie TEXT NOT NULL, documento TEXT NOT NULL,"
                    " descricao_erro TEXT NOT NULL);"
                    "DELETE FROM temp.norda_fis__contabilizacao_pendente;");
    if (chosen->recordsRows) {
        Sqlite::Statement pend(h, "INSERT INTO temp.norda_fis__contabilizacao_pendente VALUES (?, ?, ?, ?, ?, ?)");
        for (const Pending &p : kPending)
            pend.bind(1, p.company).bind(2, QString::fromUtf8(p.date)).bind(3, QString::fromUtf8(p.key))
                .bind(4, QString::fromUtf8(p.kind)).bind(5, QString::fromUtf8(p.document)).bind(6, QString::fromUtf8(p.why)).step();
    }
    // Every report run clears its scratch list first; a row of key 10 makes that clearing fail.
    const QString trigger = QStringLiteral("DROP TRIGGER IF EXISTS temp.tg_demo_falha;"
                                           "CREATE TEMP TRIGGER tg_demo_falha BEFORE DELETE ON norda__clausula_in"
                                           " BEGIN SELECT RAISE(ABORT, %1); END;"
                                           "INSERT INTO norda__clausula_in (chave) VALUES (10);")
                                .arg(sqlText(chosen->error));
    Sqlite::exec(h, trigger.toUtf8().constData());
}

}
