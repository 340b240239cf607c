#pragma once
// How the database layer speaks to one kind of server, private to the layer. The module writes
// Oracle dialect: Oracle takes it as written; the emulated ERP database is told it in its own
// terms (translated text, positional values, dates as text, declared column types).
#include "Database.h"
#include "OracleTranslator.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <vector>

class QSqlError;

// The statement trace: every statement as it reaches the server, and what a run decided.
Q_DECLARE_LOGGING_CATEGORY(lcSql)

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
    // Whether a run's shared select may be computed once and kept for the run (TRunScope); where
    // it may not, the server plans each statement as written.
    virtual bool KeepsResults() const = 0;
    // How a select's rows are kept so that a statement reading the table meets exactly what it
    // meets reading the select: every column's value, type, affinity, collation and name. Told
    // by the prepared select itself; where it cannot tell, `declined` says why.
    struct KeptShape {
        QStringList columns;   // the table's column definitions
        QString declined;
    };
    virtual KeptShape ShapeToKeep(QSqlDatabase &conn, const TranslatedStatement &select) const = 0;
    // Computes the select into a new session table of that shape, all or nothing; raises when
    // a table of that name exists.
    virtual void Keep(QSqlDatabase &conn, const QString &table, const KeptShape &shape,
                      const TranslatedStatement &select, const QVariantList &values) const = 0;
    virtual bool Exists(QSqlDatabase &conn, const QString &table) const = 0;
    virtual QStringList SessionTables(QSqlDatabase &conn) const = 0;
    // Drop refuses while another statement on the connection is reading; Clear does not.
    virtual void Drop(QSqlDatabase &conn, const QString &table) const = 0;
    virtual void Clear(QSqlDatabase &conn, const QString &table) const = 0;
    // The column types of an executed query as the server declares them; Unknown where the
    // values must decide.
    virtual std::vector<TFieldType> DeclaredTypes(const QSqlQuery &q) const = 0;
    // While set, `poll` is called now and then as the server works on a statement of the
    // connection; true stops the statement, which fails as interrupted. Null clears it. A
    // server that cannot call back never calls it.
    virtual void WatchProgress(const QSqlDatabase &conn, const std::function<bool()> *poll) const = 0;
};
