/*
 * Turns the batch's arguments into BatchOptions in two steps. Read lets the option table take the
 * arguments apart; Check then has the table test the values, adds the demands for a user and a
 * company, and converts what passed. Outputs and Database look straight into the table, so they
 * answer after Read even when Check refuses a value. The problem functions given to the table and
 * the conversions in Check share parseCode and parseDate, so a value is accepted and converted by
 * one rule.
 */
#include "batch/Options.h"

#include "erp/DemoFile.h"

#include <QRegularExpression>

namespace {

// Codes are whole numbers the screen's numeric box can hold exactly.
bool parseCode(const QString &text, qint64 &value)
{
    // Fifteen digits stay below 2^53, up to which a double holds whole numbers exactly, and far
    // inside qint64, so the conversion cannot overflow. "-5" passes; "+5", "1.0" and empty text do
    // not.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,15}$"));
    if (!whole.match(text).hasMatch()) return false;
    value = text.toLongLong();
    return true;
}

// An empty result means the value is accepted; other text is the message shown. dateProblem and
// fileProblem answer the same way.
QString codeProblem(const QString &text)
{
    qint64 ignored = 0;
    return parseCode(text, ignored) ? QString() : QStringLiteral("'%1' is not a whole number").arg(text);
}

// Empty text is a missing date (the screen's message); anything else must be an ISO date.
bool parseDate(const QString &text, QDate &value)
{
    if (text.isEmpty()) {
        value = QDate();
        return true;
    }
    static const QRegularExpression iso(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!iso.match(text).hasMatch()) return false;
    // The pattern settles the shape and fromString the calendar: 2023-02-29 passes the first and
    // comes out invalid here. `value` is overwritten even when the date is refused, so callers
    // must go by the result.
    value = QDate::fromString(text, Qt::ISODate);
    // The date boxes cannot show dates before 1900 (their empty value lies below).
    return value.isValid() && value.year() >= 1900;
}

QString dateProblem(const QString &text)
{
    QDate ignored;
    return parseDate(text, ignored) ? QString() : QStringLiteral("'%1' is not a date YYYY-MM-DD from 1900 on").arg(text);
}

// An empty name has to be refused because BatchOptions reads an empty path as not given: an empty
// --output would quietly mean standard output. Whether the path can be written is not looked at
// here.
QString fileProblem(const QString &text) { return text.isEmpty() ? QStringLiteral("no file named") : QString(); }

// Shared by the table, Outputs and Check, so that a renamed option stays the same in all three.
// They are initialised at program start, so a BatchCommandLine must not be a static object of
// another source file.
const QString kOutput = QStringLiteral("output"), kPdf = QStringLiteral("pdf"), kXlsx = QStringLiteral("xlsx"),
              kReportXlsx = QStringLiteral("report-xlsx"), kExplain = QStringLiteral("explain");

std::vector<CommandOption> batchOptions()
{
    const QString file = QStringLiteral("file"), code = QStringLiteral("code"), date = QStringLiteral("YYYY-MM-DD");
    // Each entry ends with its default and its check. The user and team entries have no check, and
    // the two required options are marked so only in their help text: Check is what enforces them.
    std::vector<CommandOption> options{
        {QStringLiteral("database"), file,
         QStringLiteral("The ERP database, opened read-only; nothing is created beside it. Without it: velmora-host's demo "
                        "database %1 (velmora-host makes it on its first run).")
             .arg(NordaErp::DemoDatabasePath()),
         {}, fileProblem},
        {QStringLiteral("user"), QStringLiteral("name"), QStringLiteral("The user the report runs for (required)."), {}, {}},
        {QStringLiteral("company"), code, QStringLiteral("The company, one the user may work in (required)."), {}, codeProblem},
        {QStringLiteral("agent"), code, QStringLiteral("One agent; 0 or none: every agent."), {}, codeProblem},
        {QStringLiteral("team"), code, QStringLiteral("A sales team (repeat for more); none: every team."), {}, {}},
        {QStringLiteral("from"), date, QStringLiteral("First invoicing day."), {}, dateProblem},
        {QStringLiteral("to"), date, QStringLiteral("Last invoicing day."), {}, dateProblem},
        {kOutput, file, QStringLiteral("Write the CSV here instead of standard output."), {}, fileProblem},
        {kPdf, file, QStringLiteral("Write the printed report as PDF."), {}, fileProblem},
        {kXlsx, file, QStringLiteral("Write the form's spreadsheet of the detail rows."), {}, fileProblem},
        {kReportXlsx, file,
         QStringLiteral("Write the printed report as a workbook: its lines, subtotals, summary and grand total, every "
                        "figure the number the PDF prints."),
         {}, fileProblem},
        {kExplain, file,
         QStringLiteral("Write, as CSV, every invoice item and ledger entry behind the report's figures, under the keys "
                        "of its DETAIL line, with its figures unrounded."),
         {}, fileProblem},
        {QStringLiteral("per-agent"), QStringLiteral("folder"),
         QStringLiteral("Write into this folder, for each agent with lines, the PDF a run with --agent and the same "
                        "filters prints, as VEN111_<from>_<to>_<agent code, 6 digits>.pdf, and last their index "
                        "VEN111_<from>_<to>_index.csv (code, name, file, pages, the file's \"Total Geral:\" figures, "
                        "SHA-256)."),
         {}, fileProblem},
        {QStringLiteral("locale"), QStringLiteral("name"),
         QStringLiteral("Numbers and dates of the PDF and the spreadsheet's texts, whatever LANG says; the CSV is always "
                        "written with a dot and no grouping."),
         BatchCommandLine::DefaultLocale(), LocaleProblem},
    };
    // A monthly job's command line says each thing once: a second --output is a mistake.
    for (CommandOption &o : options) o.once = o.name != QLatin1String("team");
    return options;
}

} // namespace

