#include "Dialect.h"

#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace {

class OracleDialect final : public SqlDialect {
public:
    bool Translates() const override { return false; }
    std::vector<TranslatedStatement> Statements(const QString &text) const override
    {
        TranslatedStatement s;
        s.sql = text;
        s.binds = OracleTranslator::ParamNames(s.sql);
        return {s};
    }
    bool NeedsBlockUnit(const TranslatedStatement &) const override { return false; }
    QVariant Value(const TParam &p) const override { return p.IsNull() ? QVariant() : p.Value(); }
    void Bind(QSqlQuery &q, int, const QString &name, const QVariant &value) const override
    {
        q.bindValue(QLatin1Char(':') + name, value);
    }
    std::vector<TFieldType> DeclaredTypes(const QSqlQuery &q) const override
    {
        return std::vector<TFieldType>(size_t(q.record().count()), TFieldType::Unknown);
    }
};

TFieldType typeFromDeclared(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.isEmpty()) return TFieldType::Unknown;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME"))) return TFieldType::DateTime;
    if (d.contains(QLatin1String("INT"))) return TFieldType::Integer;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")) ||
        d.contains(QLatin1String("NUM")) || d.contains(QLatin1String("DEC")))
        return TFieldType::Float;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("RAW"))) return TFieldType::Blob;
    return TFieldType::String;
}

// The emulated ERP database keeps dates as ISO text and reads the empty text as NULL, as
// Oracle does.
class EmulationDialect final : public SqlDialect {
public:
    bool Translates() const override { return true; }
    std::vector<TranslatedStatement> Statements(const QString &text) const override
    {
        return OracleTranslator::Translate(text);
    }
    bool NeedsBlockUnit(const TranslatedStatement &first) const override { return first.inBlock; }
    QVariant Value(const TParam &p) const override
    {
        if (p.IsNull()) return QVariant();
        switch (p.DataType()) {
        case TFieldType::Date: return p.Value().toDate().toString(Qt::ISODate);
        case TFieldType::DateTime: return p.Value().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case TFieldType::String: return p.Value().toString().isEmpty() ? QVariant() : p.Value();
        default: return p.Value();
        }
    }
    void Bind(QSqlQuery &q, int position, const QString &, const QVariant &value) const override
    {
        q.bindValue(position, value);
    }
    std::vector<TFieldType> DeclaredTypes(const QSqlQuery &q) const override
    {
        const int columns = q.record().count();
        std::vector<TFieldType> types(size_t(columns), TFieldType::Unknown);
        const QVariant h = q.result()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return types;
        sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
        for (int i = 0; stmt && i < columns && i < sqlite3_column_count(stmt); ++i)
            types[size_t(i)] = typeFromDeclared(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        return types;
    }
};

} // namespace

const SqlDialect &SqlDialect::For(const QSqlDatabase &conn)
{
    static const OracleDialect oracle;
    static const EmulationDialect emulation;
    if (conn.driverName().startsWith(QLatin1String("QSQLITE"))) return emulation;
    return oracle;
}
