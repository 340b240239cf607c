/*
 * Gives each connection the SQL behaviour of its server, so a caller works through one interface
 * whichever server it has. SqlDialect::For chooses by driver name. Statements then turns a query's
 * text into what is sent, and Value and Bind fill in its parameters. On the emulated side a result
 * can also be kept: ShapeToKeep decides whether a select qualifies and gives the column
 * definitions, and Keep uses them to make and fill a temp table that Exists, Clear and Drop
 * address by name. The dialect objects hold no state of their own; kept tables live in the
 * connection's temp schema and vanish with it.
 */
#include "Dialect.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace {

// The pass-through dialect: the text stays one statement and only its parameter names are
// collected. Since KeepsResults is false, the table members answer as if nothing were ever kept,
// and Keep raises rather than pretend to have stored rows.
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
        // Binds by name, so the position is ignored and a name that occurs several times in the
        // statement needs one value only.
        q.bindValue(QLatin1Char(':') + name, value);
    }
    std::vector<TFieldType> DeclaredTypes(const QSqlQuery &q) const override
    {
        // One Unknown per column, so the list still lines up with the record when no type is
        // known.
        return std::vector<TFieldType>(size_t(q.record().count()), TFieldType::Unknown);
    }
    bool KeepsResults() const override { return false; }
    KeptShape ShapeToKeep(QSqlDatabase &, const TranslatedStatement &) const override
    {
        // An empty column list means the result cannot be kept; the text beside it is the reason.
        return {{}, QStringLiteral("the server plans each statement")};
    }
    void Keep(QSqlDatabase &, const QString &, const KeptShape &, const TranslatedStatement &, const QVariantList &) const override
    {
        throw EDatabaseError(QStringLiteral("This database keeps no run's rows"));
    }
    bool Exists(QSqlDatabase &, const QString &) const override { return false; }
    QStringList SessionTables(QSqlDatabase &) const override { return {}; }
    void Drop(QSqlDatabase &, const QString &) const override {}
    void Clear(QSqlDatabase &, const QString &) const override {}
    void WatchProgress(const QSqlDatabase &, const std::function<bool()> *) const override {}
};

