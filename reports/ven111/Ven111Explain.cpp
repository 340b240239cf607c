#include "Ven111Explain.h"

#include "Ven111Queries.h"

#include <memory>

namespace Ven111Explain {

namespace {

// A key as the report's row holds it: numbers stay numbers, so that they compare as the
// database compares its own values; a NULL key (or empty text, which is NULL to the server)
// stays NULL, and the statements match it with NULL.
void bindKey(TParam &p, const QVariant &v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
        p.Clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        p.SetAsInteger(v.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float:
        p.SetAsFloat(v.toDouble());
        break;
    default:
        p.SetAsString(v.toString());
        break;
    }
}

}

TQuery *Prepare(const TParams &runParams, const Line &line, QObject *owner)
{
    auto q = std::make_unique<TQuery>(owner);
    // The run's filters first: the line's keys are bound over the statement the line asks for.
    const auto bindRun = [&](const QStringList &sql) {
        q->SetSQL(sql);
        q->Params().AssignValues(runParams);
    };
    switch (line.kind) {
    case Line::Detail:
        bindRun(Ven111Queries::ExplicaLinha());
        bindKey(q->ParamByName(QStringLiteral("linha_equipe")), line.team);
        bindKey(q->ParamByName(QStringLiteral("linha_representante")), line.agent);
        bindKey(q->ParamByName(QStringLiteral("linha_aliquota")), line.rate);
        bindKey(q->ParamByName(QStringLiteral("linha_tabela")), line.tableKey);
        break;
    case Line::Summary:
        bindRun(Ven111Queries::ExplicaTabela());
        bindKey(q->ParamByName(QStringLiteral("linha_numero_tabela")), line.tableNumber);
        break;
    case Line::Total:
        bindRun(Ven111Queries::ExplicaTudo());
        break;
    }
    return q.release();
}

TQuery *Open(const TParams &runParams, const Line &line, QObject *owner)
{
    std::unique_ptr<TQuery> q(Prepare(runParams, line, owner));
    q->Open();
    return q.release();
}

}
