#pragma once
// The module's database layer over Qt SQL: a database component that carries an alias and
// either adopts the host's connection or connects by itself, and queries with named
// parameters. Statements are written in Oracle dialect; on the emulated ERP database they are
// translated, on Oracle they pass unchanged (the layer's private Dialect.h).
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
class TQuery;
struct VelmoraHostHandle;

enum class TFieldType { Unknown, String, Integer, Float, Date, DateTime, Blob };

// One named parameter. A name used several times in a statement is one parameter.
class TParam {
public:
    explicit TParam(const QString &name = {}) : m_name(name) {}
    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    const QVariant &Value() const { return m_value; }
    bool IsNull() const { return m_value.isNull(); }

    void SetAsString(const QString &v) { set(TFieldType::String, v); }
    void SetAsInteger(qint64 v) { set(TFieldType::Integer, v); }
    void SetAsFloat(double v) { set(TFieldType::Float, v); }
    void SetAsDate(const QDate &v) { set(TFieldType::Date, v); }
    void SetAsDateTime(const QDateTime &v) { set(TFieldType::DateTime, v); }
    void SetAsBlob(const QByteArray &v) { set(TFieldType::Blob, v); }
    void Clear() { m_value = QVariant(); }
    void Assign(const TParam &other) { m_type = other.m_type; m_value = other.m_value; }

private:
    void set(TFieldType t, const QVariant &v) { m_type = t; m_value = v; }
    QString m_name;
    TFieldType m_type = TFieldType::Unknown;
    QVariant m_value;
};

class TParams {
public:
    int Count() const { return int(m_items.size()); }
    TParam &Items(int i) { return m_items.at(size_t(i)); }
    const TParam &Items(int i) const { return m_items.at(size_t(i)); }
    // Case-insensitive; ParamByName raises EDatabaseError "Parameter 'x' not found".
    TParam *FindParam(const QString &name);
    TParam &ParamByName(const QString &name);
    // Copies the values of the parameters of the same name (other names are left alone).
    void AssignValues(const TParams &source);
    // Rebuilds the list from the names of a new statement, keeping the values of kept names.
    void Rebuild(const QStringList &names);

private:
    std::vector<TParam> m_items;
};

// A column of the current row of an open query.
class TField {
public:
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    QVariant Value() const;
    bool IsNull() const;
    // Text as the user sees it: dates in the module's short date format, numbers with the
    // locale's decimal separator, null as empty text.
    QString AsString() const;
    QString DisplayText() const { return AsString(); }
    qint64 AsInteger() const;          // null gives 0; raises on text that is not a number
    double AsFloat() const;            // null gives 0
    QDateTime AsDateTime() const;      // null gives an invalid value
    QByteArray AsBytes() const;

private:
    friend class TQuery;
    TField(TQuery *q, int index, QString name, TFieldType type)
        : m_query(q), m_index(index), m_name(std::move(name)), m_type(type) {}
    TQuery *m_query;
    int m_index;
    QString m_name;
    TFieldType m_type;
};

// The database component. One per alias; queries find it through the alias registry.
class TDatabase : public QObject {
    Q_OBJECT
public:
    explicit TDatabase(QObject *owner = nullptr);
    ~TDatabase() override;

    QString DatabaseName() const { return m_alias; }
    void SetDatabaseName(const QString &alias);    // registers the alias (case-insensitive)
    QString DriverName() const { return m_driver; }
    void SetDriverName(const QString &d) { m_driver = d; }
    QString SessionName() const { return m_session; }
    void SetSessionName(const QString &s) { m_session = s; }
    bool LoginPrompt() const { return false; }

    // Parameter list "NAME=value" lines. Refused while connected (as the platform does).
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &lines);
    void SetParamsText(const QString &crlfText);
    // Case-insensitive lookup; the value is the text after the first "=".
    QString ParamValue(const QString &name, bool *found = nullptr) const;

    bool Connected() const { return m_connected; }
    void Open();             // connect by itself from the parameter list, then AfterConnect
    void Close();            // closes the queries on it; a borrowed connection is only forgotten
    // Adopts the host's open connection (borrowed; the after-connect steps do not run).
    // A handle of another session is refused with "Database handle owned by a different session".
    void SetHandle(VelmoraHostHandle *handle);
    VelmoraHostHandle *Handle() const { return m_handle; }
    bool IsBorrowed() const { return m_handle != nullptr; }
    void CloseDataSets();

    QSqlDatabase Connection();   // opens on demand; raises when it cannot
    bool TranslatesDialect() const;
    std::function<void(TDatabase *)> AfterConnect;   // Database1AfterConnect

    // Finds the database carrying an alias, without regard to case; nullptr when none does.
    static TDatabase *FindByAlias(const QString &alias);

    // How a self-made connection reaches the server: the driver name and the parameter list
    // become a QSqlDatabase. Tests and the host stand-in install the initialiser that
    // prepares a connection of the emulated database (functions, session tables).
    using ConnectionInitializer = std::function<void(QSqlDatabase &db, const QString &userName)>;
    static void SetConnectionInitializer(ConnectionInitializer init);

