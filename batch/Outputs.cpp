#include "batch/Outputs.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using File = BatchOutputs::File;
using Identity = BatchOutputs::Identity;

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }
QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
std::string bytes(const QString &text) { return QFile::encodeName(text).toStdString(); }

Identity identityOf(const struct stat &st)
{
    Identity id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
}

bool sameFile(const struct stat &st, const Identity &id)
{
    return id.exists && st.st_dev == id.device && st.st_ino == id.inode && st.st_size == id.size
        && st.st_mtim.tv_sec == id.modified.tv_sec && st.st_mtim.tv_nsec == id.modified.tv_nsec;
}

// A signal that ends the process: the run stops and withdraws its files. Faults come back to
// the handler that was there before (a sanitizer's, or the default) once the files are gone.
const int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};
const int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Read by the signal handler; set before the handlers are installed, changed only while the
// stops are blocked.
const std::vector<File> *g_files = nullptr;
volatile sig_atomic_t g_withdrawn = 0;
pthread_t g_mainThread;
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];

void writeAll(const std::string &text)
{
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

enum class Outcome { Nothing, RemovedOlder, RemovedOwn, KeptChanged, NotRemoved };

// Removes the scratch file, then at the target the file this run put there or the older file it
// saw at its start, if either still stands unchanged, then the lock. Async-signal-safe: the
// signal handler runs it too. The folder's lock keeps another run's rename out of the gap
// between the look and the removal.
Outcome withdraw(const File &f, int *error)
{
    if (!f.problem.isEmpty() || f.folderFd < 0) return Outcome::Nothing;
    if (!f.scratchName.empty() && !f.committed) ::unlinkat(f.folderFd, f.scratchName.c_str(), 0);
    Outcome outcome = Outcome::Nothing;
    ::flock(f.folderFd, LOCK_EX);
    struct stat st;
    if (::fstatat(f.folderFd, f.targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool own = f.committed && st.st_dev == f.written.device && st.st_ino == f.written.inode;
        const bool older = !f.committed && f.start.regular && sameFile(st, f.start);
        if (own || older) {
            if (::unlinkat(f.folderFd, f.targetName.c_str(), 0) == 0) {
                outcome = own ? Outcome::RemovedOwn : Outcome::RemovedOlder;
            } else {
                *error = errno;
                outcome = Outcome::NotRemoved;
            }
        } else {
            outcome = Outcome::KeptChanged;
        }
    }
    ::flock(f.folderFd, LOCK_UN);
    if (!f.lockName.empty()) ::unlinkat(f.folderFd, f.lockName.c_str(), 0);
    return outcome;
}

void withdrawAll()
{
    const std::vector<File> *files = g_files;
    if (!files || g_withdrawn) return;
    g_withdrawn = 1;
    for (const File &f : *files) {
        int error = 0;
        switch (withdraw(f, &error)) {
        case Outcome::RemovedOlder: writeAll(f.removedOlder); break;
        case Outcome::RemovedOwn: writeAll(f.removedOwn); break;
        case Outcome::KeptChanged: writeAll(f.keptChanged); break;
        case Outcome::NotRemoved: writeAll(f.notRemoved); break;
        case Outcome::Nothing: break;
        }
    }
}

bool isFault(int signal)
{
    for (int s : kFaults)
        if (s == signal) return true;
    return false;
}

extern "C" void onSignal(int signal, siginfo_t *info, void *)
{
    const int saved = errno;
    // A stop sent to the process may land on any thread (the toolkit starts some); the files
    // are the main thread's, which blocks stops while it changes them: it takes the signal.
    if (!isFault(signal) && !::pthread_equal(::pthread_self(), g_mainThread)) {
        ::pthread_kill(g_mainThread, signal);
        errno = saved;
        return;
    }
    withdrawAll();
    ::sigaction(signal, &g_previous[signal], nullptr);
    errno = saved;
    // A fault raised by an instruction happens again on return, now to the earlier handler.
    if (isFault(signal) && info && info->si_code > 0) return;
    ::raise(signal);
}

extern "C" void onExit() { withdrawAll(); }

// Stops wait while the files and what the handler knows of them change.
class BlockStops {
public:
    BlockStops()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (int s : kStops) sigaddset(&stops, s);
        ::sigprocmask(SIG_BLOCK, &stops, &m_previous);
    }
    ~BlockStops() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    BlockStops(const BlockStops &) = delete;
    BlockStops &operator=(const BlockStops &) = delete;

private:
    sigset_t m_previous;
};

void arm(const std::vector<File> *files)
{
    g_mainThread = ::pthread_self();
    g_withdrawn = 0;
    g_files = files;
    static bool atExit = std::atexit(onExit) == 0;
    (void)atExit;
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int s : kStops) sigaddset(&action.sa_mask, s);
    auto install = [&](int s) {
        // Armed again when files join the set: the earlier handler stays the one passed on to.
        if (g_installed[s]) return;
        struct sigaction previous {};
        ::sigaction(s, nullptr, &previous);
        // A signal ignored at start (nohup) stays ignored.
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
        g_previous[s] = previous;
        g_installed[s] = ::sigaction(s, &action, nullptr) == 0;
    };
    for (int s : kStops) install(s);
    for (int s : kFaults) install(s);
    // A file grown past the size limit is a write error of the run, not a silent death.
    std::signal(SIGXFSZ, SIG_IGN);
}

