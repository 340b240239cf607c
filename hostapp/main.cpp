// velmora-host: stands in for the host ERP. Opens the ERP database (the default demo database is
// created on first run), connects as a user, writes the session rows, loads libvelmora.so and
// calls its exports.
#include "CommandLine.h"
#include "HostMessages.h"
#include "HostWindow.h"
#include "ProcessFigures.h"
#include "erp/DemoFile.h"
#include "host/Exports.h"
#include "platform/db/HostHandle.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// --timings: when each start-up step ended, printed in one line once the session is handed over.
class StartupTimings {
public:
    void Mark(const char *step) { m_marks.push_back({step, MonotonicNs()}); }
    // Processor time from here to the end of the timings: what loading the module costs.
    void StartModuleLoad() { m_moduleCpuNs = ProcessCpuNs(); }
    void Print() const
    {
        QByteArray line("velmora-host: timings");
        for (const auto &[step, ns] : m_marks) line += ' ' + QByteArray(step) + '=' + QByteArray::number(qint64(ns));
        const std::int64_t cpu = ProcessCpuNs();
        line += " cpu-ns=" + QByteArray::number(qint64(cpu));
        line += " load-cpu-ns=" + QByteArray::number(qint64(cpu - m_moduleCpuNs));
        line += " rss-kib=" + QByteArray::number(qint64(ProcessStatusKiB("VmRSS:")));
        line += " shared-objects=" + QByteArray::number(MappedSharedObjects());
        std::printf("%s\n", line.constData());
    }

private:
    std::vector<std::pair<const char *, std::int64_t>> m_marks;
    std::int64_t m_moduleCpuNs = 0;
};
StartupTimings g_timings;

// A failure the user can act on: the message names the file or value at fault.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
    explicit HostError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString quoted(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

// A command line as a shell reads it back: words with anything but safe characters single-quoted.
QString shellWords(const QStringList &words)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_./=:,+@%-]+$"));
    QStringList out;
    for (const QString &w : words) {
        if (safe.match(w).hasMatch()) out << w;
        else out << QLatin1Char('\'') + QString(w).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
    }
    return out.join(QLatin1Char(' '));
}

// Headless nobody can close a window: it is closed once it is up, which ends a modal loop as
// the user's click would, and its texts go to standard error.
void closeOnceUp(QWidget *w)
{
    QPointer<QWidget> window(w);
    QTimer::singleShot(0, w, [window] {
        if (!window || !window->isVisible()) return;
        QString text = window->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(window.data())) text += QStringLiteral(": ") + box->text();
        std::fprintf(stderr, "velmora-host: headless: window %s shown and closed\n", qPrintable(quoted(text)));
        window->close();
    });
}

// Standard error gets the English words; the box, the language the host was started with.
void report(const QString &message, int language)
{
    std::fprintf(stderr, "velmora-host: %s\n", qPrintable(message));
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    QString text = HostMessageIn(message, language);
    if (!text.isEmpty()) text[0] = text.at(0).toUpper();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("velmora-host"), text);
    if (headless()) closeOnceUp(&box);
    box.exec();
}

// Opens the ERP database. Only the default demo database is ever created; any other file must
// already be an ERP database, and is never replaced.
QSqlDatabase openDatabase(const HostCommandLine &cli, const QString &user)
{
    const bool isDefault = !cli.IsSet(QStringLiteral("db"));
    const QString path = isDefault ? HostCommandLine::DefaultDatabasePath() : cli.Value(QStringLiteral("db"));
    if (isDefault && !QFileInfo::exists(path)) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) throw HostError(QStringLiteral("cannot create folder %1 for the demo database").arg(quoted(folder)));
        const int scale = cli.Value(QStringLiteral("scale")).toInt();
        std::printf("velmora-host: creating the demo database %s (scale %d)\n", qPrintable(path), scale);
        std::fflush(stdout);
        try {
            NordaErp::WriteDemoFile(path, scale, qEnvironmentVariable("VELMORA_ROLE_PASSWORD"));
        } catch (const std::exception &e) {
            throw HostError(QString::fromLocal8Bit(e.what()));
        }
    } else {
        if (const QString problem = NordaErp::ExistingDatabaseProblem(path); !problem.isEmpty()) throw HostError(problem);
        if (cli.IsSet(QStringLiteral("scale")))
            std::fprintf(stderr, "velmora-host: %s exists; --scale applies only when the demo database is created\n", qPrintable(path));
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("host"));
    db.setDatabaseName(path);
    db.setUserName(user);
    if (!db.open()) throw HostError(QStringLiteral("database %1 cannot be opened: %2").arg(quoted(path), db.lastError().text()));
    if (const QString problem = NordaErp::ErpSchemaProblem(db, path); !problem.isEmpty()) throw HostError(problem);
    try {
        NordaErp::PrepareConnection(db, user);
    } catch (const std::exception &e) {
        throw HostError(QStringLiteral("database %1: %2").arg(quoted(path), QString::fromLocal8Bit(e.what())));
    }
    return db;
}

