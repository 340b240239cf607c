/*
 * Gives each fixture its own copy of a demo database generated once, and opens named sessions on
 * that copy. openSession() records each connection name in `m_extra`, from which the destructor
 * closes and removes them; the host connection is held in `m_db` and handled apart.
 */
#include "ErpFixture.h"

#include "erp/NordaErp.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

QString ErpFixture::templateFile()
{
    // Generated once per test process; every fixture copies it.
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("norda-template.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture-template"));
            db.setDatabaseName(path);
            if (!db.open()) throw std::runtime_error("cannot create the template database");
            NordaErp::CreateSchema(db, rolePassword());
            NordaErp::GenerateDemo(db, 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-template"));
    }
    return path;
}

ErpFixture::ErpFixture(const QString &user, const QString &connection)
    : m_connection(connection), m_connectionUtf8(connection.toUtf8())
{
    // The copy comes before the session opens, since SQLite would otherwise create an empty
    // database at that path.
    QFile::copy(templateFile(), path());
    m_db = openSession(connection, user);
    m_extra.removeAll(connection);
    // The handle points into `m_connectionUtf8`, so it must not be used after the fixture is gone.
    m_handle = {VELMORA_HOST_HANDLE_MAGIC, m_connectionUtf8.constData(), "Default"};
}

ErpFixture::~ErpFixture()
{
    m_db.close();
    // Drops the fixture's own reference, which would keep the connection in use during its
    // removal.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
    for (const QString &c : m_extra) {
        // `false` avoids reopening a closed session just to close it again.
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
}

QString ErpFixture::path() const { return m_dir.filePath(QStringLiteral("norda.db")); }

QSqlDatabase ErpFixture::openSession(const QString &connection, const QString &user)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path());
    db.setUserName(user);
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    NordaErp::PrepareConnection(db, user);
    m_extra << connection;
    return db;
}

void ErpFixture::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql)) throw std::runtime_error((q.lastError().text() + QStringLiteral(" in: ") + sql).toStdString());
}

QVariant ErpFixture::scalar(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql)) throw std::runtime_error((q.lastError().text() + QStringLiteral(" in: ") + sql).toStdString());
    // No row gives an invalid QVariant; otherwise the first column of the first row is returned.
    return q.next() ? q.value(0) : QVariant();
}
