// velmora-host: stands in for the host ERP. Opens (first run: creates) the demo database,
// connects as a user, writes the session rows, loads libvelmora.so and calls its exports.
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "platform/db/HostHandle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <cstdio>
#include <dlfcn.h>

namespace {

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

QString findModule(const QString &given)
{
    if (!given.isEmpty()) return given;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {dir + QStringLiteral("/libvelmora.so"), dir + QStringLiteral("/../host/libvelmora.so")})
        if (QFileInfo::exists(candidate)) return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("libvelmora.so");
}

// The host's side of the hand-over: marked parameter rows, in order.
void writeSessionRows(QSqlDatabase &db, const QList<QPair<QString, QString>> &rows)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO norda__norda_session (name, c_value, n_value) VALUES (?, ?, ?)"));
    int order = 0;
    for (const auto &[name, value] : rows) {
        q.addBindValue(QStringLiteral("*BDE*") + name);
        q.addBindValue(value);
        q.addBindValue(++order);
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    }
}

template <typename F> F resolve(void *lib, const char *name)
{
    void *sym = dlsym(lib, name);
    if (!sym) throw std::runtime_error(std::string("the module has no export ") + name);
    return reinterpret_cast<F>(sym);
}

} // namespace

namespace {
// Headless nobody can close the report's window: it is named and closed once shown.
class CloseWhenShown : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow()) {
            std::printf("velmora-host: window shown: %s\n", qPrintable(static_cast<QWidget *>(o)->windowTitle()));
            QMetaObject::invokeMethod(o, "close", Qt::QueuedConnection);
        }
        return false;
    }
};
}

int main(int argc, char **argv)
{
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "velmora-host: no display found.\n"
                     "  Run it on a desktop, or under a virtual display:  xvfb-run -a %s\n"
                     "  or headless (nothing shown):                     QT_QPA_PLATFORM=offscreen %s\n",
                     argv[0], argv[0]);
        return 3;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-host"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Host ERP stand-in: opens report VEN111 of libvelmora.so on the demo database."));
    cli.addHelpOption();
    const QString defaultDb = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/norda-demo.db");
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("Database file (created with demo data on first run)."), QStringLiteral("file"), defaultDb);
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Connected user: ANA, BRUNO, CARLOS."), QStringLiteral("name"), QStringLiteral("ANA"));
    QCommandLineOption langOpt(QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."), QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Default company."), QStringLiteral("code"), QStringLiteral("1"));
    QCommandLineOption modelessOpt(QStringLiteral("modeless"), QStringLiteral("Open the report modelessly and run the host's own event loop."));
    QCommandLineOption moduleOpt(QStringLiteral("module"), QStringLiteral("Path of libvelmora.so."), QStringLiteral("path"));
    QCommandLineOption scaleOpt(QStringLiteral("scale"), QStringLiteral("Demo data volume when the database is created."), QStringLiteral("n"), QStringLiteral("1"));
    cli.addOptions({dbOpt, userOpt, langOpt, companyOpt, modelessOpt, moduleOpt, scaleOpt});
    QCommandLineOption provokeOpt(QStringLiteral("provoke-error"), QStringLiteral("Make every report run fail: database, ctb-online or ctb-online-empty."), QStringLiteral("kind"));
    cli.addOption(provokeOpt);
    cli.process(app);

    try {
        const QString dbPath = cli.value(dbOpt);
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        const QString user = cli.value(userOpt).toUpper();
        // The demo database's role password is the host's own setting; the module never needs
        // it while it works on the host's connection.
        QSqlDatabase db = NordaErp::OpenDemoDatabase(dbPath, QStringLiteral("host"), user,
                                                     qEnvironmentVariable("VELMORA_ROLE_PASSWORD"), cli.value(scaleOpt).toInt());
        {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(%1)").arg(cli.value(companyOpt).toInt()));
        }
        writeSessionRows(db, {{QStringLiteral("LANGUAGE"), cli.value(langOpt)},
                              {QStringLiteral("DEFAULT COMPANY"), cli.value(companyOpt)},
                              {QStringLiteral("SERVER NAME"), dbPath},
                              {QStringLiteral("USER NAME"), user}});
        NordaErp::ProvokeError(db, cli.value(provokeOpt));

        const QString modulePath = findModule(cli.value(moduleOpt));
        void *lib = dlopen(modulePath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
        auto dbSync = resolve<DBSyncProc>(lib, "DBSync");
        auto openReport = resolve<ExReportProc>(lib, "Ex_F_RComissoesFaturamentoLiquidacao");
        auto libExit = resolve<LibExitProc>(lib, "LibExit");

        static const QByteArray connectionName = QByteArrayLiteral("host");
        static VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, connectionName.constData(), "Default"};
        dbSync(0, &handle, 0);
        std::printf("velmora-host: session handed over to %s (user %s, company %s, language %s) on %s\n",
                    qPrintable(QFileInfo(modulePath).fileName()), qPrintable(user), qPrintable(cli.value(companyOpt)),
                    qPrintable(cli.value(langOpt)), qPrintable(dbPath));
        const bool modeless = cli.isSet(modelessOpt);
        CloseWhenShown headless;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")
            || QGuiApplication::platformName() == QLatin1String("minimal"))
            app.installEventFilter(&headless);
        openReport(0, modeless ? 0 : 1);
        int rc = 0;
        if (modeless) {
            app.setQuitOnLastWindowClosed(true);
            rc = app.exec();
        }
        libExit();
        dlclose(lib);
        std::printf("velmora-host: module released\n");
        return rc;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-host: %s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("velmora-host"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
