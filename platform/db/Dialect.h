#pragma once
// How the database layer speaks to one kind of server, private to the layer. The module writes
// Oracle dialect: Oracle takes it as written; the emulated ERP database is told it in its own
// terms (translated text, positional values, dates as text, declared column types).
#include "Database.h"
#include "OracleTranslator.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <vector>

class QSqlError;

// The server's own words for an error, else Qt's.
QString SqlErrorText(const QSqlError &e);

class SqlDialect {
public:
    virtual ~SqlDialect() = default;
    // The dialect of an open connection.
    static const SqlDialect &For(const QSqlDatabase &conn);

    // Whether statements are translated (and a connection of its own needs the emulation's set-up).
    virtual bool Translates() const = 0;
    // The statements to run for a text as written.
    virtual std::vector<TranslatedStatement> Statements(const QString &text) const = 0;
    // Whether the statements of a block must be made one unit here.
    virtual bool NeedsBlockUnit(const TranslatedStatement &first) const = 0;
    virtual QVariant Value(const TParam &p) const = 0;
    virtual void Bind(QSqlQuery &q, int position, const QString &name, const QVariant &value) const = 0;
    // Whether a run's shared select is computed once and kept for the run (TRunScope); where it
    // is not, the server plans each statement as written.
    virtual bool KeepsResults() const = 0;
    // Computes the select into a new session table, its columns declared as the select declares
    // them, so the statements that read it compare and type its values as they would the select.
    virtual void Keep(QSqlDatabase &conn, const QString &table, const TranslatedStatement &select,
                      const QVariantList &values) const = 0;
    virtual void Drop(QSqlDatabase &conn, const QString &table) const = 0;
    // The column types of an executed query as the server declares them; Unknown where the
    // values must decide.
    virtual std::vector<TFieldType> DeclaredTypes(const QSqlQuery &q) const = 0;
    // While set, `poll` is called now and then as the server works on a statement of the
    // connection; true stops the statement, which fails as interrupted. Null clears it. A
    // server that cannot call back never calls it.
    virtual void WatchProgress(const QSqlDatabase &conn, const std::function<bool()> *poll) const = 0;
};
