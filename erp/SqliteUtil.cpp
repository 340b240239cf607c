/*
 * Wraps a raw SQLite connection so that failed calls become std::runtime_error carrying SQLite's
 * message. The connection is borrowed from Qt and stays owned by it, while a Statement owns its
 * prepared statement until destruction. A caller binds, steps and reads columns while a row is
 * current; once the rows end or a step fails, bindings are cleared and must be set again.
 */
#include "SqliteUtil.h"

#include <QSqlDriver>
#include <QVariant>

namespace Sqlite {

sqlite3 *handle(QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("not an open SQLite connection");
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h) throw std::runtime_error("not an open SQLite connection");
    return h;
}

void exec(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "sqlite error";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

Statement::Statement(sqlite3 *h, const char *sql) : m_db(h)
{
    // If this throws, the destructor does not run, but SQLite leaves no statement behind when
    // preparing fails.
    check(sqlite3_prepare_v2(h, sql, -1, &m_stmt, nullptr));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement &Statement::bind(int i, const QString &v)
{
    const QByteArray u = v.toUtf8();
    check(sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int i, const QByteArray &blob)
{
    check(sqlite3_bind_blob(m_stmt, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    reset();
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_db));
    return false;
}

QString Statement::columnText(int i) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)));
}

void Statement::check(int rc)
{
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db));
}

}
