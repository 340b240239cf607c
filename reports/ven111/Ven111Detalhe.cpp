#include "reports/ven111/Ven111Detalhe.h"

#include "platform/core/Dialogs.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Pipeline.h"
#include "platform/report/QueryPipeline.h"
#include "reportkit/C_Print_Form5.h"

#include <memory>

namespace Ven111Detalhe {

namespace {
using Col = TF_ConsultaDetalhe::Coluna;

// Field, title, kind, decimals (as the report prints the figure), summed in the footer, and the
// field of the name shown beside a code.
struct ColunaTabela {
    const char *campo, *titulo;
    Col::Tipo tipo;
    int decimais;
    bool total;
    const char *campoNome;
};

// Whose row it is: constant under a detail line, so shown only under a summary line or the total.
const ColunaTabela kDeQuem[] = {
    {"CODIGO_EQUIPE_VENDA", "Equipe", Col::Texto, 0, false, "NOME_EQUIPE"},
    {"CODIGO_REPRESENTANTE", "Agente", Col::Texto, 0, false, "NOME_REPRESENTANTE"},
};

const ColunaTabela kColunas[] = {
    {"RAMO", "Ramo", Col::Texto, 0, false, ""},
    {"SEQUENCIAL_PEDIDO", "Pedido", Col::Texto, 0, false, ""},
    {"DOCUMENTO", "Documento", Col::Texto, 0, false, ""},
    {"DATA", "Data", Col::Data, 0, false, ""},
    {"PRODUTO", "Produto", Col::Texto, 0, false, "DESCRICAO_PRODUTO"},
    {"QUANTIDADE", "Qtde Fat.", Col::Numero, 3, true, ""},
    {"PESO", "Peso Fat.", Col::Numero, 2, true, ""},
    {"VALOR", "Valor Fat.", Col::Numero, 2, true, ""},
    {"ALIQUOTA_COMISSAO", "% Com.", Col::Numero, 2, false, ""},
    {"NUMERO_TABELA", "Tabela", Col::Texto, 0, false, ""},
    {"QUANTIDADE_RECEBIDO", "Qtde Rec.", Col::Numero, 3, true, ""},
    {"PESO_RECEBIDO", "Peso Rec.", Col::Numero, 2, true, ""},
    {"VALOR_RECEBIDO", "Valor Rec.", Col::Numero, 2, true, ""},
    {"VALOR_COMISSAO", "Comissão", Col::Numero, 2, true, ""},
};

// The report's rows as it prints them, left to right: the team (its code beside the name the
// report prints), the agent (code and name, as printed), the invoiced and the received figures,
// the table, the rate and the commission. Keys the report groups by but does not print are left out.
const ColunaTabela kRelatorio[] = {
    {"CODIGO_EQUIPE_VENDA", "Cód. Equipe", Col::Texto, 0, false, ""},
    {"EQUIPE", "Equipe", Col::Texto, 0, false, ""},
    {"AGENTE", "Agente", Col::Texto, 0, false, ""},
    {"QUANTIDADE_FATURADO", "Qtde Faturado", Col::Numero, 3, true, ""},
    {"PESO_FATURADO", "Peso Faturado", Col::Numero, 2, true, ""},
    {"VALOR_FATURADO", "Valor Faturado", Col::Numero, 2, true, ""},
    {"QUANTIDADE_RECEBIDO", "Qtde Recebido", Col::Numero, 3, true, ""},
    {"PESO_RECEBIDO", "Peso Recebido", Col::Numero, 2, true, ""},
    {"VALOR_RECEBIDO", "Valor Recebido", Col::Numero, 2, true, ""},
    {"NUMERO_TABELA", "Tabela", Col::Texto, 0, false, ""},
    {"ALIQUOTA_COMISSAO", "% Comissão", Col::Numero, 2, false, ""},
    {"VALOR_COMISSAO", "Valor Comissão", Col::Numero, 2, true, ""},
};

Col coluna(const ColunaTabela &c)
{
    return Col{QLatin1String(c.campo), QString::fromUtf8(c.titulo), c.tipo, c.decimais, c.total, QLatin1String(c.campoNome)};
}

QVariant field(const TReportPipeline &pipe, const char *name)
{
    const int f = pipe.FieldIndex(QLatin1String(name));
    return f >= 0 ? pipe.Value(f) : QVariant();
}

QVariant tag(const Linha &l) { return QVariant::fromValue(l); }
}

// Asked for every printed row: the names are put into words only when the list opens.
QVariant Detalhe(const TReportPipeline &relatorio)
{
    Linha l;
    l.line.kind = Ven111Explain::Line::Detail;
    l.line.team = field(relatorio, "CODIGO_EQUIPE_VENDA");
    l.line.agent = field(relatorio, "CODIGO_REPRESENTANTE");
    l.line.rate = field(relatorio, "ALIQUOTA_COMISSAO");
    l.line.tableKey = field(relatorio, "SEQUENCIAL_TABELA_PRECO");
    l.equipe = field(relatorio, "EQUIPE");
    l.agente = field(relatorio, "AGENTE");
    l.numeroTabela = field(relatorio, "NUMERO_TABELA");
    return tag(l);
}

QVariant Resumo(const TReportPipeline &resumo)
{
    Linha l;
    l.line.kind = Ven111Explain::Line::Summary;
    l.line.tableNumber = l.numeroTabela = field(resumo, "NUMERO_TABELA");
    return tag(l);
}

QVariant TotalGeral()
{
    Linha l;
    l.line.kind = Ven111Explain::Line::Total;
    return tag(l);
}

QString Linha::Titulo() const
{
    switch (line.kind) {
    case Ven111Explain::Line::Detail: {
        const QString aliquota = line.rate.isNull()
            ? QString()
            : DisplayFormat::FormatDecimal(QStringLiteral("#,0.00;-#,0.00"), TDecimal::FromVariant(line.rate));
        return QStringLiteral("Detalhe - Equipe %1 - Agente %2 - Tabela %3 - Comissão %4%")
            .arg(equipe.toString(), agente.toString(), numeroTabela.toString(), aliquota);
    }
    case Ven111Explain::Line::Summary:
        return QStringLiteral("Detalhe - Resumo - Tabela %1").arg(numeroTabela.toString());
    case Ven111Explain::Line::Total:
        break;
    }
    return QStringLiteral("Detalhe - Total Geral");
}

QVector<Col> Colunas(Ven111Explain::Line::Kind kind)
{
    QVector<Col> out;
    if (kind != Ven111Explain::Line::Detail)
        for (const auto &c : kDeQuem) out << coluna(c);
    for (const auto &c : kColunas) out << coluna(c);
    return out;
}

void PlanilhaRelatorio(TF_Print_Form5 &form, TQuery *relatorio, const QString &caminho)
{
    TQueryPipeline linhas(relatorio);
    TColunasPlanilha planilha(linhas, ColunasRelatorio());
    form.exportar_excel2(planilha, caminho);
}

QVector<Col> ColunasRelatorio()
{
    QVector<Col> out;
    for (const auto &c : kRelatorio) out << coluna(c);
    return out;
}

void Detalhar(QWidget *owner, const TParams &runParams, const QVariant &tag)
{
    if (!tag.canConvert<Linha>()) return;
    const Linha l = tag.value<Linha>();
    std::unique_ptr<TF_ConsultaDetalhe> lista(new TF_ConsultaDetalhe(owner));
    // Up at once: the rows are read while the window shows them.
    lista->Abrir(Ven111Explain::Prepare(runParams, l.line, nullptr), Colunas(l.line.kind), l.Titulo());
    lista->exec();
}

}
