#pragma once
// Run-time settings of the module: the fallback connection (used only if the database
// component ever connects by itself) and the role password. Read from "velmora.ini" beside
// the host executable (or the file VELMORA_CONFIG names); environment variables override:
//   [Database] Driver=QSQLITE|ORACLE  Server=...  User=...  Password=...   (VELMORA_DB_DRIVER, VELMORA_DB_SERVER,
//   [Role]     Password=...                                                  VELMORA_DB_USER, VELMORA_DB_PASSWORD,
//                                                                            VELMORA_ROLE_PASSWORD)
// Secrets are only handed to the database; nothing here logs, shows or writes them.
#include <QString>

struct TModuleSettings {
    QString driver;        // empty: the component's own driver name ("ORACLE")
    QString server;
    QString user;
    QString password;
    QString rolePassword;

    static TModuleSettings Load();
};
