#pragma once
// The statements of one run that read the same inner select, each composed around it. On the
// emulated ERP database the select is computed once for each set of values it is bound with and
// kept in a session table for the run, but only where the kept rows are provably what the select
// gives (the layer's dialect decides from the prepared select); otherwise every statement runs as
// written, and the statement trace says why. Oracle plans every statement itself. Nothing is kept
// past the scope, and nothing outside it is shared.
#include "Database.h"

#include <QPointer>
#include <functional>
#include <initializer_list>
#include <vector>

// A statement of a run: its lines, composed around a select given as lines.
struct TRunMember {
    TQuery *query;
    std::function<QStringList(const QStringList &select)> compose;
};

class TRunScope final : private TQueryRun {
public:
    // `shared`: the select the members are composed around; each member's text must be its
    // composition around it. Members are not read forward only (their rows must outlive the
    // scope's table) and belong to no other run.
    TRunScope(const QStringList &shared, std::initializer_list<TRunMember> members);
    // Ends the run: a member still reading reads the rest of its rows (an error in them is
    // raised here), then the kept rows are dropped.
    void End();
    // A scope left without End (the run failed) closes the members still reading.
    ~TRunScope();
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;

    // Drops the kept tables this module's runs left on the database's connection: a table
    // dropped inside a host transaction that is then rolled back comes back with it. The tables
    // of runs still open and of other modules on the connection are left alone.
    static void SweepLeftovers(TDatabase &db);

private:
    QString StatementFor(TQuery &member, QSqlDatabase &conn) override;
    void release(bool readRest);

    struct Member {
        QPointer<TQuery> query;
        std::function<QStringList(const QStringList &)> compose;
    };
    struct Decision {
        QString connection;
        QString declined;        // why the select is not kept; empty where it is
        QStringList columns;     // the kept table's columns
    };
    struct Kept {
        QString connection;
        QVariantList values;   // exactly as bound, type included
        QString table;
    };
    QStringList m_shared;
    QStringList m_sharedBinds;
    std::vector<Member> m_members;
    std::vector<Decision> m_decisions;
    std::vector<Kept> m_kept;
};
