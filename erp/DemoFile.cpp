/*
 * Decides whether a path can serve as a demo database, and builds new ones. The checks report by
 * return value: an empty string means no objection, anything else is the message to show. For an
 * existing database they build on each other: first the path and file header, then, on an open
 * connection, the tables, then the user and company. WriteDemoFile throws instead; it fills a
 * scratch file beside the target and renames it into place at the end.
 */
#include "DemoFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>
#include <stdexcept>

namespace NordaErp {

namespace {
// The length is given because the literal holds a NUL: 15 characters of text plus that byte make
// the 16 that a SQLite file starts with.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

QString quoted(const QString &path) { return QLatin1Char('\'') + QDir::toNativeSeparators(path) + QLatin1Char('\''); }

// One column of a statement's rows; false (and the database's text in `error`) when it fails.
bool column(QSqlDatabase &db, const QString &sql, const QVariantList &binds, QStringList &values, QString &error)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &b : binds) q.addBindValue(b);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    while (q.next()) values << q.value(0).toString();
    return true;
}
}

QString ExistingDatabaseProblem(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty()) return QStringLiteral("no database file named");
    if (!info.dir().exists())
        return QStringLiteral("folder %1 of database %2 does not exist").arg(quoted(info.absolutePath()), quoted(path));
    if (!info.exists()) return QStringLiteral("database %1 does not exist").arg(quoted(path));
    if (info.isDir()) return QStringLiteral("database %1 is a folder, not a file").arg(quoted(path));
    // SQLite itself would open a 0-byte file as a new, empty database without complaint.
    if (info.size() == 0) return QStringLiteral("database %1 is empty (0 bytes)").arg(quoted(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("database %1 cannot be read: %2").arg(quoted(path), file.errorString());
    // A file under 16 bytes yields a shorter read and so differs too. Nothing past the header is
    // looked at; damage further in shows up only in later queries.
    if (file.read(kSqliteHeader.size()) != kSqliteHeader)
        return QStringLiteral("%1 is not a database (no SQLite header)").arg(quoted(path));
    return {};
}

// WriteDemoFile makes no such check, so callers need this one first to keep an existing file. A
// folder is refused even with `replace`.
QString NewDatabaseProblem(const QString &path, bool replace)
{
    const QFileInfo info(path);
    if (path.isEmpty()) return QStringLiteral("no database file named");
    if (!info.dir().exists())
        return QStringLiteral("folder %1 of database %2 does not exist").arg(quoted(info.absolutePath()), quoted(path));
    if (info.isDir()) return QStringLiteral("%1 is a folder, not a database file").arg(quoted(path));
    if (info.exists() && !replace) return QStringLiteral("%1 already exists (--force replaces it)").arg(quoted(path));
    return {};
}

// These four are the tables UserCompanyProblem queries, so passing here first spares it a bare "no
// such table" error. Only names are looked up, not columns, and a view of the same name does not
// count.
QString ErpSchemaProblem(QSqlDatabase &db, const QString &path)
{
    // What the tools read before the hand-over: users, companies and who may work where.
    static const char *const tables[] = {"norda_rh__funcionario", "norda_fis__empresa", "norda__usuario_empresa",
                                         "norda_ven__equipe_venda_usuario"};
    QSqlQuery q(db);
    for (const char *table : tables) {
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        q.addBindValue(QLatin1String(table));
        if (!q.exec())
            return QStringLiteral("database %1 cannot be read: %2").arg(quoted(path), q.lastError().text());
        if (!q.next())
            return QStringLiteral("database %1 is not a Norda demo database (no table %2)").arg(quoted(path), QLatin1String(table));
    }
    return {};
}

QString UserCompanyProblem(QSqlDatabase &db, const QString &path, const QString &user, qint64 company)
{
    // A user is anyone the database knows: an employee, or a login with company rights or team
    // membership (a consultant, a service account). What such a user sees is the report's business.
    static const QString knownUsers = QStringLiteral(
        "SELECT username FROM norda_rh__funcionario UNION SELECT username FROM norda__usuario_empresa "
        "UNION SELECT username FROM norda_ven__equipe_venda_usuario");
    QStringList found, users, companies, allowed;
    QString error;
    // The && chain stops at the first query that fails, leaving its text in `error`. The full user
    // list is fetched only when the user was not found, as it serves only the message.
    const bool read =
        column(db, QStringLiteral("SELECT username FROM (%1) WHERE username = ?").arg(knownUsers), {user}, found, error)
        && (!found.isEmpty() || column(db, knownUsers + QStringLiteral(" ORDER BY username"), {}, users, error))
        && column(db, QStringLiteral("SELECT codigo_empresa FROM norda_fis__empresa ORDER BY codigo_empresa"), {}, companies, error)
        && column(db, QStringLiteral("SELECT codigo_empresa FROM norda__usuario_empresa WHERE username = ? ORDER BY codigo_empresa"),
                  {user}, allowed, error);
    if (!read) return QStringLiteral("database %1: %2").arg(quoted(path), error);
    if (found.isEmpty())
        return QStringLiteral("--user: user '%1' does not exist in %2 (users: %3)").arg(user, quoted(path), users.join(QStringLiteral(", ")));
    // Whole entries are compared as text, so company 1 does not match 11, and the same lists can
    // fill the messages.
    if (!companies.contains(QString::number(company)))
        return QStringLiteral("--company: company %1 does not exist in %2 (companies: %3)")
            .arg(company)
            .arg(quoted(path), companies.join(QStringLiteral(", ")));
    if (!allowed.contains(QString::number(company)))
        return QStringLiteral("--company: user %1 may not work in company %2 (their companies: %3)")
            .arg(user)
            .arg(company)
            .arg(allowed.isEmpty() ? QStringLiteral("none") : allowed.join(QStringLiteral(", ")));
    return {};
}

QString DemoDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora-host/norda-demo.db");
}

