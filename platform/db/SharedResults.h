#pragma once
// Rows of grouped sub-queries kept for the session of the emulated database, the way a server's
// result cache serves a second statement that repeats a sub-query of the first: a report's
// detail and its summary group the same period's rows twice, and SQLite, which cannot hash,
// sorts them twice. A sub-query's rows are kept in a temporary table, keyed by its text and
// the values bound to it, and serve until anything is written on the connection (or by
// another one), its schema changes, or newer entries push it out.
#include "OracleTranslator.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <list>

struct sqlite3;

// How often a shared sub-query was read from a session table, and how often computed into one.
struct SharedResultCounts {
    int served = 0, computed = 0;
};

class SharedResults {
public:
    // Budget: entries kept at once, and rows of one entry (a larger result is not kept).
    static constexpr int kMaxEntries = 8;
    static constexpr qint64 kMaxRows = 100000;

    // Replaces, in the statement and its bound values, every shared sub-query by the table
    // holding its rows, computing those rows first when no valid entry has them. Returns
    // whether anything was replaced.
    bool Substitute(QSqlDatabase &conn, TranslatedStatement &statement, QVariantList &values);
    // Forgets every entry (the connection is about to close or change).
    void Clear(QSqlDatabase &conn);

    const SharedResultCounts &Counts() const { return m_counts; }

private:
    struct Entry {
        QString key;
        QString table;
    };
    struct Version {
        sqlite3 *handle = nullptr;
        qint64 changes = -1, dataVersion = -1, schemaVersion = -1;
        bool operator==(const Version &o) const
        {
            return handle == o.handle && changes == o.changes && dataVersion == o.dataVersion &&
                   schemaVersion == o.schemaVersion;
        }
    };
    Version current(QSqlDatabase &conn) const;
    QString materialise(QSqlDatabase &conn, const QString &subquery, const QVariantList &values);
    static bool exists(QSqlDatabase &conn, const QString &table);
    void drop(QSqlDatabase &conn, const QString &table);
    void dropPending(QSqlDatabase &conn);

    std::list<Entry> m_entries;   // most recently used first
    QStringList m_pendingDrops;   // tables an open cursor still read when they were let go
    Version m_version;
    SharedResultCounts m_counts;
};
