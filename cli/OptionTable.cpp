/*
 * Turns a table of option rows into a configured parser and judges a command line against it. The
 * constructor registers the rows, Read parses the arguments and refuses malformed use, and Check
 * runs each row's own test on the values read. The two share the parser and m_error, so Check,
 * like the value getters, is meaningful only after Read has returned Run.
 */
#include "OptionTable.h"

#include <QApplication>
#include <cstdlib>

#include <QLocale>

QString LocaleProblem(const QString &value)
{
    // QLocale falls back to the C locale for a name it does not recognise, so a result equal to C
    // means unknown. "C" itself must therefore be accepted first.
    if (value == QLatin1String("C") || QLocale(value) != QLocale::c()) return {};
    return QStringLiteral("locale '%1' is not known (for example pt_BR, es_ES, en_US, C)").arg(value);
}

OptionTable::OptionTable(const QString &description, std::vector<CommandOption> options) : m_options(std::move(options))
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    // Walks the member, because the parameter has been moved from.
    for (const CommandOption &o : m_options) {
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

OptionTable::Outcome OptionTable::Parse(const QStringList &arguments)
{
    const Outcome read = Read(arguments);
    if (read != Outcome::Run) return read;
    return Check().isEmpty() ? Outcome::Run : Outcome::Error;
}

OptionTable::Outcome OptionTable::Read(const QStringList &arguments)
{
    // parse() only reports failure, where process() would end the program.
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText() + QStringLiteral(" (--help lists the options)");
        return Outcome::Error;
    }
    // Asked before the values are looked at, so --help works beside a repeated option, though not
    // beside an unknown one.
    if (m_parser.isSet(QStringLiteral("help"))) return Outcome::Help;
    if (m_parser.isSet(QStringLiteral("help-all"))) return Outcome::HelpAll;
    if (m_parser.isSet(QStringLiteral("version"))) return Outcome::Version;
    for (const CommandOption &o : m_options) {
        if (o.valueName.isEmpty()) continue;
        // values() holds the default when the option is absent; only given values are checked.
        if (!m_parser.isSet(o.name)) continue;
        const QStringList values = m_parser.values(o.name);
        if (o.once && values.size() > 1) {
            m_error = QStringLiteral("--%1 is given %2 times ('%3'); give it once")
                          .arg(o.name)
                          .arg(values.size())
                          .arg(values.join(QStringLiteral("', '")));
            return Outcome::Error;
        }
        for (const QString &value : values) {
            // "--output --pdf x.pdf" would otherwise write the CSV to a file named "--pdf".
            if (value.startsWith(QLatin1String("--"))) {
                m_error = QStringLiteral("--%1 needs a %2, not '%3' (its value is missing?)").arg(o.name, o.valueName, value);
                return Outcome::Error;
            }
        }
    }
    // After the values: "--output --pdf x.pdf" leaves x.pdf over, and the cause is --output.
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("unexpected argument '%1' (--help lists the options)").arg(m_parser.positionalArguments().first());
        return Outcome::Error;
    }
    return Outcome::Run;
}

QString OptionTable::Check()
{
    for (const CommandOption &o : m_options) {
        // Defaults are not checked, only values given.
        if (!o.problem || !m_parser.isSet(o.name)) continue;
        for (const QString &value : m_parser.values(o.name)) {
            // Stops at the first problem, in the order of the rows.
            if (const QString problem = o.problem(value); !problem.isEmpty())
                return m_error = QStringLiteral("--%1: %2").arg(o.name, problem);
        }
    }
    return m_error = QString();
}

QString OptionTable::HelpText(const QString &program) const
{
    return m_parser.helpText().replace(QLatin1String("<executable_name>"), program);
}

void OptionTable::ShowHelpAll(int argc, char **argv)
{
    // Must be set before the application object is built, which picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    m_parser.process(app);   // prints the help with Qt's options and exits
    // Keeps the [[noreturn]] promise should process() return.
    std::exit(0);
}
