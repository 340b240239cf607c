#pragma once
// Small file helpers of the output tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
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
