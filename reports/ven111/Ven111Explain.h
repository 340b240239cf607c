#pragma once
// The source rows behind a line of report VEN111 (a detail row, a summary row, the whole run),
// read with the run's own filters.
#include "platform/db/Database.h"

#include <QVariant>

namespace Ven111Explain {

struct Line {
    enum Kind { Detail, Summary, Total } kind = Total;
    QVariant team, agent, rate, tableKey;   // Detail: the Q_Relatorio row's CODIGO_EQUIPE_VENDA,
                                            // CODIGO_REPRESENTANTE, ALIQUOTA_COMISSAO, SEQUENCIAL_TABELA_PRECO
    QVariant tableNumber;                   // Summary: the QResumo row's NUMERO_TABELA
};

// The query for the rows behind `line`, its parameters bound, not yet open: `runParams` are
// Q_Relatorio's parameters as the run bound them (the team list stays in the scratch table
// while the run's screen lives). The query belongs to `owner`.
TQuery *Prepare(const TParams &runParams, const Line &line, QObject *owner);

// Prepare, then Open. Errors are thrown like any other query's (EDatabaseError...); the query
// is freed then.
TQuery *Open(const TParams &runParams, const Line &line, QObject *owner);

}
