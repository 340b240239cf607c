#pragma once
// velmora-host's options: one row per option, with the check its value must pass. The whole
// command line is checked before anything is opened or created.
#include <QCommandLineParser>
#include <QString>
#include <functional>
#include <vector>

struct HostOption {
    QString name;
    QString valueName;                                 // empty: a switch
    QString help;
    QString defaultValue;
    std::function<QString(const QString &)> problem;   // why a value is refused; empty when fine
};

class HostCommandLine {
public:
    enum class Outcome { Run, Help, HelpAll, Version, Error };

    HostCommandLine();
    Outcome Parse(const QStringList &arguments);

    QString Value(const QString &name) const { return m_parser.value(name); }
    bool IsSet(const QString &name) const { return m_parser.isSet(name); }
    // Help is asked for before any application object exists, so the program's name is filled in here.
    QString HelpText() const;
    // Prints the help for --help or --help-all and returns the exit status. Qt's own options
    // (--help-all) are known only to an application object: one without a display is made for them.
    int ShowHelp(Outcome which, int argc, char **argv);
    QString ErrorText() const { return m_error; }

    // Where the demo database lives unless --db names another one.
    static QString DefaultDatabasePath();
    // Demo users are Brazilian: numbers and dates follow this locale unless --locale names another.
    static QString DemoLocale() { return QStringLiteral("pt_BR"); }

private:
    std::vector<HostOption> m_options;
    QCommandLineParser m_parser;
    QString m_error;
};
