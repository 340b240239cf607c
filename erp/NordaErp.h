#pragma once
// The emulated ERP database: one SQLite file with the ERP's tables and views, and the ERP's
// routines registered as SQLite functions on each connection. Stands in for the host's
// Oracle database; not part of the module.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace NordaErp {

// Creates tables, views, indexes and the fixed rows (error-message rules, ledger kinds, role)
// in an empty database. The role password is stored as a salted hash only.
void CreateSchema(QSqlDatabase &db, const QString &rolePassword);

// Makes a connection behave like an ERP session: Oracle-compatible functions, the ERP's
// routines with per-connection state (current company, role, language settings), and the
// session-private tables norda_session and clausula_in. `user` is the connected user.
void PrepareConnection(QSqlDatabase &db, const QString &user);

// The host's side of the session hand-over: marked parameter rows ("*BDE*" + name), in the
// order given. Raises std::runtime_error with the database's text.
void WriteSessionRows(QSqlDatabase &db, const QList<QPair<QString, QString>> &rows);

// Offset of the database server's clock from the local one (tests move it).
void SetServerClockOffsetSeconds(qint64 seconds);
qint64 ServerClockOffsetSeconds();
// Stops the server's clock at a fixed time (an invalid value lets it run again).
void SetServerClockFixed(const QDateTime &at);

struct DemoStats {
    int companies = 0, teams = 0, agents = 0, customers = 0, products = 0;
    qint64 orders = 0, invoiceItems = 0, ledgerEntries = 0;
};
// Fills a database made by CreateSchema with deterministic demo data. scale 1 is the demo
// (a few hundred orders); the volume grows linearly with scale.
DemoStats GenerateDemo(QSqlDatabase &db, int scale = 1, quint32 seed = 20261215u);

// Demo: makes every report run on this session fail, so the module's error dialog can be
// seen: "database" (an ordinary database error), "ctb-online" (the online accounting posting
// refused, inconsistencies to record) or "ctb-online-empty" (refused, nothing to record). The
// failure comes from clearing the scratch list, the first step of every run; it lives in this
// session only and leaves the database file unchanged. Empty: nothing; unknown: invalid_argument.
void ProvokeError(QSqlDatabase &db, const QString &road);

// Creates (if missing) and opens a demo database file under a connection name.
QSqlDatabase OpenDemoDatabase(const QString &path, const QString &connectionName, const QString &user,
                              const QString &rolePassword, int scale = 1);
}
