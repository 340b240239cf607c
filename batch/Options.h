#pragma once
// The command line of velmora-ven111-batch: the VEN111 screen's filters as options.
#include <QDate>
#include <QString>
#include <QStringList>

struct BatchOptions {
    QString database;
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
    bool help = false;
};

struct BatchParse {
    BatchOptions options;
    QString error;      // empty when the command line is valid
};

BatchParse ParseBatchOptions(const QStringList &arguments);
QString BatchUsage();
