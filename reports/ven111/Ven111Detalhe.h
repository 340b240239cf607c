#pragma once
// The rows behind a printed line of VEN111 on screen: what each line of the report stands for
// (its tag), and the list of the invoice items and ledger entries behind it.
#include "reports/ven111/Ven111Explain.h"
#include "reportkit/U_ConsultaDetalhe.h"

#include <QMetaType>
#include <QVariant>

class TReportPipeline;
class QWidget;

namespace Ven111Detalhe {

// What a printed line stands for, and the names the list's caption gives it (a detail row's
// team and agent, its table number).
struct Linha {
    Ven111Explain::Line line;
    QVariant equipe, agente, numeroTabela;
    // "Detalhe - Equipe ... - Agente ... - Tabela ... - Comissão 1,50%".
    QString Titulo() const;
};

// The tags of the three kinds of line: a detail row of Q_Relatorio, a summary row of QResumo
// (both read at their current row), the grand total.
QVariant Detalhe(const TReportPipeline &relatorio);
QVariant Resumo(const TReportPipeline &resumo);
QVariant TotalGeral();

// The list's columns, in the order the clerk reads them.
QVector<TF_ConsultaDetalhe::Coluna> Colunas(Ven111Explain::Line::Kind kind);

// Opens, owned by `owner`, the list of the rows behind the line `tag` stands for, under the
// run's parameters (Q_Relatorio's), and returns when the user closes it. Errors propagate.
void Detalhar(QWidget *owner, const TParams &runParams, const QVariant &tag);

}

Q_DECLARE_METATYPE(Ven111Detalhe::Linha)
