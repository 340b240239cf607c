#pragma once
// The command line of velmora-ven111-batch: the VEN111 screen's filters and the files to write.
#include "cli/OptionTable.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct BatchOptions {
    QString database;   // velmora-host's demo database unless --database names another
    QString user;
    qint64 company = 0;
    qint64 agent = 0;
    // Null when missing or empty: the screen's date box is then left empty.
    QDate from;
    QDate to;
    // Memo lines, in order (blank ones included).
    QStringList teams;
    QString output;     // empty: standard output
    QString pdf;
    QString xlsx;
    QString reportXlsx; // the printed report as a workbook
    QString explain;    // the rows behind the report's figures, as CSV
    QString perAgent;   // folder of the statements per agent
    QString locale;     // what a person reads: the PDF, the spreadsheet's texts
};

class BatchCommandLine {
public:
    BatchCommandLine();

    // The options and the files they name, as far as the command line can be read. Error: the
    // arguments cannot be read (unknown option, a value missing); nothing is known then.
    OptionTable::Outcome Read(const QStringList &arguments);
    // The files the command line names (--output, --pdf, --xlsx, --report-xlsx, --explain), once read: option and path.
    QList<QPair<QString, QString>> Outputs() const;
    // The database, once read: --database, or velmora-host's demo database.
    QString Database() const;
    bool DatabaseNamed() const { return m_table.IsSet(QStringLiteral("database")); }
    // The values' checks; false with ErrorText() when one is refused. Fills Options().
    bool Check();

    const BatchOptions &Options() const { return m_options; }
    QString ErrorText() const { return m_error; }
    QString HelpText() const;

    static QString DefaultLocale() { return QStringLiteral("pt_BR"); }

private:
    OptionTable m_table;
    BatchOptions m_options;
    QString m_error;
};
