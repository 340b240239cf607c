#include "CommandLine.h"

#include "erp/DemoFile.h"

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <cstdio>

namespace {

QString wholeNumberProblem(const QString &what, const QString &value, int lo, int hi)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (ok && !value.isEmpty() && value.at(0).isDigit() && n >= lo && n <= hi) return {};
    return QStringLiteral("%1 '%2' must be a whole number from %3 to %4").arg(what, value).arg(lo).arg(hi);
}

QString localeProblem(const QString &value)
{
    if (value == QLatin1String("C") || QLocale(value) != QLocale::c()) return {};
    return QStringLiteral("locale '%1' is not known (for example pt_BR, es_ES, en_US, C)").arg(value);
}

}

QString HostCommandLine::DefaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora-host/norda-demo.db");
}

HostCommandLine::HostCommandLine()
{
    m_options = {
        {QStringLiteral("db"), QStringLiteral("file"),
         QStringLiteral("Existing ERP database (make one with velmora-erp-gen). Without it: the demo database."),
         {}, {}},
        {QStringLiteral("user"), QStringLiteral("name"),
         QStringLiteral("Connected user, as the database knows it (demo: ANA, BRUNO, CARLOS)."), QStringLiteral("ANA"), {}},
        {QStringLiteral("language"), QStringLiteral("n"), QStringLiteral("Interface language: 1 Portuguese, 2 Spanish, 3 English."),
         QStringLiteral("1"), [](const QString &v) { return wholeNumberProblem(QStringLiteral("language"), v, 1, 3); }},
        {QStringLiteral("company"), QStringLiteral("code"), QStringLiteral("Company made current in the session."),
         QStringLiteral("1"), [](const QString &v) { return wholeNumberProblem(QStringLiteral("company"), v, 1, 9999); }},
        {QStringLiteral("locale"), QStringLiteral("name"),
         QStringLiteral("Locale of numbers and dates, the host user's: the demo users are Brazilian."),
         DemoLocale(), localeProblem},
        {QStringLiteral("modeless"), {},
         QStringLiteral("Open the report modelessly; return once its window is closed (headless: once it is shown)."), {}, {}},
        {QStringLiteral("module"), QStringLiteral("path"), QStringLiteral("The module to load (libvelmora.so of this build when not given)."),
         {}, {}},
        {QStringLiteral("load-only"), {},
         QStringLiteral("Hand the session over and release the module without opening the report."), {}, {}},
        {QStringLiteral("timings"), {},
         QStringLiteral("Print when each start-up step ended (monotonic clock, ns), the resident memory and the shared "
                        "objects mapped once the session is handed over."),
         {}, {}},
        {QStringLiteral("scale"), QStringLiteral("n"), QStringLiteral("Data volume when the demo database is created (1 to %1).")
                                                            .arg(NordaErp::kMaxDemoScale),
         QStringLiteral("1"), NordaErp::ScaleProblem},
        {QStringLiteral("provoke-error"), QStringLiteral("kind"),
         QStringLiteral("Make every report run of the session fail: database, ctb-online or ctb-online-empty."), {},
         [](const QString &v) {
             return QStringList{QStringLiteral("database"), QStringLiteral("ctb-online"), QStringLiteral("ctb-online-empty")}
                            .contains(v)
                        ? QString()
                        : QStringLiteral("provoke-error '%1' is not one of database, ctb-online, ctb-online-empty").arg(v);
         }},
    };
    m_parser.setApplicationDescription(
        QStringLiteral("Host ERP stand-in: connects to the ERP database as a user, hands the session over to the module "
                       "and opens report VEN111.\n"
                       "The demo database (made on first run):\n  %1\n"
                       "Headless (QT_QPA_PLATFORM=offscreen) every window the module shows is closed once shown.\n"
                       "Exit status: 0 done, 1 failed (database, module), 2 bad option, 3 no display.")
            .arg(DefaultDatabasePath()));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    for (const HostOption &o : m_options) {
        QCommandLineOption option(o.name, o.help);
        if (!o.valueName.isEmpty()) {
            option.setValueName(o.valueName);
            if (!o.defaultValue.isEmpty()) {
                option.setDefaultValue(o.defaultValue);
                option.setDescription(o.help + QStringLiteral(" [default: %1]").arg(o.defaultValue));
            }
        }
        m_parser.addOption(option);
    }
}

HostCommandLine::Outcome HostCommandLine::Parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText() + QStringLiteral(" (--help lists the options)");
        return Outcome::Error;
    }
    if (m_parser.isSet(QStringLiteral("help"))) return Outcome::Help;
    if (m_parser.isSet(QStringLiteral("help-all"))) return Outcome::HelpAll;
    if (m_parser.isSet(QStringLiteral("version"))) return Outcome::Version;
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("unexpected argument '%1' (--help lists the options)").arg(m_parser.positionalArguments().first());
        return Outcome::Error;
    }
    for (const HostOption &o : m_options) {
        if (!o.problem) continue;
        for (const QString &value : m_parser.values(o.name)) {
            m_error = o.problem(value);
            if (!m_error.isEmpty()) {
                m_error = QStringLiteral("--%1: %2").arg(o.name, m_error);
                return Outcome::Error;
            }
        }
    }
    return Outcome::Run;
}

QString HostCommandLine::HelpText() const
{
    return m_parser.helpText().replace(QLatin1String("<executable_name>"), QCoreApplication::applicationName());
}

int HostCommandLine::ShowHelp(Outcome which, int argc, char **argv)
{
    if (which != Outcome::HelpAll) {
        std::fputs(qPrintable(HelpText()), stdout);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    m_parser.process(app);   // prints the help with Qt's options and ends the program
    return 0;
}
