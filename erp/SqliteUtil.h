#pragma once
// Thin RAII helpers over the SQLite C API for the emulation (speed matters in the generator).
#include <QSqlDatabase>
#include <QString>
#include <sqlite3.h>
#include <stdexcept>

namespace Sqlite {

sqlite3 *handle(QSqlDatabase &db);
void exec(sqlite3 *h, const char *sql);

class Statement {
public:
    Statement(sqlite3 *h, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int i, qint64 v) { check(sqlite3_bind_int64(m_stmt, i, v)); return *this; }
    Statement &bind(int i, int v) { return bind(i, qint64(v)); }
    Statement &bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); return *this; }
    Statement &bind(int i, const QString &v);
    Statement &bind(int i, const QByteArray &blob);
    Statement &bindNull(int i) { check(sqlite3_bind_null(m_stmt, i)); return *this; }
    // Runs the statement; true while it yields a row. Resets itself when it is done.
    bool step();
    qint64 columnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }
    double columnDouble(int i) const { return sqlite3_column_double(m_stmt, i); }
    QString columnText(int i) const;
    bool columnNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    void reset() { sqlite3_reset(m_stmt); sqlite3_clear_bindings(m_stmt); }

private:
    void check(int rc);
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

}

namespace NordaErp {
// Replaces SQLite's binary SUM by an exact decimal one on this connection.
void RegisterExactSum(sqlite3 *h);
}
