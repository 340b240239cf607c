#pragma once
// velmora-ven111-batch started as its users start it: its own environment, standard error split
// into its messages and the lines in which it says what it did to the user's files.
#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

struct Result {
    int status = -1;        // -1: ended by a signal
    QByteArray output;      // the --output file, or standard output
    QString errors;         // standard error, less the lines on the user's files
    QStringList files;      // what the run says it did to the user's files, a line each
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// March 2026 for user TESTE, company 1: the fixture's month.
inline const QStringList kMarch{QStringLiteral("--user"), QStringLiteral("teste"), QStringLiteral("--company"), QStringLiteral("1"),
                                QStringLiteral("--from"), QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-31")};

// Every name in a folder, hidden ones included.
inline QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The files in a folder (a copy of the fixture with what stands beside it), with their digests.
inline QMap<QString, QByteArray> digests(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : namesIn(folder))
        files.insert(name, QCryptographicHash::hash(fileBytes(QDir(folder).filePath(name)), QCryptographicHash::Sha256));
    return files;
}

// The program with exactly these arguments; `env` sets ("NAME=value") or removes ("NAME")
// variables.
inline void startBatch(QProcess &p, const QStringList &args, const QStringList &env = {})
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("QT_QPA_PLATFORM"));      // the program sets it itself
    for (const QString &v : env) {
        const int eq = v.indexOf(QLatin1Char('='));
        if (eq < 0) e.remove(v);
        else e.insert(v.left(eq), v.mid(eq + 1));
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VELMORA_BATCH_PROGRAM), args);
}

// Waits for the end; the output is standard output.
inline Result finishBatch(QProcess &p)
{
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    static const QRegularExpression fileLine(QStringLiteral("^velmora-ven111-batch: (gravado|substituído|removido|mantido): "));
    Result r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (fileLine.match(line).hasMatch()) r.files << line.mid(int(strlen("velmora-ven111-batch: ")));
        else r.errors += line + QLatin1Char('\n');
    }
    r.output = p.readAllStandardOutput();
    return r;
}
