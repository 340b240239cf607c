/*
 * Runs SQL written for Oracle over Qt's SQL connections and gives the rows back as a scrollable
 * data set. A TQuery finds its TDatabase by alias in a shared registry, and the database opens its
 * connection on first use. The dialect turns the query's text into one or more statements, which
 * run() binds, executes and, for a block, guards with a savepoint. Rows are then fetched one at a
 * time into m_rows as navigation asks for them, and each TField reads the current row from there.
 * Closing a database first closes the queries attached to it.
 */
#include "Database.h"

#include "Dialect.h"
#include "HostHandle.h"
#include "OracleTranslator.h"
#include "platform/core/FormatSettings.h"

#include <QHash>
#include <QLoggingCategory>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcSql, "velmora.sql", QtWarningMsg)

namespace {

// Maps lower-case alias to database without owning it: SetDatabaseName() enters a database and the
// destructor takes it out, so no entry outlives its object. Look-ups must lower the alias too, as
// FindByAlias() does.
QHash<QString, TDatabase *> &aliases()
{
    static QHash<QString, TDatabase *> map;
    return map;
}

TDatabase::ConnectionInitializer &initializer()
{
    static TDatabase::ConnectionInitializer init;
    return init;
}

// The SQLite emulation keeps dates as ISO text ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss").
const QRegularExpression &isoDate()
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2}(\\.\\d+)?)?$"));
    return re;
}

QDateTime parseIso(const QString &s)
{
    if (s.size() <= 10) return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    // The first 19 characters are exactly "yyyy-MM-dd HH:mm:ss", so a fraction is dropped:
    // "2024-03-05 10:20:30.125" is read as 10:20:30.
    return QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TFieldType typeFromValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return TFieldType::Integer;
    case QMetaType::Double: return TFieldType::Float;
    case QMetaType::QByteArray: return TFieldType::Blob;
    case QMetaType::QDate: return TFieldType::Date;
    case QMetaType::QDateTime: return TFieldType::DateTime;
    // Text shaped like an ISO date counts as a date-time even when it has no time part, so
    // "2024-03-05" gives DateTime and not Date. Text of another shape stays String.
    case QMetaType::QString: return isoDate().match(v.toString()).hasMatch() ? TFieldType::DateTime : TFieldType::String;
    default: return TFieldType::Unknown;
    }
}

// Runs the statements of a block as one unit: a failing statement undoes the ones before it.
class BlockSavepoint {
public:
    BlockSavepoint(const QSqlDatabase &conn, bool active) : m_conn(conn), m_active(active)
    {
        if (m_active) run("SAVEPOINT velmora_block");
    }
    ~BlockSavepoint()
    {
        if (!m_active) return;
        try {
            // ROLLBACK TO undoes the work but leaves the savepoint itself in place, so a RELEASE
            // has to follow. Errors are caught because this destructor may be running while
            // another exception unwinds, and a second one leaving it would end the program.
            run("ROLLBACK TO velmora_block");
            run("RELEASE velmora_block");
        } catch (const EDatabaseError &) {
            // the statement's own error is the one reported
        }
    }
    void Commit()
    {
        if (!m_active) return;
        // Cleared before the RELEASE runs, so the destructor does nothing afterwards, even if the
        // RELEASE raises.
        m_active = false;
        run("RELEASE velmora_block");
    }

private:
    void run(const char *sql)
    {
        QSqlQuery q(m_conn);
        if (!q.exec(QString::fromLatin1(sql))) throw EDatabaseError(SqlErrorText(q.lastError()));
    }
    QSqlDatabase m_conn;
    bool m_active;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Parameters

TParam *TParams::FindParam(const QString &name)
{
    for (TParam &p : m_items)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name)) return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::AssignValues(const TParams &source)
{
    for (const TParam &s : source.m_items)
        if (TParam *p = FindParam(s.Name())) p->Assign(s);
}

void TParams::Rebuild(const QStringList &names)
{
    // The new list is built aside because FindParam() still has to search the old one. A parameter
    // whose name survives a change of SQL thereby keeps its value; one whose name is gone is
    // dropped with the swap.
    std::vector<TParam> fresh;
    for (const QString &n : names) {
        TParam p(n);
        if (TParam *old = FindParam(n)) p.Assign(*old);
        fresh.push_back(p);
    }
    m_items.swap(fresh);
}

// ---------------------------------------------------------------------------------------------
// Fields

