/*
 * Rewrites a translated statement so that its shared sub-queries read session tables instead of
 * being computed again. Substitute compares the connection's current state with the state recorded
 * at the end of its last call, discards its entries if they differ, then looks up or fills a table
 * for each sub-query and splices the table's name into the SQL while taking out the values the
 * table already reflects. Tables that go out of use pass through a list of pending drops, because
 * a cursor may still be reading them. If a result cannot be kept, the sub-query stays as written,
 * so the statement still works.
 */
#include "SharedResults.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <utility>

namespace {

sqlite3 *handleOf(const QSqlDatabase &conn)
{
    // The driver hands over its handle as a QVariant holding a pointer, so the type name is
    // checked before the cast. Null means another driver or none, and Substitute then leaves the
    // statement alone.
    const QVariant h = conn.driver() ? conn.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

qint64 pragma(QSqlDatabase &conn, const char *name)
{
    QSqlQuery q(conn);
    return q.exec(QStringLiteral("PRAGMA main.%1").arg(QLatin1String(name))) && q.next() ? q.value(0).toLongLong() : -1;
}

// The values bound to a sub-query as part of its key: type and value, so 1 and '1' differ.
QString keyOf(const QString &subquery, const QVariantList &values)
{
    // Integer 1 adds "2:1" and text '1' adds "10:1", the first number being Qt's type id. Nulls
    // carry no type, so nulls of different types share a key.
    QString key = subquery;
    for (const QVariant &v : values) {
        key += QLatin1Char('\x1f');
        if (v.isNull()) {
            key += QLatin1String("null");
            continue;
        }
        key += QString::number(v.typeId()) + QLatin1Char(':');
        // Bytes go in as hex, since a text conversion could make different blobs look alike.
        key += v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString();
    }
    return key;
}

QString quotedName(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

} // namespace

SharedResults::Version SharedResults::current(QSqlDatabase &conn) const
{
    Version v;
    v.handle = handleOf(conn);
    if (!v.handle) return v;
    // The three numbers cover different writers: rows changed through this connection, commits by
    // other connections, and changes to the schema.
    v.changes = sqlite3_total_changes64(v.handle);
    v.dataVersion = pragma(conn, "data_version");
    v.schemaVersion = pragma(conn, "schema_version");
    return v;
}

bool SharedResults::Substitute(QSqlDatabase &conn, TranslatedStatement &statement, QVariantList &values)
{
    const std::vector<OracleTranslator::SharedSubquery> shared = OracleTranslator::SharedSubqueries(statement);
    // Placeholders are positional, so a list of values of another length could not be cut up by
    // sub-query.
    if (shared.empty() || values.size() != statement.binds.size()) return false;
    const Version now = current(conn);
    if (!now.handle) return false;
    if (!(now == m_version)) {
        // Something was written, or this is another connection: no entry may serve again.
        for (const Entry &e : m_entries) m_pendingDrops << e.table;
        m_entries.clear();
    }
    dropPending(conn);

    QString sql;
    QVariantList outValues;
    QStringList outBinds;
    // Everything before `at` in the text and before `bindAt` in the values has been handled. With
    // values a, b, c and a sub-query that owns b, a is copied, b is left out and c is added after
    // the loop.
    int at = 0, bindAt = 0;
    bool replaced = false;
    for (const OracleTranslator::SharedSubquery &s : shared) {
        const QString text = statement.sql.mid(s.begin, s.end - s.begin);
        const QVariantList own = values.mid(s.firstBind, s.binds);
        const QString key = keyOf(text, own);
        auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.key == key; });
        if (found != m_entries.end() && !exists(conn, found->table)) {
            m_entries.erase(found);   // made in a transaction that was rolled back since
            found = m_entries.end();
        }
        QString table;
        if (found != m_entries.end()) {
            // Moves the entry to the front without copying it, so the back of the list is the one
            // used longest ago.
            m_entries.splice(m_entries.begin(), m_entries, found);
            table = found->table;
            ++m_counts.served;
        } else {
            table = materialise(conn, text, own);
            // `at` and `bindAt` stay put, so the next copy takes this sub-query along with its
            // values.
            if (table.isEmpty()) continue;   // not kept: the statement computes it as written
            ++m_counts.computed;
            m_entries.push_front({key, table});
            while (int(m_entries.size()) > kMaxEntries) {
                m_pendingDrops << m_entries.back().table;
                m_entries.pop_back();
            }
        }
        sql += statement.sql.mid(at, s.begin - at) + QStringLiteral("select * from temp.") + table;
        outValues += values.mid(bindAt, s.firstBind - bindAt);
        outBinds += statement.binds.mid(bindAt, s.firstBind - bindAt);
        at = s.end;
        bindAt = s.firstBind + s.binds;
        replaced = true;
    }
    dropPending(conn);
    // Taken even when nothing was replaced: an attempt that was given up may have written rows
    // too, and they would otherwise look like a foreign write next time.
    m_version = current(conn);   // the tables just filled are this session's own writes
    if (!replaced) return false;
    statement.sql = sql + statement.sql.mid(at);
    values = outValues + values.mid(bindAt);
    statement.binds = outBinds + statement.binds.mid(bindAt);
    return true;
}

