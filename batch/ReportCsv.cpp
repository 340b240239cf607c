/*
 * Collects what the report's bands print and turns it into CSV lines. The constructor hooks five
 * bands; while the report runs, each hook copies the current pipeline row or the calc fields into
 * a record keyed by row, and Csv() later puts the records in order and writes them. Csv() has to
 * be called after the report has run and before the form is printed for anything else, since it
 * reads the header captions from the form at that moment.
 */
#include "batch/ReportCsv.h"

#include "batch/CsvFields.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <algorithm>

namespace {

// Reads the row the pipeline stands on at the time of the call, so it is of use only inside a
// band's handler. A field the pipeline lacks reads as a null value.
class Row {
public:
    explicit Row(TReportPipeline &p) : m_p(p) {}
    QVariant value(const char *field) const
    {
        const int f = m_p.FieldIndex(QLatin1String(field));
        return f < 0 ? QVariant() : m_p.Value(f);
    }
    QString text(const char *field) const { return CsvFields::Text(value(field)); }
    TDecimal number(const char *field) const { return TDecimal::FromVariant(value(field)); }
    QString figure(const char *field, int decimals) const { return CsvFields::Figure(value(field), decimals); }
    QString whole(const char *field) const { return CsvFields::Whole(value(field)); }

private:
    TReportPipeline &m_p;
};

void appendLine(QByteArray &out, const QString &kind, const QStringList &fields)
{
    out += CsvFields::Line(QStringList{kind} + fields);
}

// Six figure columns in the CSV's order, from the named pipeline fields.
QStringList figures(const Row &r)
{
    // Seven values, in the order and with the decimals that footer() and grandTotal() use for
    // their calc fields, so the columns line up across all kinds of line.
    return {r.figure("QUANTIDADE_FATURADO", 3), r.figure("PESO_FATURADO", 2), r.figure("VALOR_FATURADO", 2),
            r.figure("QUANTIDADE_RECEBIDO", 3), r.figure("PESO_RECEBIDO", 2), r.figure("VALOR_RECEBIDO", 2),
            r.figure("VALOR_COMISSAO", 2)};
}

} // namespace

// The handlers capture this object, so it has to stay where it is for as long as the bands may
// print with them.
ReportCsv::ReportCsv(TF_RComissoesFaturamentoLiquidacao *form) : m_form(form)
{
    const auto &d = form->Design();
    d.Band(QStringLiteral("ppDetailBand1"))->AfterPrint = [this] { detail(); };
    d.Band(QStringLiteral("ppGroupFooterBand2"))->AfterPrint = [this] { footer(AgentTotal); };
    d.Band(QStringLiteral("ppGroupFooterBand1"))->AfterPrint = [this] { footer(TeamTotal); };
    d.Band(QStringLiteral("ppDetailBand2"))->AfterPrint = [this] { summaryRow(); };
    d.Band(QStringLiteral("ppSummaryBand2"))->AfterPrint = [this] { grandTotal(); };
}

// The list has to name the same bands as the constructor. Records already collected stay.
void ReportCsv::Unbind()
{
    const auto &d = m_form->Design();
    for (const char *band : {"ppDetailBand1", "ppGroupFooterBand2", "ppGroupFooterBand1", "ppDetailBand2", "ppSummaryBand2"})
        d.Band(QLatin1String(band))->AfterPrint = nullptr;
}

QString ReportCsv::calc(const char *name, int decimals) const
{
    return m_form->Design().Get<TRDBCalc>(QLatin1String(name))->DecimalValue().ToText(decimals);
}

// Gives 15 fields, as do the total and summary records; columns that mean nothing for a kind are
// left empty there.
void ReportCsv::detail()
{
    TReportPipeline &p = m_form->ppBDERelatorio;
    const Row r(p);
    Record rec;
    rec.fields << r.text("CODIGO_EQUIPE_VENDA") << r.text("EQUIPE") << r.whole("CODIGO_REPRESENTANTE") << r.text("AGENTE")
               << r.figure("ALIQUOTA_COMISSAO", 2) << r.whole("SEQUENCIAL_TABELA_PRECO") << r.whole("NUMERO_TABELA")
               << figures(r) << r.whole("QUANTIDADE_ALIQUOTAS");
    // Kept as a number, so that Csv() compares the rate itself and not its text rounded to two
    // decimals.
    rec.tieValue = r.number("ALIQUOTA_COMISSAO");
    rec.tieKey = r.value("SEQUENCIAL_TABELA_PRECO").toLongLong();
    rec.groupKey = QStringList{r.text("CODIGO_EQUIPE_VENDA"), r.whole("CODIGO_REPRESENTANTE"), r.whole("NUMERO_TABELA")};
    // A row laid out again replaces its own record, but OnDetail is called again for it.
    m_main[{p.RecNo(), Detail}] = rec;
    if (OnDetail) OnDetail(p.RecNo());
}