private:
    friend class TQuery;
    void attach(TQuery *q);
    void detach(TQuery *q);

    QString m_alias;
    QString m_driver = QStringLiteral("ORACLE");
    QString m_session = QStringLiteral("Default");
    QStringList m_params;
    bool m_connected = false;
    VelmoraHostHandle *m_handle = nullptr;
    QString m_connectionName;      // Qt SQL connection in use (borrowed or own)
    bool m_ownsConnection = false;
    std::vector<TQuery *> m_queries;
};

// What a query asks of the run it belongs to (TRunScope): the statement to run in place of its
// own text, on the connection it runs on. A query in no run runs its own text.
class TQueryRun {
public:
    virtual QString StatementFor(TQuery &member, QSqlDatabase &conn) = 0;

protected:
    ~TQueryRun() = default;
};

// A query on an alias: SQL lines, named parameters, a forward cursor whose rows are kept as
// they are fetched, so a grid can read them lazily and move back freely.
class TQuery : public QObject {
    Q_OBJECT
public:
    explicit TQuery(QObject *owner = nullptr);
    ~TQuery() override;

    QString DatabaseName() const { return m_alias; }
    void SetDatabaseName(const QString &alias) { m_alias = alias; }

    // The statement as lines; Text() joins them with CR LF as the platform does.
    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);
    void SetSQLText(const QString &text);
    void ClearSQL() { SetSQL({}); }
    void AddSQL(const QString &line);
    QString Text() const { return m_sql.join(QStringLiteral("\r\n")); }

    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    // The run whose shared select the statement reads; nullptr when it belongs to none.
    void SetRun(TQueryRun *run) { m_run = run; }
    TQueryRun *Run() const { return m_run; }

    // Hides the statement text from error messages (it carries a secret).
    void SetSensitive(bool on) { m_sensitive = on; }

    // A long result read once, forward: only the current row is held, whatever the number of
    // rows (RecordCount still reads and holds the rest). Going back to a row left behind
    // raises. Set before Open.
    void SetUniDirectional(bool on) { m_uniDirectional = on; }
    bool UniDirectional() const { return m_uniDirectional; }

    // Called now and then while the server works on this query (opening it, fetching a row),
    // so that a window stays alive through a long sort; true stops the statement, which then
    // raises as interrupted. It must not use the database. Not every server calls it.
    void SetProgress(std::function<bool()> poll) { m_progress = std::move(poll); }

    void Open();
    void ExecSQL();
    void Close();
    bool Active() const { return m_active; }
    qint64 RowsAffected() const { return m_rowsAffected; }

    // Navigation over the fetched rows.
    bool Eof() const;
    bool Bof() const { return m_recNo == 0; }
    bool IsEmpty();
    void First();
    void Next();
    void Prior();
    void Last();
    int RecNo() const { return m_recNo; }          // 0-based current row
    bool MoveTo(int row);                          // fetches up to row; false past the end
    int RecordCount();                             // fetches everything
    // Fetches until at least n rows are held or the result ends; returns the rows held.
    int FetchAtLeast(int n);
    int FetchedCount() const { return m_firstHeld + int(m_rows.size()); }
    int HeldCount() const { return int(m_rows.size()); }   // rows kept in memory
    bool AllFetched() const { return m_allFetched; }

    int FieldCount() const { return int(m_fields.size()); }
    TField &Fields(int i) { return *m_fields.at(size_t(i)); }
    TField *FindField(const QString &name);        // case-insensitive
    TField &FieldByName(const QString &name);      // raises "Field 'x' not found"
    QVariant RowValue(int row, int column);        // raw value of a fetched row

signals:
    void AfterOpen();
    void BeforeClose();
    void AfterScroll();

private:
    friend class TField;
    friend class TDatabase;
    TDatabase *database() const;
    void run(bool wantRows);
    bool fetchOne();
    void checkHeld(int row) const;
    QString describe() const;

    QString m_alias;
    QStringList m_sql;
    TParams m_params;
    bool m_sensitive = false;
    TQueryRun *m_run = nullptr;
    bool m_active = false;
    qint64 m_rowsAffected = -1;
    QPointer<TDatabase> m_db;

    struct Cursor;
    std::unique_ptr<Cursor> m_cursor;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<QVector<QVariant>> m_rows;
    int m_firstHeld = 0;           // result row of m_rows.front()
    bool m_uniDirectional = false;
    std::function<bool()> m_progress;
    bool m_allFetched = true;
    int m_recNo = 0;
};
