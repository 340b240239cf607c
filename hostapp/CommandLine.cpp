/*
 * Defines the host program's options and its help text, and passes them to an OptionTable that
 * does the parsing. Each option is a row with its default and, where the value is restricted, a
 * check that returns an error text or an empty string. The checks look only at the text of the
 * value; whether a user or company exists is not tested here.
 */
#include "CommandLine.h"

#include "erp/DemoFile.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Returns an empty string for a valid value, otherwise the sentence to show. Both bounds are
// inclusive.
QString wholeNumberProblem(const QString &what, const QString &value, int lo, int hi)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // toInt alone would accept a leading sign or space, so the first character must be a digit as
    // well. For a range of 1 to 3, "2" passes, "+2" fails on its first character and "4" on the
    // range. A number too large for int clears ok.
    if (ok && !value.isEmpty() && value.at(0).isDigit() && n >= lo && n <= hi) return {};
    return QStringLiteral("%1 '%2' must be a whole number from %3 to %4").arg(what, value).arg(lo).arg(hi);
}

std::vector<CommandOption> hostOptions()
{
    // A row holds the name, the placeholder for the value, the description, the default and the
    // check. Options without a value, such as modeless, leave the placeholder empty.
    return {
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
         QStringLiteral("Locale of the numbers' decimal and thousands separators, the host user's: the demo users are "
                        "Brazilian. Dates are %1 whatever the locale.").arg(HostCommandLine::DateFormat()),
         HostCommandLine::DemoLocale(), LocaleProblem},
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
             // The comparison is case-sensitive, so "Database" is refused. The kinds are spelled
             // out in the description, in this list and in the error text, and the three must be
             // changed together.
             return QStringList{QStringLiteral("database"), QStringLiteral("ctb-online"), QStringLiteral("ctb-online-empty")}
                            .contains(v)
                        ? QString()
                        : QStringLiteral("provoke-error '%1' is not one of database, ctb-online, ctb-online-empty").arg(v);
         }},
    };
}

} // namespace

QString HostCommandLine::DefaultDatabasePath()
{
    return NordaErp::DemoDatabasePath();
}

// The demo path is worked out while the help text is built, so it is asked for even when --db
// later names another file.
HostCommandLine::HostCommandLine()
    : m_table(QStringLiteral("Host ERP stand-in: connects to the ERP database as a user, hands the session over to the "
                             "module and opens report VEN111.\n"
                             "The demo database (made on first run):\n  %1\n"
                             "Headless (QT_QPA_PLATFORM=offscreen) every window the module shows is closed once shown.\n"
                             "Exit status: 0 done, 1 failed (database, module), 2 bad option, 3 no display.")
                  .arg(DefaultDatabasePath()),
              hostOptions())
{
}

QString HostCommandLine::HelpText() const
{
    // The program name is read at the time of the call, so a name set after construction still
    // appears.
    return m_table.HelpText(QCoreApplication::applicationName());
}

// Every outcome other than HelpAll prints the short help and gives status 0. Nothing follows the
// ShowHelpAll call, so control is not expected to come back from it.
int HostCommandLine::ShowHelp(Outcome which, int argc, char **argv)
{
    if (which != Outcome::HelpAll) {
        std::fputs(qPrintable(HelpText()), stdout);
        return 0;
    }
    m_table.ShowHelpAll(argc, argv);
}
