#pragma once
// Small file helpers of the output tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/stat.h>

// A file holding `data`; false when it could not be written.
inline bool writeFile(const QString &path, const QByteArray &data = "old")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files in a folder, hidden ones included (left-over temporary files show up here).
inline int filesIn(const QString &dir) { return int(QDir(dir).entryList(QDir::Files | QDir::Hidden).size()); }

inline bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// A symbolic link named as an output, and what it must still be after a refused save: the same
// link to the same place, and the file there (when there is one) as it was.
struct LinkAtOutput {
    QString link, target;
    QByteArray targetBytes;

    // `kind`: "file" (a link to a file beside it), "dangling" (to nothing), "folder" (to a folder).
    LinkAtOutput(const QDir &dir, const QString &name, const QString &kind)
        : link(dir.filePath(name)), target(dir.filePath(kind == QLatin1String("folder") ? QStringLiteral("folder") : QStringLiteral("target")))
    {
        if (kind == QLatin1String("file")) writeFile(target, "the user's own file");
        if (kind == QLatin1String("folder")) dir.mkdir(QStringLiteral("folder"));
        targetBytes = readFile(target);
        QFile::link(target, link);
    }
    // Empty when all is as it was; else what changed.
    QString Changed() const
    {
        if (QFileInfo(link).symLinkTarget() != target) return QStringLiteral("the link was replaced or removed");
        if (readFile(target) != targetBytes) return QStringLiteral("the file the link points to changed");
        return {};
    }
};
