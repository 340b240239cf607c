#include "batch/ExplainCsv.h"

#include "batch/CsvFields.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "reports/ven111/Ven111Explain.h"

#include <memory>

namespace ExplainCsv {

const char *const Header = "BRANCH,TEAM_CODE,AGENT_CODE,RATE,PRICE_TABLE_KEY,TABLE_NUMBER,ORDER,DOCUMENT,DATE,PRODUCT,"
                           "QUANTITY,WEIGHT,VALUE,RECEIVED_QUANTITY,RECEIVED_WEIGHT,RECEIVED_VALUE,COMMISSION";

namespace {

// The statement's columns in the file's order, and how each is written.
enum class Kind { Text, Whole, Rate, Date, Product, Exact };
const struct {
    const char *column;
    Kind kind;
} kColumns[] = {
    {"ramo", Kind::Text},
    {"codigo_equipe_venda", Kind::Text},
    {"codigo_representante", Kind::Whole},
    {"aliquota_comissao", Kind::Rate},
    {"sequencial_tabela_preco", Kind::Whole},
    {"numero_tabela", Kind::Whole},
    {"sequencial_pedido", Kind::Whole},
    {"documento", Kind::Whole},
    {"data", Kind::Date},
    {"produto", Kind::Product},
    {"quantidade", Kind::Exact},
    {"peso", Kind::Exact},
    {"valor", Kind::Exact},
    {"quantidade_recebido", Kind::Exact},
    {"peso_recebido", Kind::Exact},
    {"valor_recebido", Kind::Exact},
    {"valor_comissao", Kind::Exact},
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
    for (const auto &c : kColumns) columns.emplace_back(q->FieldByName(QLatin1String(c.column)), c.kind);

    put(out, QByteArray(Header) + '\n');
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
