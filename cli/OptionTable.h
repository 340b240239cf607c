#pragma once
// The command lines of the project's programs (velmora-host, velmora-ven111-batch): one row per
// option with the check its value must pass. The whole command line is checked before anything
// is opened or created.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct CommandOption {
    QString name;
    QString valueName;                                 // empty: a switch
    QString help;
    QString defaultValue;
    std::function<QString(const QString &)> problem;   // why a value is refused; empty when fine
    bool once = false;                                 // refused when given twice (else the last counts)
};

class OptionTable {
public:
    enum class Outcome { Run, Help, HelpAll, Version, Error };

    OptionTable(const QString &description, std::vector<CommandOption> options);
    // Read, then Check.
    Outcome Parse(const QStringList &arguments);
    // Reads the options and their values. Refuses, besides what QCommandLineParser refuses,
    // positional arguments, an option given twice that may be given once, and a value that
    // starts with "--" (an option name taken as the value of the option before it): after Run,
    // every given value is the one the user meant for its option.
    Outcome Read(const QStringList &arguments);
    // The rows' checks of the values read; sets and returns the error (empty when all pass).
    QString Check();

    QString Value(const QString &name) const { return m_parser.value(name); }
    QStringList Values(const QString &name) const { return m_parser.values(name); }
    bool IsSet(const QString &name) const { return m_parser.isSet(name); }
    // Help is asked for before any application object exists, so the program's name is filled in here.
    QString HelpText(const QString &program) const;
    QString ErrorText() const { return m_error; }
    // --help-all: Qt's own options are known only to an application object, so one without a
    // display is made for them. Prints the help and ends the program.
    [[noreturn]] void ShowHelpAll(int argc, char **argv);

private:
    std::vector<CommandOption> m_options;
    QCommandLineParser m_parser;
    QString m_error;
};

// Why `value` is not a locale the programs can write numbers and dates in; empty when it is one.
QString LocaleProblem(const QString &value);
