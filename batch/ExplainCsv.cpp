#include "batch/ExplainCsv.h"

#include "batch/CsvFields.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "reports/ven111/Ven111Explain.h"

#include <memory>

namespace ExplainCsv {

namespace {

// The file's columns in order: its header, the statement's column, and how each is written.
enum class Kind { Text, Whole, Rate, Date, Product, Exact };
const struct {
    const char *header, *column;
    Kind kind;
} kColumns[] = {
    {"BRANCH", "ramo", Kind::Text},
    {"TEAM_CODE", "codigo_equipe_venda", Kind::Text},
    {"AGENT_CODE", "codigo_representante", Kind::Whole},
    {"RATE", "aliquota_comissao", Kind::Rate},
    {"PRICE_TABLE_KEY", "sequencial_tabela_preco", Kind::Whole},
    {"TABLE_NUMBER", "numero_tabela", Kind::Whole},
    {"ORDER", "sequencial_pedido", Kind::Whole},
    {"DOCUMENT", "documento", Kind::Whole},
    {"DATE", "data", Kind::Date},
    {"PRODUCT", "produto", Kind::Product},
    {"QUANTITY", "quantidade", Kind::Exact},
    {"WEIGHT", "peso", Kind::Exact},
    {"VALUE", "valor", Kind::Exact},
    {"RECEIVED_QUANTITY", "quantidade_recebido", Kind::Exact},
    {"RECEIVED_WEIGHT", "peso_recebido", Kind::Exact},
    {"RECEIVED_VALUE", "valor_recebido", Kind::Exact},
    {"COMMISSION", "valor_comissao", Kind::Exact},
};

QString text(TField &f, Kind kind)
{
    const QVariant v = f.Value();
    switch (kind) {
    case Kind::Text: return CsvFields::Quoted(CsvFields::Text(v));
    case Kind::Whole: return CsvFields::Whole(v);
    // As the DETAIL line writes the report row's rate.
    case Kind::Rate: return CsvFields::Figure(v, 2);
    case Kind::Date: return v.isNull() ? QString() : f.AsDateTime().date().toString(Qt::ISODate);
    // A ledger entry has no product: a column that does not apply is 0.
    case Kind::Product: return v.isNull() ? QStringLiteral("0") : CsvFields::Whole(v);
    case Kind::Exact: return CsvFields::Exact(v);
    }
    return QString();
}

// One column of the file. Rows come in the report's order, so keys, dates and zeros repeat
// from one row to the next: the text is made again only when the value changes.
class Column {
public:
    Column(TField &f, Kind kind) : m_field(f), m_kind(kind) {}
    const QByteArray &Current()
    {
        const QVariant v = m_field.Value();
        if (!m_known || v.typeId() != m_last.typeId() || v != m_last) {
            m_text = text(m_field, m_kind).toUtf8();
            m_last = v;
            m_known = true;
        }
        return m_text;
    }

private:
    TField &m_field;
    Kind m_kind;
    QVariant m_last;
    QByteArray m_text;
    bool m_known = false;
};

void put(QIODevice &out, const QByteArray &bytes)
{
    if (out.write(bytes) != bytes.size()) throw Exception(out.errorString());
}

}

qint64 Write(const TParams &runParams, QIODevice &out, const std::function<void(qint64)> &progress)
{
    std::unique_ptr<TQuery> q(Ven111Explain::Prepare(runParams, Ven111Explain::Line(), nullptr));
    q->SetUniDirectional(true);
    q->Open();
    std::vector<Column> columns;
    QByteArrayList header;
    for (const auto &c : kColumns) {
        columns.emplace_back(q->FieldByName(QLatin1String(c.column)), c.kind);
        header << c.header;
    }

    put(out, header.join(',') + '\n');
    // Lines go out in blocks, so a long run costs few writes.
    QByteArray block;
    qint64 rows = 0;
    for (; !q->Eof(); q->Next()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i) block += ',';
            block += columns[i].Current();
        }
        block += '\n';
        if (++rows % 4096 == 0) {
            put(out, block);
            block.clear();
            if (progress) progress(rows);
        }
    }
    put(out, block);
    return rows;
}

}