void ReportCsv::footer(Kind kind)
{
    // A footer is laid out on the group's last row.
    TReportPipeline &p = m_form->ppBDERelatorio;
    const Row r(p);
    Record rec;
    rec.fields << r.text("CODIGO_EQUIPE_VENDA") << r.text("EQUIPE");
    if (kind == AgentTotal) {
        rec.fields << r.whole("CODIGO_REPRESENTANTE") << r.text("AGENTE") << QString() << QString() << QString()
                   << calc("ppDBCalc13", 3) << calc("ppDBCalc14", 2) << calc("ppDBCalc19", 2) << calc("ppDBCalc15", 3)
                   << calc("ppDBCalc16", 2) << calc("ppDBCalc17", 2) << calc("ppDBCalc18", 2);
    } else {
        rec.fields << QString() << QString() << QString() << QString() << QString() << calc("ppDBCalc7", 3)
                   << calc("ppDBCalc8", 2) << calc("ppDBCalc20", 2) << calc("ppDBCalc9", 3) << calc("ppDBCalc10", 2)
                   << calc("ppDBCalc11", 2) << calc("ppDBCalc12", 2);
    }
    rec.fields << QString();
    // The kind is the second part of the key, so lines of one row sort as detail, agent total,
    // team total. If row 7 ends both groups, the keys are (7,0), (7,1) and (7,2).
    m_main[{p.RecNo(), kind}] = rec;
}

void ReportCsv::summaryRow()
{
    TReportPipeline &p = m_form->ppLinhasResumo;
    const Row r(p);
    Record rec;
    rec.fields << QString() << QString() << QString() << QString() << r.figure("ALIQUOTA_COMISSAO", 2) << QString()
               << r.whole("NUMERO_TABELA") << figures(r) << QString();
    // Csv() uses these two only to order summary rows whose received values are equal.
    rec.tieValue = r.number("VALOR_RECEBIDO");
    rec.tieKey = r.value("NUMERO_TABELA").toLongLong();
    m_summary[p.RecNo()] = rec;
}

// A replay overwrites the line; if the band is not printed, m_grand stays unset and Csv() writes
// no GRAND_TOTAL.
void ReportCsv::grandTotal()
{
    m_grand = QStringList{QString(), QString(), QString(), QString(), m_form->AliquotaComissaoGeral().ToText(2), QString(),
                          QString(), calc("ppDBCalc22", 3), calc("ppDBCalc23", 2), calc("ppDBCalc27", 2),
                          calc("ppDBCalc24", 3), calc("ppDBCalc25", 2), calc("ppDBCalcTotalRecebido", 2),
                          calc("ppDBCalcTotalComissao", 2), QString()};
}

QByteArray ReportCsv::Csv() const
{
    const auto &d = m_form->Design();
    auto caption = [&](const char *name) { return d.Get<TRLabel>(QLatin1String(name))->Caption(); };
    QByteArray out;
    appendLine(out, QStringLiteral("HEADER"),
               {caption("ppEmpresaRelatorio"), caption("ppAgenteRelatorio"), caption("ppEmpresaPeriodoRelatorio"),
                caption("ppEquipes")});

    // The statement leaves the order of rows equal on team, agent and table open: by rate,
    // then price-table key. Such rows are neighbours, inside one agent's group.
    std::vector<std::pair<Kind, Record>> lines;
    // The map yields rows in print order, each row's totals after its detail.
    for (const auto &[key, rec] : m_main) lines.emplace_back(Kind(key.second), rec);
    auto tieLess = [](const std::pair<Kind, Record> &a, const std::pair<Kind, Record> &b) {
        if (a.second.tieValue != b.second.tieValue) return a.second.tieValue < b.second.tieValue;
        return a.second.tieKey < b.second.tieKey;
    };
    // Each turn takes one run of neighbouring details with the same group key. Rates 5, 3, 3 with
    // keys 9, 8, 4 come out as 3/4, 3/8, 5/9. A total is a run of one, so it keeps its place and
    // no detail moves across it.
    for (size_t i = 0; i < lines.size();) {
        size_t j = i + 1;
        if (lines[i].first == Detail)
            while (j < lines.size() && lines[j].first == Detail && lines[j].second.groupKey == lines[i].second.groupKey) ++j;
        std::stable_sort(lines.begin() + long(i), lines.begin() + long(j), tieLess);
        i = j;
    }
    // Indexed by Kind, so the order has to follow the enum.
    static const char *const kinds[] = {"DETAIL", "AGENT_TOTAL", "TEAM_TOTAL"};
    for (const auto &[kind, rec] : lines) appendLine(out, QLatin1String(kinds[kind]), rec.fields);

    // Summary: received value, largest first, as the statement orders it; equal values by table.
    std::vector<Record> summary;
    for (const auto &[row, rec] : m_summary) summary.push_back(rec);
    // Only neighbours with equal received value are reordered: values 100, 100, 80 for tables 7,
    // 3, 5 come out as tables 3, 7, 5. The order between different values stays as printed.
    for (size_t i = 0; i < summary.size();) {
        size_t j = i + 1;
        while (j < summary.size() && summary[j].tieValue == summary[i].tieValue) ++j;
        std::stable_sort(summary.begin() + long(i), summary.begin() + long(j),
                         [](const Record &a, const Record &b) { return a.tieKey < b.tieKey; });
        i = j;
    }
    for (const Record &rec : summary) appendLine(out, QStringLiteral("SUMMARY"), rec.fields);
    if (m_grand) appendLine(out, QStringLiteral("GRAND_TOTAL"), *m_grand);
    return out;
}
