#include "batch/Outputs.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

// Paths the signal handler removes; set before the handlers are installed, unchanged while they are.
const std::vector<std::string> *g_signalPaths = nullptr;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeOutputsAndDie(int signal)
{
    if (const std::vector<std::string> *paths = g_signalPaths)
        for (const std::string &p : *paths) ::unlink(p.c_str());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The permissions a new file gets from this process (0666 less the umask).
QFileDevice::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP) p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH) p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) p |= QFileDevice::WriteOther;
    return p;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists()) return x.canonicalFilePath() == y.canonicalFilePath();
    return x.absoluteFilePath() == y.absoluteFilePath();
}

} // namespace

BatchOutputs::BatchOutputs(const QList<QPair<QString, QString>> &files, const QString &database) : m_database(database)
{
    for (const auto &[option, path] : files) {
        File f;
        f.option = option;
        f.given = path;
        const QFileInfo info(path);
        // A link is followed to its file, as the report engine does.
        f.target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        m_files.push_back(f);
    }
}

BatchOutputs::~BatchOutputs()
{
    if (!m_done) Discard();
}

QString BatchOutputs::Problem() const
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        const File &f = m_files[i];
        const QFileInfo info(f.target);
        if (info.isDir()) return QStringLiteral("--%1: %2 is a folder; name a file in it").arg(f.option, quoted(f.given));
        if (info.exists() && !info.isFile())
            return QStringLiteral("--%1: %2 is not a regular file").arg(f.option, quoted(f.given));
        if (sameFile(f.target, m_database))
            return QStringLiteral("--%1: %2 is the database the report reads").arg(f.option, quoted(f.given));
        for (size_t j = 0; j < i; ++j)
            if (sameFile(f.target, m_files[j].target))
                return QStringLiteral("--%1 and --%2 name the same file %3").arg(m_files[j].option, f.option, quoted(f.given));
    }
    return {};
}

void BatchOutputs::Open()
{
    // A stop that comes while the scratch files are being made waits until the handlers can
    // remove them.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int s : kSignals) sigaddset(&stops, s);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    struct Unblock {
        sigset_t &previous;
        ~Unblock() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    } unblock{previous};
    // The handlers are armed whatever happens: a stop already waiting comes as soon as the mask
    // is lifted, and the scratch files made so far must go with it.
    try {
        for (File &f : m_files) {
            const QFileInfo target(f.target);
            const QFileInfo folder(target.absolutePath());
            if (!folder.exists())
                throw Exception(QStringLiteral("--%1: folder %2 does not exist (for %3)").arg(f.option, quoted(folder.filePath()), quoted(f.given)));
            if (!folder.isDir())
                throw Exception(QStringLiteral("--%1: %2 is not a folder (for %3)").arg(f.option, quoted(folder.filePath()), quoted(f.given)));
            // Hidden and not ending in the target's extension: no reader takes it for an output.
            QTemporaryFile scratch(QDir(folder.filePath()).filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
            scratch.setAutoRemove(false);
            if (!scratch.open())
                throw Exception(QStringLiteral("--%1: cannot write in folder %2 (for %3): %4")
                                    .arg(f.option, quoted(folder.filePath()), quoted(f.given), scratch.errorString()));
            f.scratch = scratch.fileName();
            scratch.close();
        }
    } catch (...) {
        armSignals();
        throw;
    }
    armSignals();
}

QString BatchOutputs::Scratch(const QString &option) const
{
    for (const File &f : m_files)
        if (f.option == option) return f.scratch;
    return {};
}

void BatchOutputs::Commit()
{
    for (File &f : m_files) {
        // The new file gets the old one's permissions, or those of any new file of this process.
        const QFileInfo old(f.target);
        QFile::setPermissions(f.scratch, old.exists() ? QFile::permissions(f.target) : newFilePermissions());
        // On disk before it takes the name: a crash leaves the old file or the whole new one.
        const QByteArray scratch = QFile::encodeName(f.scratch);
        const int fd = ::open(scratch.constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced || std::rename(scratch.constData(), QFile::encodeName(f.target).constData()) != 0) {
            throw Exception(QStringLiteral("--%1: the new file cannot be put in place at %2: %3")
                                .arg(f.option, quoted(f.given), QString::fromLocal8Bit(std::strerror(errno))));
        }
        f.committed = true;
    }
}

void BatchOutputs::Keep()
{
    disarmSignals();
    m_done = true;
}

QStringList BatchOutputs::Discard()
{
    disarmSignals();
    QStringList notes;
    for (File &f : m_files) {
        if (!f.scratch.isEmpty() && !f.committed) QFile::remove(f.scratch);
        const QFileInfo old(f.target);
        // Only a file is removed, never a folder, a device or the database.
        if (!old.isFile() || sameFile(f.target, m_database)) continue;
        QFile file(f.target);
        if (!file.remove())
            notes << QStringLiteral("--%1: the older file %2 could not be removed (%3); it is not this run's")
                         .arg(f.option, quoted(f.given), file.errorString());
    }
    m_done = true;
    return notes;
}

void BatchOutputs::armSignals()
{
    m_signalPaths.clear();
    // Targets are files or missing (Problem refuses the rest); one missing now may be committed
    // by the time a stop comes.
    for (const File &f : m_files) {
        m_signalPaths.push_back(QFile::encodeName(f.scratch).toStdString());
        if (!sameFile(f.target, m_database)) m_signalPaths.push_back(QFile::encodeName(f.target).toStdString());
    }
    g_signalPaths = &m_signalPaths;
    struct sigaction action {};
    action.sa_handler = removeOutputsAndDie;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    for (int s : kSignals) sigaction(s, &action, nullptr);
}

void BatchOutputs::disarmSignals()
{
    if (!g_signalPaths) return;
    for (int s : kSignals) std::signal(s, SIG_DFL);
    g_signalPaths = nullptr;
}