QVariant TField::Value() const
{
    // A closed query, or one standing past its last row, gives null instead of an error. The As...
    // readers turn that into empty text, 0 or an invalid date-time.
    if (!m_query->m_active || m_query->Eof()) return QVariant();
    return m_query->RowValue(m_query->m_recNo, m_index);
}

bool TField::IsNull() const { return Value().isNull(); }

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull()) return QString();
    switch (m_type) {
    case TFieldType::Date:
    case TFieldType::DateTime: {
        const QDateTime dt = AsDateTime();
        return dt.isValid() ? FormatSettings::DateTimeToStr(dt) : v.toString();
    }
    case TFieldType::Float:
        return v.typeId() == QMetaType::QString ? v.toString() : FormatSettings::FloatToStr(v.toDouble());
    case TFieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        if (v.typeId() == QMetaType::Double) return FormatSettings::FloatToStr(v.toDouble());
        return v.toString();
    }
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    bool ok = false;
    // Fractions are cut towards zero: 7.9 gives 7 and -7.9 gives -7. Text takes the same path when
    // it is no whole number: "12.7" fails toLongLong(), is read as a double with '.' as its
    // separator, and gives 12.
    if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
    const qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return qint64(d);
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    // A number is taken as days since 30/12/1899, so 1.25 is 31/12/1899 06:00. Text is tried as
    // ISO first and then in the short date format; text that fits neither raises, while null gives
    // an invalid date-time.
    if (v.typeId() == QMetaType::Double) return FormatSettings::DoubleToDateTime(v.toDouble());
    const QString s = v.toString().trimmed();
    if (isoDate().match(s).hasMatch()) return parseIso(s);
    const QDate d = FormatSettings::StrToDate(s);
    if (!d.isValid()) throw EDatabaseError(QStringLiteral("'%1' is not a valid date").arg(s));
    return QDateTime(d, QTime(0, 0));
}

QByteArray TField::AsBytes() const { return Value().toByteArray(); }

// ---------------------------------------------------------------------------------------------
// Database

TDatabase::TDatabase(QObject *owner) : QObject(owner) {}

TDatabase::~TDatabase()
{
    Close();
    for (auto it = aliases().begin(); it != aliases().end();)
        it = it.value() == this ? aliases().erase(it) : std::next(it);
}

void TDatabase::SetDatabaseName(const QString &alias)
{
    // The old entry is removed only while it still points here: another database may have
    // registered the same alias since, and its entry must stay. The insert below likewise replaces
    // whichever database held the new alias.
    if (aliases().value(m_alias.toLower()) == this) aliases().remove(m_alias.toLower());
    m_alias = alias;
    aliases().insert(alias.toLower(), this);
}

TDatabase *TDatabase::FindByAlias(const QString &alias) { return aliases().value(alias.toLower(), nullptr); }

void TDatabase::SetConnectionInitializer(ConnectionInitializer init) { initializer() = std::move(init); }

void TDatabase::SetParams(const QStringList &lines)
{
    // Open() reads the parameters once, when it connects, so a change made later would not reach
    // the live connection.
    if (m_connected) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    m_params = lines;
}

void TDatabase::SetParamsText(const QString &crlfText)
{
    QStringList lines = crlfText.split(QRegularExpression(QStringLiteral("\r?\n")));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    SetParams(lines);
}

