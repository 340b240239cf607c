#pragma once
// The files one run writes (--output, --pdf, --xlsx, --explain), and what the run may do to the
// files a user already has at those paths:
// - the named path is the output: a symbolic link there is refused, and the file is renamed
//   onto the path itself, never onto what a link points to;
// - the database and its -wal, -shm and -journal files are refused, by name and by identity;
// - each file is written to a scratch file beside its target (".july.pdf.Ab12Cd.part"), locked
//   through a lock file of the same run (".july.pdf.Ab12Cd.lock"), and renamed into place only
//   when the whole run has succeeded; the folder is synced after each rename, but among the
//   files one Add names, only before the last of them (their index) and after it;
// - a run that fails, or is stopped by a signal, removes its scratch files, and at its paths
//   only the files it saw there at its start (same device, inode, size and modification time);
// - scratch files of runs that no longer hold their lock (killed) are removed by the next run
//   that writes the same path.
// Every older file removed or replaced, every file written and every leftover removed is said
// on standard error, one line each.
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <ctime>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class BatchOutputs {
public:
    // Option name and path of each file. What stands at each path now is what this run saw at
    // its start. `prefix` begins every line the outputs write on standard error.
    BatchOutputs(const QList<QPair<QString, QString>> &files, const QString &database, const QString &prefix);
    // Discards what has not been kept.
    ~BatchOutputs();
    BatchOutputs(const BatchOutputs &) = delete;
    BatchOutputs &operator=(const BatchOutputs &) = delete;

    // Why the files named cannot be this run's outputs (a folder, a link, the database or one
    // of its files, one file named twice); empty when they can.
    QString Problem() const;
    // Removes what killed runs left at these paths, then makes the lock and scratch files, which
    // proves each folder can be written. Raises Exception naming the option, the folder and
    // the cause.
    void Open();
    // Files known only once the report has run (one per agent): checked and opened as Open does,
    // and from then on one set with the others. What stands at their paths now is what the run
    // saw. Raises Exception as Open does, or with the problem of a path that cannot be an output.
    void Add(const QList<QPair<QString, QString>> &files);
    // The scratch file the output of `option` is written to.
    QString Scratch(const QString &option) const;
    // That scratch file, opened to be written from its start, never through a link put in its
    // place. Raises Exception with the cause, for the caller to name the file.
    std::unique_ptr<QFile> OpenScratch(const QString &option) const;
    // Puts every scratch file in place. Raises Exception when one cannot be moved (Discard then
    // removes those already in place too).
    void Commit();
    // The run failed: removes the scratch files, the files this run put in place, and the older
    // files it saw at its start that still stand unchanged at its paths.
    void Discard();
    // After Commit: the outputs stay whatever happens next.
    void Keep();

    // What stands at a path, as far as this run tells one file from another.
    struct Identity {
        bool exists = false;
        bool regular = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    // One output; the std::string members and the identities are what a signal handler reads.
    struct File {
        QString option;
        QString given;      // as named on the command line
        QString folder;     // absolute
        QString name;       // the last part of the path, never followed
        QString key;        // the path with its folder's links resolved: one target, one key
        QString problem;    // why it cannot be an output; such a path is never touched
        Identity start;     // what stood at the path when the run started
        QString scratch;    // full paths
        QString lock;
        int folderFd = -1;
        int lockFd = -1;
        bool committed = false;
        bool syncLater = false;     // the folder is synced after a later file's rename
        Identity written;   // the file this run put in place
        std::string scratchName, lockName, targetName;
        std::string removedOlder, removedOwn, keptChanged, notRemoved;
    };

private:
    void add(const QList<QPair<QString, QString>> &files);
    void open(size_t first);
    void sweep(File &f, const QStringList &entries);
    const File *find(const QString &option) const;
    void say(const QString &text) const;
    std::vector<File> m_files;
    QString m_prefix;
    QString m_database;
    bool m_done = false;
};
