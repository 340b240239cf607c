#pragma once
// velmora-host's options: one row per option, with the check its value must pass. The whole
// command line is checked before anything is opened or created.
#include "cli/OptionTable.h"

class HostCommandLine {
public:
    using Outcome = OptionTable::Outcome;

    HostCommandLine();
    Outcome Parse(const QStringList &arguments) { return m_table.Parse(arguments); }

    QString Value(const QString &name) const { return m_table.Value(name); }
    bool IsSet(const QString &name) const { return m_table.IsSet(name); }
    QString HelpText() const;
    // Prints the help for --help or --help-all and returns the exit status.
    int ShowHelp(Outcome which, int argc, char **argv);
    QString ErrorText() const { return m_table.ErrorText(); }

    // Where the demo database lives unless --db names another one.
    static QString DefaultDatabasePath();
    // Demo users are Brazilian: numbers follow this locale unless --locale names another.
    static QString DemoLocale() { return QStringLiteral("pt_BR"); }
    // How the module writes dates, whatever the locale.
    static QString DateFormat() { return QStringLiteral("dd/mm/yyyy"); }

private:
    OptionTable m_table;
};