// The host's side of the hand-over: marked parameter rows, in order.
void writeSessionRows(QSqlDatabase &db, const QList<QPair<QString, QString>> &rows)
{
    try {
        NordaErp::WriteSessionRows(db, rows);
    } catch (const std::runtime_error &e) {
        throw HostError(QStringLiteral("database %1: %2").arg(quoted(db.databaseName()), QString::fromStdString(e.what())));
    }
}

QString findModule(const QString &given)
{
    if (!given.isEmpty()) return given;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {dir + QStringLiteral("/libvelmora.so"), dir + QStringLiteral("/../host/libvelmora.so")})
        if (QFileInfo::exists(candidate)) return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("libvelmora.so");
}

template <typename F> F resolve(void *lib, const QString &path, const char *name)
{
    void *sym = dlsym(lib, name);
    if (!sym) throw HostError(QStringLiteral("module %1 has no export %2").arg(quoted(path), QLatin1String(name)));
    return reinterpret_cast<F>(sym);
}

// Whether a window of the module is on screen (the host's main window stays up all along).
bool anyWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget *w) { return w->isVisible() && !dynamic_cast<HostMainWindow *>(w); });
}

// Watches the windows the module shows: headless, each one is closed once it is up. While the
// report is open, the host's loop ends once no window of the module is on screen
// any more: the module's windows have a hidden owner, so closing the last of them is no "last
// window closed" for Qt.
class ModuleWindows : public QObject {
public:
    explicit ModuleWindows(bool closeEachShown) : m_closeEachShown(closeEachShown) {}
    void QuitWhenNoneShown(bool on) { m_quitWhenNoneShown = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isWindow()) return false;
        if (event->type() == QEvent::Show) {
            if (m_closeEachShown && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) closeOnceUp(w);
            if (!m_seen.contains(w)) {
                m_seen.insert(w);
                connect(w, &QObject::destroyed, this, [this, w] { m_seen.remove(w); check(); });
            }
        } else if (event->type() == QEvent::Hide) {
            check();
        }
        return false;
    }

private:
    void check()
    {
        // Looked at once the close has run its course (a window may hide to show another).
        QTimer::singleShot(0, this, [this] {
            if (m_quitWhenNoneShown && !anyWindowShown()) QCoreApplication::quit();
        });
    }

    const bool m_closeEachShown;
    bool m_quitWhenNoneShown = false;
    QSet<QWidget *> m_seen;
};

