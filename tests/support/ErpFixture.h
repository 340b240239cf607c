#pragma once
// A private copy of the emulated ERP database for one test process: the demo data at scale 1
// in a temporary file, a "host" connection prepared as an ERP session, and the handle the
// host would pass to DBSync.
#include "platform/db/HostHandle.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

class ErpFixture {
public:
    // user: the connected user (ANA sees every order of her teams, BRUNO only his own).
    explicit ErpFixture(const QString &user = QStringLiteral("ANA"), const QString &connection = QStringLiteral("host"));
    ~ErpFixture();

    QSqlDatabase &db() { return m_db; }
    QString path() const;
    VelmoraHostHandle *handle() { return &m_handle; }
    // Opens one more session on the same file, as another user could.
    QSqlDatabase openSession(const QString &connection, const QString &user);
    // Runs statements on the host connection (SQLite dialect); raises on error.
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);

    static QString rolePassword() { return QStringLiteral("test-role-secret"); }

private:
    static QString templateFile();
    QTemporaryDir m_dir;
    QString m_connection;
    QByteArray m_connectionUtf8;
    QSqlDatabase m_db;
    VelmoraHostHandle m_handle{};
    QStringList m_extra;
};