DemoStats WriteDemoFile(const QString &path, int scale, const QString &rolePassword)
{
    const QFileInfo target(path);
    // Same folder as the target, so the rename below stays within one file system. The X's become
    // a unique part: norda-demo.db may be built as norda-demo.db.a1B2c3.part.
    QTemporaryFile scratch(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!scratch.open())
        throw std::runtime_error(QStringLiteral("cannot write in folder %1: %2")
                                     .arg(quoted(target.absolutePath()), scratch.errorString()).toStdString());
    scratch.close();
    const QString connection = QStringLiteral("demo-file-") + scratch.fileName();
    DemoStats stats;
    {
        // The block ends the life of `db` before removeDatabase(), which needs a connection no
        // longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(scratch.fileName());
        try {
            if (!db.open())
                throw std::runtime_error(QStringLiteral("cannot open %1: %2")
                                             .arg(quoted(scratch.fileName()), db.lastError().text()).toStdString());
            CreateSchema(db, rolePassword);
            stats = GenerateDemo(db, scale);
        } catch (...) {
            // Here `db` is still in scope, so it is overwritten to release the connection first.
            // The scratch file goes when `scratch` is destroyed.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw std::runtime_error(QStringLiteral("cannot move the new database to %1").arg(quoted(path)).toStdString());
    // The file now lives under the target's name; a throw before this point lets `scratch` delete
    // it.
    scratch.setAutoRemove(false);
    return stats;
}

QString ScaleProblem(const QString &text)
{
    bool ok = false;
    const int scale = text.toInt(&ok);
    // toInt() takes "+5", hence the digit test; empty text already fails on `ok`, so at(0) is not
    // reached. 1 and 1000 pass, 0 and 1001 do not.
    if (!ok || scale < 1 || scale > kMaxDemoScale || !text.at(0).isDigit())
        return QStringLiteral("scale '%1' must be a whole number from 1 to %2").arg(text).arg(kMaxDemoScale);
    return {};
}

}