// Fills a new table with the sub-query's rows and returns its name, or an empty string when the
// result is not kept. The first prepare only yields the column names and is never stepped.
QString SharedResults::materialise(QSqlDatabase &conn, const QString &subquery, const QVariantList &values)
{
    sqlite3 *h = handleOf(conn);
    if (!h) return QString();
    // Column names as the sub-query gives them; the outer statement reads them by name.
    const QByteArray probeSql = QStringLiteral("select * from (%1)").arg(subquery).toUtf8();
    sqlite3_stmt *probe = nullptr;
    if (sqlite3_prepare_v2(h, probeSql.constData(), int(probeSql.size()), &probe, nullptr) != SQLITE_OK || !probe) {
        sqlite3_finalize(probe);
        return QString();   // the statement itself reports what is wrong
    }
    QStringList columns;
    QSet<QString> seen;
    bool unique = true;
    for (int i = 0; i < sqlite3_column_count(probe); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(probe, i));
        // SQLite ignores case in column names, so A and a count as the same name.
        unique = unique && !name.isEmpty() && !seen.contains(name.toLower());
        seen.insert(name.toLower());
        columns << quotedName(name);   // no declared type: values are kept exactly as computed
    }
    sqlite3_finalize(probe);
    if (!unique || columns.isEmpty()) return QString();

    // One counter for all instances, so two of them never pick the same table name in this
    // process.
    static std::atomic<int> serial{0};
    const QString table = QStringLiteral("velmora_shared_%1").arg(++serial);
    QSqlQuery q(conn);
    if (!q.exec(QStringLiteral("create temp table %1 (%2)").arg(table, columns.join(QLatin1String(", ")))))
        return QString();
    // One row over the budget is enough to tell that a result is too large: 100000 rows are kept,
    // while 100001 give the table up. The limit is written as a number, so the placeholders are
    // just the sub-query's own.
    q.prepare(QStringLiteral("insert into temp.%1 select * from (%2) limit %3").arg(table, subquery).arg(kMaxRows + 1));
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
    if (!q.exec() || q.numRowsAffected() > kMaxRows) {
        // Releases the insert first, as an unfinished statement could block the drop.
        q.finish();
        drop(conn, table);
        return QString();
    }
    return table;
}

// A failed query also counts as absent, which costs only a new computation.
bool SharedResults::exists(QSqlDatabase &conn, const QString &table)
{
    QSqlQuery q(conn);
    q.prepare(QStringLiteral("select 1 from sqlite_temp_master where type = 'table' and name = ?"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

void SharedResults::drop(QSqlDatabase &conn, const QString &table)
{
    QSqlQuery q(conn);
    // A cursor still reading the table keeps it until a later call.
    if (!q.exec(QStringLiteral("drop table if exists temp.%1").arg(table))) m_pendingDrops << table;
}

void SharedResults::dropPending(QSqlDatabase &conn)
{
    // The list is emptied before the loop because drop() puts back what it cannot remove; each
    // table is thus tried once per call.
    const QStringList pending = std::exchange(m_pendingDrops, {});
    for (const QString &table : pending) drop(conn, table);
}

void SharedResults::Clear(QSqlDatabase &conn)
{
    for (const Entry &e : m_entries) m_pendingDrops << e.table;
    m_entries.clear();
    if (conn.isOpen()) dropPending(conn);
    m_pendingDrops.clear();
    // The null handle matches no open connection, so the next Substitute starts afresh.
    m_version = Version();
}
