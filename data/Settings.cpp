/*
 * Gathers the connection and role settings, looking each one up in the environment first and in
 * the ini file second.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QSettings>

TModuleSettings TModuleSettings::Load()
{
    QString path = qEnvironmentVariable("VELMORA_CONFIG");
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/velmora.ini");
    QSettings ini(path, QSettings::IniFormat);
    auto value = [&](const char *env, const QString &key) {
        const QString v = qEnvironmentVariable(env);
        // An empty variable counts as unset, so it cannot blank out a value of the file:
        // VELMORA_DB_USER set to nothing still gives Database/User.
        return v.isEmpty() ? ini.value(key).toString() : v;
    };
    TModuleSettings s;
    s.driver = value("VELMORA_DB_DRIVER", QStringLiteral("Database/Driver"));
    s.server = value("VELMORA_DB_SERVER", QStringLiteral("Database/Server"));
    s.user = value("VELMORA_DB_USER", QStringLiteral("Database/User"));
    s.password = value("VELMORA_DB_PASSWORD", QStringLiteral("Database/Password"));
    s.rolePassword = value("VELMORA_ROLE_PASSWORD", QStringLiteral("Role/Password"));
    return s;
}
