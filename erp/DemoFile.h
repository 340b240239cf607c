#pragma once
// Demo database files for the command-line tools (velmora-host, velmora-erp-gen,
// velmora-ven111-batch): which paths may be opened or written, and making a file without ever
// leaving half of one behind. Every message names the file at fault.
#include "NordaErp.h"

#include <QString>

namespace NordaErp {

// Why `path` is not an existing database file (missing, a folder, empty, not SQLite);
// empty when it is one.
QString ExistingDatabaseProblem(const QString &path);

// Why a new database file cannot be written at `path`: its folder is missing, or the path
// exists and `replace` is false (or it is a folder). Empty when it can.
QString NewDatabaseProblem(const QString &path, bool replace);

// Why an open database is not an emulated ERP database (a table the tools rely on is missing).
QString ErpSchemaProblem(QSqlDatabase &db, const QString &path);

// Why `user` may not run a session of `company` on the open database at `path`: the database does
// not know the user (no employee, company rights or team membership), the company does not exist
// there, or the user may not work in the company. Empty when they may.
// Each message starts with the option at fault ("--user: ", "--company: ").
QString UserCompanyProblem(QSqlDatabase &db, const QString &path, const QString &user, qint64 company);

// Where velmora-host keeps the demo database it makes on its first run.
QString DemoDatabasePath();

// Writes a demo database of `scale` at `path`: built in a scratch file beside it and moved into
// place once complete, so a failure leaves any previous file as it was. Throws on failure.
DemoStats WriteDemoFile(const QString &path, int scale, const QString &rolePassword);

// Largest scale the generator accepts (scale 100 is about a million invoice items).
constexpr int kMaxDemoScale = 1000;

// Why `text` is not a scale from 1 to kMaxDemoScale; empty when it is one.
QString ScaleProblem(const QString &text);

}