BatchCommandLine::BatchCommandLine()
    : m_table(QStringLiteral(
                  "Runs report VEN111 with the screen's filters and checks, and writes what it prints as CSV, and\n"
                  "the same run as PDF, as the form's spreadsheet and as the rows behind its figures.\n"
                  "Every file is written beside its target and put in place only when the whole run succeeded.\n"
                  "A run that fails leaves none of --output, --pdf, --xlsx, --report-xlsx, --explain: a file an earlier run left at one of\n"
                  "those paths is removed, so that it cannot pass for this run's. Standard output gets the CSV only\n"
                  "on success. A command line that cannot be read touches no file.\n"
                  "Exit status: 0 report written; 1 database, file or other error; 2 invalid option or filter;\n"
                  "3 no rows."),
              batchOptions())
{
}

OptionTable::Outcome BatchCommandLine::Read(const QStringList &arguments)
{
    // The text is copied whatever the outcome, so a message from an earlier call does not linger.
    const OptionTable::Outcome outcome = m_table.Read(arguments);
    m_error = m_table.ErrorText();
    return outcome;
}

QList<QPair<QString, QString>> BatchCommandLine::Outputs() const
{
    QList<QPair<QString, QString>> files;
    // The order is that of this list, not of the command line. An empty value is skipped because
    // this may run before Check has refused it. --per-agent is left out, as it names a folder and
    // not a file.
    for (const QString &option : {kOutput, kPdf, kXlsx, kReportXlsx, kExplain})
        if (m_table.IsSet(option) && !m_table.Value(option).isEmpty()) files.append({option, m_table.Value(option)});
    return files;
}

QString BatchCommandLine::Database() const
{
    // A --database given with an empty value comes back empty rather than as the demo database;
    // fileProblem refuses it in Check.
    return DatabaseNamed() ? m_table.Value(QStringLiteral("database")) : NordaErp::DemoDatabasePath();
}

bool BatchCommandLine::Check()
{
    // The table's checks come first, since the conversions below rely on them. Call this once per
    // object: teams are appended, so a second call would list them twice. After a false result
    // Options() may be partly filled.
    m_error = m_table.Check();
    if (!m_error.isEmpty()) return false;
    BatchOptions &o = m_options;
    o.database = Database();
    // Trimmed before the test, so a name of blanks counts as missing; " maria " becomes "MARIA".
    o.user = m_table.Value(QStringLiteral("user")).trimmed().toUpper();
    if (o.user.isEmpty()) m_error = QStringLiteral("--user is required");
    else if (!m_table.IsSet(QStringLiteral("company"))) m_error = QStringLiteral("--company is required");
    if (!m_error.isEmpty()) return false;
    // The results can be ignored: codeProblem and dateProblem have already passed these values
    // through the same functions. Without --agent the code stays 0, which stands for every agent.
    parseCode(m_table.Value(QStringLiteral("company")), o.company);
    if (m_table.IsSet(QStringLiteral("agent"))) parseCode(m_table.Value(QStringLiteral("agent")), o.agent);
    parseDate(m_table.Value(QStringLiteral("from")), o.from);
    parseDate(m_table.Value(QStringLiteral("to")), o.to);
    // A value with line breaks is several memo lines.
    for (QString lines : m_table.Values(QStringLiteral("team"))) {
        // "\r\n" must go before the lone '\r', or one line break would become two and add a blank
        // memo line. "A\r\nB" gives A and B, while "A\n\nB" keeps its blank line in the middle.
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        o.teams << lines.split(QLatin1Char('\n'));
    }
    o.output = m_table.Value(kOutput);
    o.pdf = m_table.Value(kPdf);
    o.xlsx = m_table.Value(kXlsx);
    o.reportXlsx = m_table.Value(kReportXlsx);
    o.explain = m_table.Value(kExplain);
    o.perAgent = m_table.Value(QStringLiteral("per-agent"));
    o.locale = m_table.Value(QStringLiteral("locale"));
    return true;
}

QString BatchCommandLine::HelpText() const { return m_table.HelpText(QStringLiteral("velmora-ven111-batch")); }