int run(QApplication &app, const HostCommandLine &cli)
{
    g_timings.Mark("application");
    const QString user = cli.Value(QStringLiteral("user")).trimmed().toUpper();
    const QString language = cli.Value(QStringLiteral("language"));
    const int company = cli.Value(QStringLiteral("company")).toInt();
    // The module writes numbers with the host user's locale (the process's) and dates in its own
    // short date format, whatever the locale: the message says no more than that.
    const QString locale = cli.Value(QStringLiteral("locale"));
    QLocale::setDefault(QLocale(locale));
    std::printf("velmora-host: numbers as %s (%s)%s; dates %s whatever the locale\n", qPrintable(QLocale().name()),
                qPrintable(QLocale().toString(1234.56, 'f', 2)),
                cli.IsSet(QStringLiteral("locale")) ? "" : ", the demo users' (--locale names another)",
                qPrintable(HostCommandLine::DateFormat()));

    // Like any host, it shows the toolkit's standard buttons in the user's language (Sim/Não);
    // the module translates only its own texts.
    QTranslator toolkit;
    if (const char *catalog = language == QLatin1String("1") ? "qtbase_pt_BR" : language == QLatin1String("2") ? "qtbase_es" : nullptr;
        catalog && toolkit.load(QLatin1String(catalog), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkit);

    QSqlDatabase db = openDatabase(cli, user);
    if (const QString problem = NordaErp::UserCompanyProblem(db, db.databaseName(), user, company); !problem.isEmpty())
        throw HostError(problem);

    // Logged in, the host shows its main window; modules are loaded with it on screen.
    HostMainWindow window;
    window.ShowOnScreen();
    g_timings.Mark("window");
    QSqlQuery(db).exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(%1)").arg(company));
    writeSessionRows(db, {{QStringLiteral("LANGUAGE"), language},
                          {QStringLiteral("DEFAULT COMPANY"), QString::number(company)},
                          {QStringLiteral("SERVER NAME"), db.databaseName()},
                          {QStringLiteral("USER NAME"), user}});
    if (cli.IsSet(QStringLiteral("provoke-error"))) NordaErp::ProvokeError(db, cli.Value(QStringLiteral("provoke-error")));

    g_timings.Mark("connected");
    g_timings.StartModuleLoad();
    const QString modulePath = findModule(cli.Value(QStringLiteral("module")));
    if (cli.IsSet(QStringLiteral("module")) && !QFileInfo(modulePath).isFile())
        throw HostError(QStringLiteral("--module: %1 does not exist").arg(quoted(modulePath)));
    void *lib = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    g_timings.Mark("loaded");
    if (!lib) throw HostError(QStringLiteral("module %1 cannot be loaded: %2").arg(quoted(modulePath), QString::fromLocal8Bit(dlerror())));
    auto dbSync = resolve<DBSyncProc>(lib, modulePath, "DBSync");
    auto openReport = resolve<ExReportProc>(lib, modulePath, "Ex_F_RComissoesFaturamentoLiquidacao");
    auto libExit = resolve<LibExitProc>(lib, modulePath, "LibExit");

    ModuleWindows moduleWindows(headless());
    app.installEventFilter(&moduleWindows);
    static const QByteArray connectionName = QByteArrayLiteral("host");
    static VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, connectionName.constData(), "Default"};
    dbSync(0, &handle, 0);
    g_timings.Mark("synchronised");
    if (cli.IsSet(QStringLiteral("timings"))) g_timings.Print();
    std::printf("velmora-host: session handed over to %s (user %s, company %d, language %s) on %s\n",
                qPrintable(QFileInfo(modulePath).fileName()), qPrintable(user), company, qPrintable(language),
                qPrintable(db.databaseName()));
    std::fflush(stdout);

    // The host's own loop serves a modeless window until the user closes it.
    const bool modeless = cli.IsSet(QStringLiteral("modeless"));
    app.setQuitOnLastWindowClosed(false);
    if (!cli.IsSet(QStringLiteral("load-only"))) {
        moduleWindows.QuitWhenNoneShown(true);
        openReport(0, modeless ? 0 : 1);
        if (modeless && anyWindowShown()) app.exec();
        moduleWindows.QuitWhenNoneShown(false);
    }
    libExit();
    dlclose(lib);
    std::printf("velmora-host: module released\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    g_timings.Mark("main");
    QCoreApplication::setApplicationName(QStringLiteral("velmora-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // Help, version and bad options need no display and open nothing.
    HostCommandLine cli;
    const HostCommandLine::Outcome outcome = cli.Parse(arguments);
    switch (outcome) {
    case HostCommandLine::Outcome::Help:
    case HostCommandLine::Outcome::HelpAll:
        return cli.ShowHelp(outcome, argc, argv);
    case HostCommandLine::Outcome::Version:
        std::printf("velmora-host %s\n", VELMORA_VERSION);
        return 0;
    case HostCommandLine::Outcome::Error:
        report(cli.ErrorText(), 3);
        return 2;
    case HostCommandLine::Outcome::Run:
        break;
    }
    if (!hasDisplay()) {
        // Each hint returns by itself: headless every window is closed once it is up; on a virtual
        // display nobody could close the report, so only the load is offered there.
        const QString again = shellWords(arguments);
        const QString loadOnly = shellWords(cli.IsSet(QStringLiteral("load-only")) ? arguments
                                                                                  : arguments + QStringList{QStringLiteral("--load-only")});
        std::fprintf(stderr,
                     "velmora-host: no display found. Run it on a desktop, or without one:\n"
                     "  headless, each window closed once shown (its title and text printed):\n"
                     "    QT_QPA_PLATFORM=offscreen %s\n"
                     "  under a virtual display, the session hand-over and the module's load only:\n"
                     "    xvfb-run -a %s\n",
                     qPrintable(again), qPrintable(loadOnly));
        return 3;
    }
    QApplication app(argc, argv);
    try {
        return run(app, cli);
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()), cli.Value(QStringLiteral("language")).toInt());
        return 1;
    }
}