// The order of the tests decides, because they look for fragments: DATETIME and TIMESTAMP(6) give
// DateTime, NUMBER(10) gives Float even without decimals, and VARCHAR2(30) matches nothing and
// ends as String. Date is never returned, so a DATE column counts as DateTime. An empty
// declaration, as a computed column has, stays Unknown.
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
        // Dates are bound as text of fixed width, such as 2024-03-05 or 2024-03-05 14:07:09, so
        // comparing the text also compares the time. Fractions of a second are dropped.
        case TFieldType::Date: return p.Value().toDate().toString(Qt::ISODate);
        case TFieldType::DateTime: return p.Value().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case TFieldType::String: return p.Value().toString().isEmpty() ? QVariant() : p.Value();
        default: return p.Value();
        }
    }
    void Bind(QSqlQuery &q, int position, const QString &, const QVariant &value) const override
    {
        // Binds by position counted from 0 and ignores the name, so values must come in the order
        // of the statement's placeholders.
        q.bindValue(position, value);
    }
    std::vector<TFieldType> DeclaredTypes(const QSqlQuery &q) const override
    {
        const int columns = q.record().count();
        std::vector<TFieldType> types(size_t(columns), TFieldType::Unknown);
        sqlite3_stmt *stmt = statementOf(q);
        // Without a statement handle the loop does not run and all columns stay Unknown. Both
        // counts bound it, so neither the list nor the statement is read past its end.
        for (int i = 0; stmt && i < columns && i < sqlite3_column_count(stmt); ++i)
            types[size_t(i)] = typeFromDeclared(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        return types;
    }
    bool KeepsResults() const override { return true; }
    // Only a select of one step whose every column is a table's column, read as it stands: its
    // values already carry that column's affinity, so the kept column of the same declared type
    // and collation gives each value back unchanged and compares it as the select's does. A
    // computed column (a CAST, a COLLATE, a function) tells neither its affinity nor its
    // collation, and a compound or a subquery reports one branch's origin for all of them.
    KeptShape ShapeToKeep(QSqlDatabase &conn, const TranslatedStatement &select) const override
    {
        sqlite3 *db = connectionOf(conn);
        Statement stmt(db, select.sql.toUtf8());
        KeptShape shape;
        QStringList folded;
        for (int i = 0; i < sqlite3_column_count(stmt.handle); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt.handle, i));
            // SQLite matches names without regard to ASCII case only.
            QString key = name;
            for (QChar &c : key)
                if (c.unicode() < 128) c = c.toLower();
            // Columns ID and id would clash in the table to be created, so such a select is
            // refused here instead of failing later in Keep.
            if (folded.contains(key)) return {{}, QStringLiteral("two columns are named %1").arg(name)};
            folded << key;
            const char *origin = sqlite3_column_origin_name(stmt.handle, i);
            const char *table = sqlite3_column_table_name(stmt.handle, i);
            const char *schema = sqlite3_column_database_name(stmt.handle, i);
            // SQLite reports no origin for an expression: QTY passes, QTY * 2 stops here.
            if (!origin || !table || !schema)
                return {{}, QStringLiteral("column %1 is computed, not a table's column").arg(name)};
            // A virtual table's values need not carry its columns' affinity.
            Statement kind(db, "SELECT type FROM pragma_table_list WHERE schema = ?1 AND name = ?2");
            sqlite3_bind_text(kind.handle, 1, schema, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(kind.handle, 2, table, -1, SQLITE_TRANSIENT);
            // A missing row is treated like a wrong type: unless the source is confirmed as an
            // ordinary table, the result is not kept.
            if (sqlite3_step(kind.handle) != SQLITE_ROW ||
                qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(kind.handle, 0)), "table") != 0)
                return {{}, QStringLiteral("column %1 is not read from a stored table").arg(name)};
            const char *declared = nullptr, *collation = nullptr;
            if (sqlite3_table_column_metadata(db, schema, table, origin, &declared, &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
                return {{}, QStringLiteral("column %1 tells no table column").arg(name)};
            const QString type = QString::fromUtf8(declared).trimmed();
            const QString coll = QString::fromUtf8(collation ? collation : "BINARY");
            // The type goes unquoted into CREATE TABLE, so it must match the whole pattern, and it
            // must equal the type the select itself reports. An empty type is accepted and simply
            // left out of the definition.
            if (type != QString::fromUtf8(sqlite3_column_decltype(stmt.handle, i)).trimmed() ||
                (!type.isEmpty() && !typeName().match(type).hasMatch()) || !identifier().match(coll).hasMatch())
                return {{}, QStringLiteral("column %1 has a type or collation that cannot be declared again").arg(name)};
            // A column PRICE of type NUMBER(10,2) becomes "PRICE" NUMBER(10,2) COLLATE "BINARY".
            // The definitions follow the select's column order, which Keep's INSERT relies on.
            shape.columns << quoted(name) + (type.isEmpty() ? QString() : QLatin1Char(' ') + type) +
                                 QStringLiteral(" COLLATE ") + quoted(coll);
        }
        if (shape.columns.isEmpty()) return {{}, QStringLiteral("it gives no columns")};
        // The plan shows what the columns hide: compounds, subqueries, views not flattened.
        Statement plan(db, "EXPLAIN QUERY PLAN " + select.sql.toUtf8());
        // Only the listed step openings are accepted, so "SCAN ORDERS" passes while "COMPOUND
        // QUERY" or any unfamiliar wording refuses the select. Refusing costs only the kept copy.
        int rc;
        while ((rc = sqlite3_step(plan.handle)) == SQLITE_ROW) {
            const QString step = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan.handle, 3)));
            static const char *const plain[] = {"SCAN ", "SEARCH ", "USE TEMP B-TREE FOR ", "BLOOM FILTER ON "};
            if (std::none_of(std::begin(plain), std::end(plain), [&](const char *p) { return step.startsWith(QLatin1String(p)); }))
                return {{}, QStringLiteral("its plan has a step \"%1\"").arg(step)};
        }
        // The loop also ends on an error; without this test a plan read halfway would count as
        // accepted.
        if (rc != SQLITE_DONE) throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
        return shape;
    }
    void Keep(QSqlDatabase &conn, const QString &table, const KeptShape &shape, const TranslatedStatement &select,
              const QVariantList &values) const override
    {
        // One unit: a host's rollback takes the table with its rows or leaves both.
        exec(conn, QStringLiteral("SAVEPOINT velmora_keep"), {});
        // The savepoint is opened before the try: if that fails there is nothing to roll back.
        try {
            exec(conn, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quoted(table), shape.columns.join(QStringLiteral(", "))), {});
            // The INSERT names no columns, so values land by position in the table just created.
            // The parameter values belong to the select's own placeholders.
            exec(conn, QStringLiteral("INSERT INTO temp.%1 %2").arg(quoted(table), select.sql), values);
            exec(conn, QStringLiteral("RELEASE velmora_keep"), {});
        } catch (...) {
            try {
                // ROLLBACK TO undoes the work but leaves the savepoint open, so the RELEASE after
                // it is needed to close it.
                exec(conn, QStringLiteral("ROLLBACK TO velmora_keep"), {});
                exec(conn, QStringLiteral("RELEASE velmora_keep"), {});
            } catch (const EDatabaseError &) {
                // the statement's own error is the one reported
            }
            throw;
        }
    }
    bool Exists(QSqlDatabase &conn, const QString &table) const override
    {
        // With no column name given, SQLite only checks that the table exists. Any other result
        // code, errors included, reads as false.
        return sqlite3_table_column_metadata(connectionOf(conn), "temp", table.toUtf8().constData(), nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    QStringList SessionTables(QSqlDatabase &conn) const override
    {
        QSqlQuery q(conn);
        // Lists every table in the connection's temp schema, including those Keep did not make; a
        // caller must tell them apart by name.
        if (!q.exec(QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'table'")))
            throw EDatabaseError(SqlErrorText(q.lastError()));
        QStringList names;
        while (q.next()) names << q.value(0).toString();
        return names;
    }
    void Drop(QSqlDatabase &conn, const QString &table) const override
    {
        // The temp prefix keeps the statement away from a stored table of the same name.
        exec(conn, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoted(table)), {});
    }
    void Clear(QSqlDatabase &conn, const QString &table) const override
    {
        // DELETE has no IF EXISTS form, hence the test first. The emptied table keeps its columns.
        if (Exists(conn, table)) exec(conn, QStringLiteral("DELETE FROM temp.%1").arg(quoted(table)), {});
    }

    void WatchProgress(const QSqlDatabase &conn, const std::function<bool()> *poll) const override
    {
        const QVariant h = conn.driver() ? conn.driver()->handle() : QVariant();
        // A connection of another kind is left unwatched without an error, unlike connectionOf,
        // which raises.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
        sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
        // SQLite holds one handler per connection and keeps only the pointer to poll. The function
        // must therefore outlive the watch, and a call with nullptr must end the watch before it
        // is destroyed.
        if (!poll) {
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
            return;
        }
        // About every millisecond of the engine's work; an exception ends the statement.
        sqlite3_progress_handler(db, 20000, [](void *p) -> int {
            // An exception must not pass through SQLite's C code, so it is caught here. A nonzero
            // result makes the running statement fail as interrupted.
            try {
                return (*static_cast<const std::function<bool()> *>(p))() ? 1 : 0;
            } catch (...) {
                return 1;
            }
        }, const_cast<std::function<bool()> *>(poll));
    }

private:
    // Owns one prepared statement and finalizes it on every way out of ShapeToKeep, early returns
    // included. Copying is barred because two owners would finalize the same handle.
    struct Statement {
        Statement(sqlite3 *db, const QByteArray &sql)
        {
            // Blank text prepares without an error but yields no handle, so both are tested. The
            // destructor does not run when a constructor throws, so the handle is released here,
            // after the message has been read.
            if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &handle, nullptr) != SQLITE_OK || !handle) {
                const QString why = QString::fromUtf8(sqlite3_errmsg(db));
                sqlite3_finalize(handle);
                throw EDatabaseError(why);
            }
        }
        ~Statement() { sqlite3_finalize(handle); }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        sqlite3_stmt *handle = nullptr;
    };
    // The handle still belongs to Qt's driver and must not be closed by the caller. The type name
    // is checked before the cast, since the variant could hold another driver's handle.
    static sqlite3 *connectionOf(const QSqlDatabase &conn)
    {
        const QVariant h = conn.driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(h.constData()))
            throw EDatabaseError(QStringLiteral("The emulated database gave no connection"));
        return *static_cast<sqlite3 *const *>(h.constData());
    }
    // Doubles inner quotes, so a"b becomes "a""b" and any column name stays one identifier.
    static QString quoted(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }
    static const QRegularExpression &identifier()
    {
        static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        return re;
    }
    static sqlite3_stmt *statementOf(const QSqlQuery &q)
    {
        const QVariant h = q.result()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return nullptr;
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    // A declared type as SQLite reads one: names, then at most two numbers in brackets.
    static const QRegularExpression &typeName()
    {
        // NUMBER(10, 2) and DOUBLE PRECISION match; VARCHAR2(30 CHAR) does not, so a select with
        // such a column is not kept.
        static const QRegularExpression re(
            QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*(\\(\\s*[-+]?\\d+\\s*(,\\s*[-+]?\\d+\\s*)?\\))?$"));
        return re;
    }
    static void exec(QSqlDatabase &conn, const QString &sql, const QVariantList &values)
    {
        // The query is local, so its statement is finished on return and does not stay open on the
        // connection.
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
    // The server's own message is preferred; the fuller Qt text serves when the server gave none.
    return db.isEmpty() ? e.text().trimmed() : db;
}

const SqlDialect &SqlDialect::For(const QSqlDatabase &conn)
{
    static const OracleDialect oracle;
    static const EmulationDialect emulation;
    // Matches by prefix, so a driver whose name merely begins with QSQLITE is treated as the
    // emulation too. Any other name, even an empty one, gets the pass-through dialect. The
    // returned reference stays valid until the program ends.
    if (conn.driverName().startsWith(QLatin1String("QSQLITE"))) return emulation;
    return oracle;
}