QString TDatabase::ParamValue(const QString &name, bool *found) const
{
    for (const QString &line : m_params) {
        // Splits at the first '=', so a value may itself contain one: "SERVER NAME=a=b" gives
        // "a=b". A line without '=' is a name with an empty value, which `found` tells apart from
        // a missing name. With repeated names the first line wins.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            if (found) *found = true;
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    if (found) *found = false;
    return QString();
}

void TDatabase::SetHandle(VelmoraHostHandle *handle)
{
    // The present connection is given up before the handle is checked, so a rejected handle leaves
    // the database closed, and a null handle is a way to close it.
    Close();
    if (!handle) return;
    if (handle->magic != VELMORA_HOST_HANDLE_MAGIC || !handle->connectionName)
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    if (m_session.compare(QString::fromUtf8(handle->sessionName ? handle->sessionName : ""), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Database handle owned by a different session"));
    const QString name = QString::fromUtf8(handle->connectionName);
    if (!QSqlDatabase::contains(name) || !QSqlDatabase::database(name, false).isOpen())
        throw EDatabaseError(QStringLiteral("Invalid database handle: the connection is not open"));
    m_handle = handle;
    m_connectionName = name;
    // The connection is borrowed: Close() will forget its name but neither close it nor remove it
    // from Qt's list.
    m_ownsConnection = false;
    m_connected = true;
}

void TDatabase::Open()
{
    if (m_connected) return;
    // The parameter list names the server; which Qt driver reaches it is the driver name's
    // mapping: "ORACLE" is Oracle through QOCI, a Qt driver name is used as it stands.
    const QString qtDriver = m_driver.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("QOCI") : m_driver;
    // Built from this object's address, so two live databases never share a connection name.
    const QString name = QStringLiteral("velmora-%1").arg(quintptr(this), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver, name);
        if (!db.isValid()) {
            // Qt wants no QSqlDatabase copy left when a connection is removed, so the local one is
            // emptied first, here and after a failed open. The enclosing braces end its life
            // before the rest of the method for the same reason.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw EDatabaseError(QStringLiteral("Database driver %1 is not available").arg(qtDriver));
        }
        db.setDatabaseName(ParamValue(QStringLiteral("SERVER NAME")));
        db.setUserName(ParamValue(QStringLiteral("USER NAME")));
        db.setPassword(ParamValue(QStringLiteral("PASSWORD")));
        if (!db.open()) {
            const QString why = SqlErrorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw EDatabaseError(why);
        }
        if (initializer() && SqlDialect::For(db).Translates()) initializer()(db, db.userName());
    }
    m_connectionName = name;
    m_ownsConnection = true;
    // Set before AfterConnect is called, so a handler that runs queries gets this connection from
    // Connection() instead of entering Open() again.
    m_connected = true;
    if (AfterConnect) {
        try {
            AfterConnect(this);
        } catch (...) {
            Close();    // the connection attempt fails with the after-connect error
            throw;
        }
    }
}

void TDatabase::Close()
{
    // Queries go first because their cursors use the connection, which Qt requires to be free of
    // active queries when it is removed. This also holds for a borrowed connection, whose owner
    // may close it later.
    CloseDataSets();
    if (m_ownsConnection && !m_connectionName.isEmpty()) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_connectionName.clear();
    m_ownsConnection = false;
    m_handle = nullptr;
    m_connected = false;
}

void TDatabase::CloseDataSets()
{
    const auto queries = m_queries;   // Close() detaches
    for (TQuery *q : queries) q->Close();
}

QSqlDatabase TDatabase::Connection()
{
    if (!m_connected) Open();
    return QSqlDatabase::database(m_connectionName, false);
}

bool TDatabase::TranslatesDialect() const
{
    return m_connected && SqlDialect::For(QSqlDatabase::database(m_connectionName, false)).Translates();
}

void TDatabase::attach(TQuery *q)
{
    if (std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end()) m_queries.push_back(q);
}

void TDatabase::detach(TQuery *q) { m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end()); }

// ---------------------------------------------------------------------------------------------
// Query

struct TQuery::Cursor {
    QSqlQuery query;
    int columns = 0;   // asked once: the driver builds a whole record to tell it
};

TQuery::TQuery(QObject *owner) : QObject(owner), m_alias(QStringLiteral("Data_Base")) {}

TQuery::~TQuery() { Close(); }

void TQuery::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
    m_params.Rebuild(OracleTranslator::ParamNames(Text()));
}

void TQuery::SetSQLText(const QString &text) { SetSQL(text.split(QRegularExpression(QStringLiteral("\r?\n")))); }

void TQuery::AddSQL(const QString &line)
{
    QStringList lines = m_sql;
    lines << line;
    // Going through SetSQL() closes the query and works out the parameters again for each added
    // line. Values already set survive, since Rebuild() carries them over by name.
    SetSQL(lines);
}

namespace {
// The query's progress call installed on its connection for one call into the server.
class ProgressWatch {
public:
    // An empty `poll` leaves m_dialect null and both ends do nothing. Otherwise the dialect is
    // given the address of the function, not a copy, so the function must outlive this object; the
    // callers pass the query's own m_progress.
    ProgressWatch(const QSqlDatabase &conn, const std::function<bool()> &poll)
        : m_conn(conn), m_dialect(poll ? &SqlDialect::For(conn) : nullptr)
    {
        if (m_dialect) m_dialect->WatchProgress(m_conn, &poll);
    }
    ~ProgressWatch()
    {
        if (m_dialect) m_dialect->WatchProgress(m_conn, nullptr);
    }
    ProgressWatch(const ProgressWatch &) = delete;
    ProgressWatch &operator=(const ProgressWatch &) = delete;

private:
    QSqlDatabase m_conn;
    const SqlDialect *m_dialect;
};
}