void disarm()
{
    for (int s = 1; s < NSIG; ++s)
        if (g_installed[s]) {
            ::sigaction(s, &g_previous[s], nullptr);
            g_installed[s] = false;
        }
    g_files = nullptr;
}

// The permissions a new file gets from this process (0666 less the umask).
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString folderKey(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// A run's tag: letters and digits only, so that a name parses back to one target.
const QRegularExpression &leftoverName()
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9]{6})\\.(part|lock)(\\..*)?$"));
    return re;
}

QString newTag()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i) tag += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    return tag;
}

} // namespace

BatchOutputs::BatchOutputs(const QList<QPair<QString, QString>> &files, const QString &database, const QString &prefix)
    : m_prefix(prefix), m_database(database)
{
    add(files);
}

void BatchOutputs::Add(const QList<QPair<QString, QString>> &files)
{
    const size_t first = m_files.size();
    {
        // The stop handlers walk m_files: it may not move under them.
        BlockStops block;
        add(files);
        // Their folder is synced once, when all but the last are in place, and after the last.
        for (size_t i = first; i + 1 < m_files.size(); ++i) m_files[i].syncLater = true;
    }
    if (const QString problem = Problem(); !problem.isEmpty()) throw Exception(problem);
    open(first);
}

void BatchOutputs::add(const QList<QPair<QString, QString>> &files)
{
    const QString &database = m_database;
    // The database's files, by every name SQLite may give them and by identity: they may not
    // exist yet.
    struct DatabaseFile {
        QString path;
        QString suffix;
    };
    std::vector<DatabaseFile> names;
    std::vector<std::pair<Identity, QString>> identities;
    const QFileInfo db(database);
    QStringList bases{db.absoluteFilePath(), QDir(folderKey(db.absolutePath())).filePath(db.fileName())};
    if (const QString c = db.canonicalFilePath(); !c.isEmpty()) bases << c;
    for (const QString &base : bases)
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            names.push_back({base + suffix, suffix});
            struct stat st;
            if (::stat(QFile::encodeName(base + suffix).constData(), &st) == 0) identities.emplace_back(identityOf(st), suffix);
        }

    // Each folder's links resolved once; the files already in the set by key and by identity.
    QHash<QString, QString> folderKeys;
    auto keyOf = [&](const QString &folder) {
        auto it = folderKeys.find(folder);
        if (it == folderKeys.end()) it = folderKeys.insert(folder, QDir(folderKey(folder)).path());
        return *it;
    };
    QHash<QString, size_t> byKey;
    std::map<std::pair<dev_t, ino_t>, size_t> byIdentity;
    auto remember = [&](const File &f, size_t i) {
        byKey.insert(f.key, i);
        if (f.start.exists) byIdentity.emplace(std::make_pair(f.start.device, f.start.inode), i);
    };
    for (size_t i = 0; i < m_files.size(); ++i) remember(m_files[i], i);

    for (const auto &[option, path] : files) {
        File f;
        f.option = option;
        f.given = path;
        const QFileInfo info(path);
        f.folder = info.absolutePath();
        f.name = info.fileName();
        f.targetName = bytes(f.name);
        f.folderFd = ::open(QFile::encodeName(f.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (f.folderFd >= 0 && !f.name.isEmpty() && ::fstatat(f.folderFd, f.targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            f.start = identityOf(st);
        f.key = QDir(keyOf(f.folder)).filePath(f.name);
        const QString &key = f.key;

        if (f.start.exists && S_ISLNK(st.st_mode)) {
            f.problem = QStringLiteral("--%1: %2 is a symbolic link (to %3); name the file itself: a link is never followed or replaced")
                            .arg(option, quoted(path), quoted(info.symLinkTarget()));
        }
        for (const DatabaseFile &d : names)
            if (f.problem.isEmpty() && key == d.path)
                f.problem = d.suffix.isEmpty() ? QStringLiteral("--%1: %2 is the database the report reads").arg(option, quoted(path))
                                               : QStringLiteral("--%1: %2 is the database's %3 file; the database's files are never outputs")
                                                     .arg(option, quoted(path), d.suffix);
        for (const auto &[id, suffix] : identities)
            if (f.problem.isEmpty() && f.start.exists && f.start.device == id.device && f.start.inode == id.inode)
                f.problem = suffix.isEmpty() ? QStringLiteral("--%1: %2 is the database the report reads").arg(option, quoted(path))
                                             : QStringLiteral("--%1: %2 is the database's %3 file; the database's files are never outputs")
                                                   .arg(option, quoted(path), suffix);
        if (f.problem.isEmpty() && (f.name.isEmpty() || (f.start.exists && S_ISDIR(st.st_mode))))
            f.problem = QStringLiteral("--%1: %2 is a folder; name a file in it").arg(option, quoted(path));
        if (f.problem.isEmpty() && f.start.exists && !f.start.regular)
            f.problem = QStringLiteral("--%1: %2 is not a regular file").arg(option, quoted(path));
        if (f.problem.isEmpty()) {
            auto other = byKey.find(key);
            const auto sameInode = f.start.exists ? byIdentity.find({f.start.device, f.start.inode}) : byIdentity.end();
            const File *same = other != byKey.end() ? &m_files[*other] : sameInode != byIdentity.end() ? &m_files[sameInode->second] : nullptr;
            if (same) f.problem = QStringLiteral("--%1 and --%2 name the same file %3").arg(same->option, option, quoted(path));
        }
        const QString line = m_prefix + QStringLiteral("%1: ") + path + QStringLiteral(" (%2)\n");
        f.removedOlder = bytes(line.arg(QStringLiteral("removido"), QStringLiteral("de uma execução anterior")));
        f.removedOwn = bytes(line.arg(QStringLiteral("removido"), QStringLiteral("gravado por esta execução, que não terminou")));
        f.keptChanged = bytes(line.arg(QStringLiteral("mantido"), QStringLiteral("não é desta execução: apareceu ou mudou durante ela")));
        f.notRemoved = bytes(m_prefix + QStringLiteral("--%1: %2 could not be removed\n").arg(option, quoted(path)));
        remember(f, m_files.size());
        m_files.push_back(std::move(f));
    }
}

BatchOutputs::~BatchOutputs()
{
    if (!m_done) Discard();
}

QString BatchOutputs::Problem() const
{
    for (const File &f : m_files)
        if (!f.problem.isEmpty()) return f.problem;
    return {};
}

void BatchOutputs::say(const QString &text) const { writeAll(bytes(m_prefix + text + QLatin1Char('\n'))); }

// Leftovers of runs at this path: a run holds its lock file locked until it ends, and makes it
// before its scratch file; a tag whose lock is free, or gone, belongs to no running run.
void BatchOutputs::sweep(File &f, const QStringList &folderEntries)
{
    const QString prefix = QLatin1Char('.') + f.name + QLatin1Char('.');
    // Compared as text: a name may hold the wildcards of a name filter.
    QStringList entries;
    for (const QString &entry : folderEntries)
        if (entry.startsWith(prefix)) entries << entry;
    QStringList tags;
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = leftoverName().match(entry.mid(prefix.size()));
        if (m.hasMatch() && !tags.contains(m.captured(1))) tags << m.captured(1);
    }
    const QString shown = QFileInfo(f.given).path();
    for (const QString &tag : tags) {
        const std::string lock = bytes(prefix + tag + QStringLiteral(".lock"));
        const int fd = ::openat(f.folderFd, lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool free = fd >= 0 ? ::flock(fd, LOCK_EX | LOCK_NB) == 0 : errno == ENOENT;
        if (free) {
            for (const QString &entry : entries)
                if (entry.startsWith(prefix + tag + QStringLiteral(".part"))
                    && ::unlinkat(f.folderFd, bytes(entry).c_str(), 0) == 0)
                    say(QStringLiteral("removido: %1 (arquivo temporário de uma execução interrompida)").arg(QDir(shown).filePath(entry)));
            if (fd >= 0 && ::unlinkat(f.folderFd, lock.c_str(), 0) == 0)
                say(QStringLiteral("removido: %1 (arquivo temporário de uma execução interrompida)")
                        .arg(QDir(shown).filePath(prefix + tag + QStringLiteral(".lock"))));
        }
        if (fd >= 0) ::close(fd);
    }
}

void BatchOutputs::Open() { open(0); }

void BatchOutputs::open(size_t first)
{
    BlockStops block;
    // The handlers are armed whatever happens: what was made so far goes with a stop.
    struct Arm {
        std::vector<File> *files;
        ~Arm() { arm(files); }
    } armed{&m_files};
    // Each folder listed once: a set of statements has hundreds of files in one.
    QHash<QString, QStringList> listed;
    for (size_t i = first; i < m_files.size(); ++i) {
        File &f = m_files[i];
        const QFileInfo folder(f.folder);
        if (!folder.exists())
            throw Exception(QStringLiteral("--%1: folder %2 does not exist (for %3)").arg(f.option, quoted(QFileInfo(f.given).path()), quoted(f.given)));
        if (!folder.isDir() || f.folderFd < 0)
            throw Exception(QStringLiteral("--%1: %2 is not a folder (for %3)").arg(f.option, quoted(QFileInfo(f.given).path()), quoted(f.given)));
        auto entries = listed.find(f.folder);
        if (entries == listed.end())
            entries = listed.insert(f.folder, QDir(f.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        sweep(f, *entries);
        // Hidden, and not ending in the target's extension: no reader takes it for an output.
        for (int attempt = 0;; ++attempt) {
            if (attempt == 100)
                throw Exception(QStringLiteral("--%1: no lock file can be made in folder %2 (for %3)")
                                    .arg(f.option, quoted(QFileInfo(f.given).path()), quoted(f.given)));
            const QString tag = newTag();
            const QString lock = QStringLiteral(".%1.%2.lock").arg(f.name, tag);
            const QString scratch = QStringLiteral(".%1.%2.part").arg(f.name, tag);
            const int lockFd = ::openat(f.folderFd, bytes(lock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (lockFd < 0 && errno == EEXIST) continue;
            if (lockFd < 0)
                throw Exception(QStringLiteral("--%1: cannot write in folder %2 (for %3): %4")
                                    .arg(f.option, quoted(QFileInfo(f.given).path()), quoted(f.given), errorText(errno)));
            // Between its making and its locking, a sweeping run may take the lock file for a
            // dead run's and remove it: then it is made again under another tag. (A file system
            // without locks has no sweeping either.)
            const int refused = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
            struct stat byFd, byName;
            const bool named = ::fstat(lockFd, &byFd) == 0
                            && ::fstatat(f.folderFd, bytes(lock).c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0
                            && byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
            if (refused == EWOULDBLOCK || !named) {
                ::close(lockFd);
                continue;
            }
            f.lockFd = lockFd;
            f.lockName = bytes(lock);
            f.lock = QDir(f.folder).filePath(lock);
            const int scratchFd = ::openat(f.folderFd, bytes(scratch).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (scratchFd < 0)
                throw Exception(QStringLiteral("--%1: cannot write in folder %2 (for %3): %4")
                                    .arg(f.option, quoted(QFileInfo(f.given).path()), quoted(f.given), errorText(errno)));
            ::close(scratchFd);
            f.scratchName = bytes(scratch);
            f.scratch = QDir(f.folder).filePath(scratch);
            break;
        }
    }
}

const BatchOutputs::File *BatchOutputs::find(const QString &option) const
{
    for (const File &f : m_files)
        if (f.option == option) return &f;
    return nullptr;
}

QString BatchOutputs::Scratch(const QString &option) const
{
    const File *f = find(option);
    return f ? f->scratch : QString();
}

std::unique_ptr<QFile> BatchOutputs::OpenScratch(const QString &option) const
{
    const File *f = find(option);
    if (!f || f->folderFd < 0 || f->scratchName.empty()) throw Exception(QStringLiteral("no scratch file is open for --%1").arg(option));
    const int fd = ::openat(f->folderFd, f->scratchName.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw Exception(errorText(errno));
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Exception(file->errorString());
    }
    return file;
}

void BatchOutputs::Commit()
{
    const mode_t newMode = newFileMode();
    auto sync = [](const File &f) {
        if (::fsync(f.folderFd) != 0)
            throw Exception(QStringLiteral("--%1: folder %2 cannot be synced after %3 was put in place: %4")
                                .arg(f.option, quoted(QFileInfo(f.given).path()), quoted(f.given), errorText(errno)));
    };
    std::vector<const File *> unsynced;     // put in place, their folders not yet synced
    for (File &f : m_files) {
        // The new file gets the old one's permissions, or those of any new file of this process.
        struct stat old;
        const bool hadFile = ::fstatat(f.folderFd, f.targetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
        ::fchmodat(f.folderFd, f.scratchName.c_str(), hadFile ? old.st_mode & 07777 : newMode, 0);
        // On disk before it takes the name: a crash leaves the old file or the whole new one.
        const int fd = ::openat(f.folderFd, f.scratchName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0 && ::fsync(fd) != 0) error = errno;
        if (fd >= 0) ::close(fd);
        if (error == 0 && !f.syncLater) {
            // What went in place before it is on disk before it is: each folder once (each
            // file has a descriptor of its own).
            std::vector<std::pair<dev_t, ino_t>> synced;
            for (const File *earlier : unsynced) {
                struct stat folder;
                const bool known = ::fstat(earlier->folderFd, &folder) == 0;
                const std::pair<dev_t, ino_t> id{known ? folder.st_dev : 0, known ? folder.st_ino : 0};
                if (known && std::find(synced.begin(), synced.end(), id) != synced.end()) continue;
                sync(*earlier);
                if (known) synced.push_back(id);
            }
            unsynced.clear();
        }
        bool replaced = false, seenAtStart = false;
        if (error == 0) {
            BlockStops block;
            ::flock(f.folderFd, LOCK_EX);
            struct stat before, mine;
            replaced = ::fstatat(f.folderFd, f.targetName.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
            seenAtStart = replaced && sameFile(before, f.start);
            if (::fstatat(f.folderFd, f.scratchName.c_str(), &mine, AT_SYMLINK_NOFOLLOW) != 0
                || ::renameat(f.folderFd, f.scratchName.c_str(), f.folderFd, f.targetName.c_str()) != 0) {
                error = errno;
            } else {
                f.written = identityOf(mine);
                f.committed = true;
            }
            ::flock(f.folderFd, LOCK_UN);
        }
        if (error != 0)
            throw Exception(QStringLiteral("--%1: the new file cannot be put in place at %2: %3").arg(f.option, quoted(f.given), errorText(error)));
        // The rename itself on disk.
        if (f.syncLater) unsynced.push_back(&f);
        else sync(f);
        if (!replaced) say(QStringLiteral("gravado: %1").arg(f.given));
        else if (seenAtStart) say(QStringLiteral("substituído: %1 (de uma execução anterior)").arg(f.given));
        else say(QStringLiteral("substituído: %1 (apareceu durante esta execução)").arg(f.given));
    }
}

void BatchOutputs::Keep()
{
    BlockStops block;
    disarm();
    for (File &f : m_files) {
        if (f.lockFd >= 0) {
            ::unlinkat(f.folderFd, f.lockName.c_str(), 0);
            ::close(f.lockFd);
            f.lockFd = -1;
        }
        if (f.folderFd >= 0) ::close(f.folderFd);
        f.folderFd = -1;
    }
    m_done = true;
}

void BatchOutputs::Discard()
{
    if (m_done) return;
    BlockStops block;
    disarm();
    for (File &f : m_files) {
        int error = 0;
        switch (withdraw(f, &error)) {
        case Outcome::RemovedOlder: say(QStringLiteral("removido: %1 (de uma execução anterior)").arg(f.given)); break;
        case Outcome::RemovedOwn: say(QStringLiteral("removido: %1 (gravado por esta execução, que não terminou)").arg(f.given)); break;
        case Outcome::KeptChanged: say(QStringLiteral("mantido: %1 (não é desta execução: apareceu ou mudou durante ela)").arg(f.given)); break;
        case Outcome::NotRemoved:
            say(QStringLiteral("--%1: %2 could not be removed (%3)").arg(f.option, quoted(f.given), errorText(error)));
            break;
        case Outcome::Nothing: break;
        }
        if (f.lockFd >= 0) ::close(f.lockFd);
        if (f.folderFd >= 0) ::close(f.folderFd);
        f.lockFd = f.folderFd = -1;
    }
    m_done = true;
}
