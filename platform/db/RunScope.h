#pragma once
// The statements of one run that read the same inner result: a select written the same inside
// each of them. On the emulated ERP database the select is computed once for each set of values
// it is bound with, kept in a session table with the select's own column types, and dropped when
// the scope ends; each statement then reads that table. Oracle plans every statement itself and
// receives the text as written. Nothing is kept past the scope, and nothing outside it is shared.
#include "Database.h"

#include <QPointer>
#include <initializer_list>
#include <vector>

class SqlDialect;

class TRunScope {
public:
    // `inner`: the select's lines as they stand in each member's text. Members are not read
    // forward only (their rows must outlive the scope's table) and belong to no other run.
    TRunScope(const QStringList &inner, std::initializer_list<TQuery *> members);
    // Ends the run: a member still reading reads the rest of its rows (an error in them is
    // raised here), then the kept rows are dropped.
    void End();
    // A scope left without End (the run failed) closes the members still reading.
    ~TRunScope();
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;

private:
    friend class TQuery;
    // The member's text with the inner select replaced by a read of its kept rows.
    QString textFor(TQuery &member, QSqlDatabase &conn, const SqlDialect &dialect);
    void release(bool readRest);

    struct Kept {
        QString connection;
        QVariantList values;   // exactly as bound, type included
        QString table;
        bool complete;
    };
    QString m_inner;
    QStringList m_innerBinds;
    std::vector<QPointer<TQuery>> m_members;
    std::vector<Kept> m_kept;
};