TDatabase *TQuery::database() const
{
    // Looked up at each run and not stored at construction, so a query may be created before its
    // database is registered and follows the alias if that later names another one.
    TDatabase *db = TDatabase::FindByAlias(m_alias);
    if (!db) throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(m_alias));
    return db;
}

QString TQuery::describe() const { return m_sensitive ? QString() : Text(); }

void TQuery::Open() { run(true); }
void TQuery::ExecSQL() { run(false); }

// Closes any earlier result, executes every statement, and for Open() builds the cursor and
// fields. The first row is fetched before returning, so Eof() is meaningful straight away. An
// error on the way leaves the query closed.
void TQuery::run(bool wantRows)
{
    Close();
    TDatabase *db = database();
    QSqlDatabase conn = db->Connection();
    const SqlDialect &dialect = SqlDialect::For(conn);
    const std::vector<TranslatedStatement> statements =
        dialect.Statements(m_run ? m_run->StatementFor(*this, conn) : Text());
    if (wantRows && statements.size() != 1)
        throw EDatabaseError(QStringLiteral("A block returns no rows"));

    BlockSavepoint unit(conn, dialect.NeedsBlockUnit(statements.front()));   // outlives the cursor
    auto cursor = std::make_unique<Cursor>();
    m_rowsAffected = 0;
    for (const TranslatedStatement &st : statements) {
        QVariantList values;
        // Values are gathered in the order of the statement's own bind list, since Bind() below
        // works by position. A block's statements can each use a different selection of the
        // query's parameters.
        for (const QString &name : st.binds) {
            TParam *p = m_params.FindParam(name);
            if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
            values << dialect.Value(*p);
        }
        if (!m_sensitive) qCDebug(lcSql).noquote() << st.sql;
        cursor->query = QSqlQuery(conn);
        cursor->query.setForwardOnly(true);
        if (!cursor->query.prepare(st.sql))
            throw EDatabaseError(SqlErrorText(cursor->query.lastError()));
        for (int i = 0; i < values.size(); ++i) dialect.Bind(cursor->query, i, st.binds[i], values.at(i));
        ProgressWatch watch(conn, m_progress);
        if (!cursor->query.exec())
            throw EDatabaseError(SqlErrorText(cursor->query.lastError()));
        // Qt reports -1 when the count is unknown, so only positive counts are added. A block that
        // updates 3 rows and then inserts 1 ends with 4.
        if (cursor->query.numRowsAffected() > 0) m_rowsAffected += cursor->query.numRowsAffected();
        // Finished at once, so no statement of the block is still active when the next one runs or
        // the savepoint is released.
        if (st.inBlock) cursor->query.finish();
    }
    unit.Commit();

    if (!wantRows) {
        cursor->query.finish();
        return;
    }
    if (!cursor->query.isSelect())
        throw EDatabaseError(QStringLiteral("Query returned no result set"));

    // Column types: the declared type where the server tells it, else the values decide.
    const QSqlRecord rec = cursor->query.record();
    const std::vector<TFieldType> declared = dialect.DeclaredTypes(cursor->query);
    cursor->columns = rec.count();
    m_cursor = std::move(cursor);
    m_active = true;
    m_allFetched = false;   // rows and position were reset by Close() above
    // Attached before the first fetch: fetchOne() needs m_db to watch progress, and if it raises,
    // Close() uses m_db to detach again.
    db->attach(this);
    m_db = db;
    try {
        fetchOne();
    } catch (...) {
        Close();   // a first row that fails leaves no half-open query
        throw;
    }
    m_fields.clear();
    for (int i = 0; i < rec.count(); ++i) {
        TFieldType type = declared[size_t(i)];
        // The type is sought in the declaration, then in the record's field, then in the fetched
        // row, and falls back to String. An undeclared column is therefore typed by the first row;
        // later rows do not change it.
        if (type == TFieldType::Unknown) type = typeFromValue(rec.value(i));
        if (type == TFieldType::Unknown) {
            for (const auto &row : m_rows)
                if (!row[i].isNull()) type = typeFromValue(row[i]);
            if (type == TFieldType::Unknown) type = TFieldType::String;
        }
        m_fields.emplace_back(new TField(this, i, rec.fieldName(i), type));
    }
    emit AfterOpen();
}

