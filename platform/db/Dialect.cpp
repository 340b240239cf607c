#include "Dialect.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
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
    bool KeepsResults() const override { return false; }
    void Keep(QSqlDatabase &, const QString &, const TranslatedStatement &, const QVariantList &) const override {}
    void Drop(QSqlDatabase &, const QString &) const override {}
    void WatchProgress(const QSqlDatabase &, const std::function<bool()> *) const override {}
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
        sqlite3_stmt *stmt = statementOf(q);
        for (int i = 0; stmt && i < columns && i < sqlite3_column_count(stmt); ++i)
            types[size_t(i)] = typeFromDeclared(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        return types;
    }
    bool KeepsResults() const override { return true; }
    void Keep(QSqlDatabase &conn, const QString &table, const TranslatedStatement &select,
              const QVariantList &values) const override
    {
        QSqlQuery probe(conn);
        if (!probe.prepare(select.sql)) throw EDatabaseError(SqlErrorText(probe.lastError()));
        sqlite3_stmt *stmt = statementOf(probe);
        if (!stmt) throw EDatabaseError(QStringLiteral("The emulated database gave no statement to keep"));
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const QString declared = QString::fromUtf8(sqlite3_column_decltype(stmt, i)).trimmed();
            if (!declared.isEmpty() && !typeName().match(declared).hasMatch())
                throw EDatabaseError(QStringLiteral("Column type %1 cannot be kept").arg(declared));
            QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            columns << QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"') +
                           (declared.isEmpty() ? QString() : QLatin1Char(' ') + declared);
        }
        probe.finish();
        exec(conn, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))), {});
        exec(conn, QStringLiteral("INSERT INTO temp.%1 %2").arg(table, select.sql), values);
    }
    void Drop(QSqlDatabase &conn, const QString &table) const override
    {
        exec(conn, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table), {});
    }

    void WatchProgress(const QSqlDatabase &conn, const std::function<bool()> *poll) const override
    {
        const QVariant h = conn.driver() ? conn.driver()->handle() : QVariant();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
        sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
        if (!poll) {
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
            return;
        }
        // About every millisecond of the engine's work; an exception ends the statement.
        sqlite3_progress_handler(db, 20000, [](void *p) -> int {
            try {
                return (*static_cast<const std::function<bool()> *>(p))() ? 1 : 0;
            } catch (...) {
                return 1;
            }
        }, const_cast<std::function<bool()> *>(poll));
    }

private:
    static sqlite3_stmt *statementOf(const QSqlQuery &q)
    {
        const QVariant h = q.result()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return nullptr;
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    // A declared type as SQLite reads one: names, then at most two numbers in brackets.
    static const QRegularExpression &typeName()
    {
        static const QRegularExpression re(
            QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*(\\(\\s*[-+]?\\d+\\s*(,\\s*[-+]?\\d+\\s*)?\\))?$"));
        return re;
    }
    static void exec(QSqlDatabase &conn, const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(conn);
        if (!q.prepare(sql)) throw EDatabaseError(SqlErrorText(q.lastError()));
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
        if (!q.exec()) throw EDatabaseError(SqlErrorText(q.lastError()));
    }
};

} // namespace

QString SqlErrorText(const QSqlError &e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

const SqlDialect &SqlDialect::For(const QSqlDatabase &conn)
{
    static const OracleDialect oracle;
    static const EmulationDialect emulation;
    if (conn.driverName().startsWith(QLatin1String("QSQLITE"))) return emulation;
    return oracle;
}
