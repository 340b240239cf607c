#pragma once
// The files one run writes (--output, --pdf, --xlsx, --explain). Each is written to a scratch file in its
// target's folder and moved into place only once the whole run has succeeded. A run that fails,
// or is stopped by SIGINT, SIGTERM or SIGHUP, leaves none of them: a file an earlier run left at
// one of the targets is removed too, since the readers of a monthly job pick files by name and
// an old file must not pass for this run's.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class BatchOutputs {
public:
    // Option name and path of each file; the database is never written or removed.
    BatchOutputs(const QList<QPair<QString, QString>> &files, const QString &database);
    // Discards what has not been committed.
    ~BatchOutputs();
    BatchOutputs(const BatchOutputs &) = delete;
    BatchOutputs &operator=(const BatchOutputs &) = delete;

    // Why the files named cannot be this run's outputs (a folder, the database, one file named
    // twice); empty when they can.
    QString Problem() const;
    // Makes the scratch files, which proves each folder can be written. Raises Exception naming
    // the option, the folder and the cause.
    void Open();
    // The scratch file the output of `option` is written to.
    QString Scratch(const QString &option) const;
    // Puts every scratch file in place. Raises Exception when one cannot be moved (Discard then
    // removes those already in place too).
    void Commit();
    // Removes the scratch files and whatever stands at the targets; returns a message for each
    // file that could not be removed.
    QStringList Discard();
    // After Commit: the outputs stay whatever happens next.
    void Keep();

private:
    struct File {
        QString option;
        QString given;      // as named on the command line
        QString target;     // a link to a file is followed
        QString scratch;
        bool committed = false;
    };
    void armSignals();
    void disarmSignals();
    std::vector<File> m_files;
    QString m_database;
    bool m_done = false;
    std::vector<std::string> m_signalPaths;
};