// Adds the next row to m_rows and returns true, or returns false at the end. The flag is set
// before a row error is raised, so a later call returns false instead of asking the failed cursor
// again.
bool TQuery::fetchOne()
{
    if (m_allFetched || !m_cursor) return false;
    QSqlQuery &q = m_cursor->query;
    bool fetched;
    if (m_progress && m_db) {
        ProgressWatch watch(m_db->Connection(), m_progress);
        fetched = q.next();
    } else {
        fetched = q.next();
    }
    if (!fetched) {
        // A failing row ends the result: the rows before it stay, nothing more is fetched.
        const QSqlError error = q.lastError();
        m_allFetched = true;
        q.finish();
        if (error.isValid()) throw EDatabaseError(SqlErrorText(error));
        return false;
    }
    const int n = m_cursor->columns;
    QVector<QVariant> row(n);
    for (int i = 0; i < n; ++i) row[i] = q.value(i);
    m_rows.push_back(std::move(row));
    return true;
}

void TQuery::Close()
{
    if (!m_active && !m_cursor) return;
    // Sent while rows, fields and position are still in place, so a handler can read the current
    // record one last time. A query that is already closed returned above and sends nothing.
    if (m_active) emit BeforeClose();
    m_cursor.reset();
    m_rows.clear();
    m_firstHeld = 0;
    m_fields.clear();
    m_active = false;
    m_allFetched = true;
    m_recNo = 0;
    if (m_db) m_db->detach(this);
    m_db.clear();
}

int TQuery::FetchAtLeast(int n)
{
    while (FetchedCount() < n && fetchOne()) {}
    return FetchedCount();
}

void TQuery::checkHeld(int row) const
{
    // Row numbers count from the start of the result, and m_firstHeld is the number of the oldest
    // row still in memory. Anything below it has been discarded by Next() and cannot be read
    // again.
    if (row < m_firstHeld) throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

bool TQuery::Eof() const { return !m_active || m_recNo >= FetchedCount(); }

bool TQuery::IsEmpty() { return !m_active || FetchAtLeast(1) == 0; }

void TQuery::First()
{
    checkHeld(0);
    m_recNo = 0;
    emit AfterScroll();
}

void TQuery::Next()
{
    if (Eof()) return;
    ++m_recNo;
    FetchAtLeast(m_recNo + 1);
    if (m_uniDirectional) {
        // Everything before the current row is dropped. Moving from row 0 to 1 with two rows
        // fetched gives min(1, 2) - 0 = 1, so row 0 goes and m_firstHeld becomes 1. Past the end
        // m_recNo equals the fetched count, and the last row is dropped too.
        const int behind = std::min(m_recNo, FetchedCount()) - m_firstHeld;
        m_rows.erase(m_rows.begin(), m_rows.begin() + behind);
        m_firstHeld += behind;
    }
    emit AfterScroll();
}

void TQuery::Prior()
{
    if (m_recNo > 0) checkHeld(m_recNo - 1);
    if (m_recNo > 0) --m_recNo;
    emit AfterScroll();
}

void TQuery::Last()
{
    // Counting fetches the whole remaining result into memory, even for a unidirectional query,
    // which drops the passed rows at its next Next(). An empty result leaves the position at 0,
    // where Eof() is true.
    const int n = RecordCount();
    m_recNo = n > 0 ? n - 1 : 0;
    emit AfterScroll();
}

// Reaching row 3 takes four fetched rows; if the result has three, it returns false and the
// position stays where it was, though the rows fetched on the way are kept.
bool TQuery::MoveTo(int row)
{
    // The highest row asks past any end without the count overflowing.
    if (row < 0 || FetchAtLeast(row < std::numeric_limits<int>::max() ? row + 1 : row) <= row) return false;
    checkHeld(row);
    m_recNo = row;
    emit AfterScroll();
    return true;
}

int TQuery::RecordCount()
{
    // The number is known only once the last row has arrived, so this can be slow on a large
    // result. The current position does not move.
    while (fetchOne()) {}
    return FetchedCount();
}

TField *TQuery::FindField(const QString &name)
{
    for (auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TField &TQuery::FieldByName(const QString &name)
{
    if (TField *f = FindField(name)) return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QVariant TQuery::RowValue(int row, int column)
{
    if (row < 0 || FetchAtLeast(row + 1) <= row) return QVariant();
    checkHeld(row);
    // Turns the row number into an index in m_rows: with m_firstHeld at 5, row 7 is element 2. A
    // row or column outside the result gives null, but a discarded row has already raised above.
    const auto &r = m_rows[size_t(row - m_firstHeld)];
    return column >= 0 && column < r.size() ? r[column] : QVariant();
}
