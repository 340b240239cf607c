#pragma once
// The rows behind a printed line of VEN111 on screen: what each line of the report stands for
// (its tag), and the list of the invoice items and ledger entries behind it.
#include "reports/ven111/Ven111Explain.h"
#include "reportkit/U_ConsultaDetalhe.h"

#include <QMetaType>
#include <QVariant>

class TF_Print_Form5;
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
// The report's rows (Q_Relatorio) as its spreadsheet heads and formats them: the printed
// report's columns, in its order.
QVector<TF_ConsultaDetalhe::Coluna> ColunasRelatorio();
// Writes the report's rows (`relatorio`, open) to the spreadsheet `caminho` under those columns,
// through the form's own export.
void PlanilhaRelatorio(TF_Print_Form5 &form, TQuery *relatorio, const QString &caminho);

// Opens, owned by `owner`, the list of the rows behind the line `tag` stands for, under the
// run's parameters (Q_Relatorio's), and returns when the user closes it. The window is up
// before the rows are read; errors while reading reach the module's exception handler.
void Detalhar(QWidget *owner, const TParams &runParams, const QVariant &tag);

}

Q_DECLARE_METATYPE(Ven111Detalhe::Linha)
