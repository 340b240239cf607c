// What velmora-ven111-batch does to the files at its paths, row by row: a link or one of the
// database's files named as an output is refused; a file that appears or changes during the run
// is left alone, whatever the run's end; a killed run leaves no partial file and the next run
// sweeps its scratch files; a full disk at any output fails the run with the file named and
// nothing half written.
#include "BatchFixture.h"
#include "BatchProcess.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QStringList kNoRows{QStringLiteral("--user"), QStringLiteral("teste"), QStringLiteral("--company"), QStringLiteral("1"),
                          QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-01-31")};

QString expand(QString text, const QMap<QString, QString> &places)
{
    for (auto it = places.begin(); it != places.end(); ++it) text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

const QString kLeftover = QStringLiteral("removido: %1 (arquivo temporário de uma execução interrompida)");

} // namespace

class BatchFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedOutputs_data();
    void refusedOutputs();
    void changesDuringTheRun_data();
    void changesDuringTheRun();
    void killedAtAnyMoment();
    void diskFullAtEachOutput_data();
    void diskFullAtEachOutput();
    void diskFullUnderTheStatements();

private:
    Result launch(const QStringList &args)
    {
        QProcess p;
        startBatch(p, args);
        return finishBatch(p);
    }
    QTemporaryDir m_dir;
    QString m_db;
};

void BatchFilesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("batch.db"));
    createBatchFixture(m_db);
}

// {db} is a WAL copy of the fixture whose writer holds a committed settlement in its log, {out}
// the outputs' folder, {other} a folder with someone's file target.csv.
void BatchFilesTest::refusedOutputs_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("fails");        // the run would fail (no rows) were it not refused
    QTest::addColumn<QString>("message");
    const QString link = "--output: '{out}/link.csv' is a symbolic link (to '{other}/target.csv'); name the file itself: a link "
                         "is never followed or replaced";
    const QString wal = "--output: '%1' is the database's -wal file; the database's files are never outputs";
    QTest::newRow("link into another folder, run that succeeds") << "{out}/link.csv" << false << link;
    QTest::newRow("link into another folder, run that fails") << "{out}/link.csv" << true << link;
    QTest::newRow("link to nothing") << "{out}/dangling.csv" << false
                                     << "--output: '{out}/dangling.csv' is a symbolic link (to '{other}/none.csv'); name the file "
                                        "itself: a link is never followed or replaced";
    QTest::newRow("the log, run that fails") << "{db}-wal" << true << wal.arg("{db}-wal");
    QTest::newRow("the log, run that succeeds") << "{db}-wal" << false << wal.arg("{db}-wal");
    QTest::newRow("the index") << "{db}-shm" << true
                               << "--output: '{db}-shm' is the database's -shm file; the database's files are never outputs";
    QTest::newRow("the journal, not there") << "{db}-journal" << true
                                            << "--output: '{db}-journal' is the database's -journal file; the database's files "
                                               "are never outputs";
    QTest::newRow("the database by another name") << "{dir}/db/./copy.db" << true
                                                  << "--output: '{dir}/db/./copy.db' is the database the report reads";
    QTest::newRow("the log through a linked folder") << "{dir}/dblink/copy.db-wal" << true << wal.arg("{dir}/dblink/copy.db-wal");
    QTest::newRow("the journal through a linked folder")
        << "{dir}/dblink/copy.db-journal" << true
        << "--output: '{dir}/dblink/copy.db-journal' is the database's -journal file; the database's files are never outputs";
    QTest::newRow("a hard link to the database") << "{out}/hard.db" << true
                                                 << "--output: '{out}/hard.db' is the database the report reads";
    QTest::newRow("a hard link to the log") << "{out}/hard.csv" << true << wal.arg("{out}/hard.csv");
}

void BatchFilesTest::refusedOutputs()
{
    QFETCH(QString, output);
    QFETCH(bool, fails);
    QFETCH(QString, message);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("refused-XXXXXX")));
    const QMap<QString, QString> places{{"dir", dir.path()}, {"db", dir.filePath("db/copy.db")}, {"out", dir.filePath("out")},
                                        {"other", dir.filePath("other")}};
    for (const char *folder : {"db", "out", "other"}) QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString db = places["db"];
    QVERIFY(QFile::copy(m_db, db));
    execFixture(db, {QStringLiteral("PRAGMA journal_mode = WAL")});
    const QByteArray someone = "someone else's file\n";
    writeBytes(dir.filePath("other/target.csv"), someone);
    QVERIFY(QFile::link(dir.filePath("other/target.csv"), dir.filePath("out/link.csv")));
    QVERIFY(QFile::link(dir.filePath("other/none.csv"), dir.filePath("out/dangling.csv")));
    QVERIFY(QFile::link(dir.filePath("db"), dir.filePath("dblink")));
    {
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        w.setDatabaseName(db);
        QVERIFY(w.open());
        QSqlQuery q(w);
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        QVERIFY(q.exec(kLargeSettlement));      // committed, in the log only
        QVERIFY(QFileInfo(db + "-wal").size() > 0);
        QCOMPARE(::link(QFile::encodeName(db).constData(), QFile::encodeName(dir.filePath("out/hard.db")).constData()), 0);
        QCOMPARE(::link(QFile::encodeName(db + "-wal").constData(), QFile::encodeName(dir.filePath("out/hard.csv")).constData()), 0);
        const QMap<QString, QByteArray> before = digests(dir.filePath("db"));

        const Result r = launch(QStringList{"--database", db, "--output", expand(output, places)} + (fails ? kNoRows : kMarch));
        QCOMPARE(r.status, 2);
        QCOMPARE(r.errors, "velmora-ven111-batch: " + expand(message, places) + "\n");
        QCOMPARE(r.files, QStringList());
        QCOMPARE(r.output, QByteArray());

        QCOMPARE(digests(dir.filePath("db")), before);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM norda_fin__conta_corrente_agente")) && q.next());
        QCOMPARE(q.value(0).toInt(), 7);
        w.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    QCOMPARE(QFileInfo(dir.filePath("out/link.csv")).symLinkTarget(), dir.filePath("other/target.csv"));
    QCOMPARE(fileBytes(dir.filePath("other/target.csv")), someone);
    QCOMPARE(namesIn(dir.filePath("other")), QStringList{"target.csv"});
    QCOMPARE(namesIn(dir.filePath("out")), (QStringList{"dangling.csv", "hard.csv", "hard.db", "link.csv"}));
}

// The run is held (stopped) after it has made its scratch file; meanwhile another run writes
// the same path, a link appears there, or the older file is edited; then the run succeeds,
// fails (no rows) or is stopped by SIGTERM. {path} is the output.
void BatchFilesTest::changesDuringTheRun_data()
{
    QTest::addColumn<bool>("older");        // an older file stands at the path when the run starts
    QTest::addColumn<QString>("during");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("left");      // at the path afterwards: this run's, the other's, ...
    QTest::addColumn<QString>("said");      // the run's line on the path
    const QString kept = "mantido: {path} (não é desta execução: apareceu ou mudou durante ela)";
    const QString removed = "removido: {path} (de uma execução anterior)";
    const QString replaced = "substituído: {path} (apareceu durante esta execução)";
    QTest::newRow("another run writes it, this one is stopped") << true << "another run" << "SIGTERM" << "other" << kept;
    QTest::newRow("another run writes it, none before, this one is stopped") << false << "another run" << "SIGTERM" << "other" << kept;
    QTest::newRow("another run writes it, this one fails") << true << "another run" << "failure" << "other" << kept;
    QTest::newRow("another run writes it, this one succeeds") << true << "another run" << "success" << "this run" << replaced;
    QTest::newRow("older file as it was, this one is stopped") << true << "" << "SIGTERM" << "nothing" << removed;
    QTest::newRow("older file as it was, this one fails") << true << "" << "failure" << "nothing" << removed;
    QTest::newRow("older file edited, this one fails") << true << "edit" << "failure" << "edited" << kept;
    QTest::newRow("older file edited, this one is stopped") << true << "edit" << "SIGTERM" << "edited" << kept;
    QTest::newRow("a link appears, this one succeeds") << false << "link" << "success" << "this run" << replaced;
    QTest::newRow("a link appears, this one fails") << false << "link" << "failure" << "link" << kept;
    QTest::newRow("a link appears, this one is stopped") << false << "link" << "SIGTERM" << "link" << kept;
}

void BatchFilesTest::changesDuringTheRun()
{
    QFETCH(bool, older);
    QFETCH(QString, during);
    QFETCH(QString, ending);
    QFETCH(QString, left);
    QFETCH(QString, said);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("during-XXXXXX")));
    const QString out = dir.filePath("out"), other = dir.filePath("other");
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(other));
    const QString path = QDir(out).filePath("march.csv");
    const QString db = dir.filePath("locked.db");
    QVERIFY(QFile::copy(m_db, db));
    const QByteArray someone = "someone else's file\n";
    writeBytes(QDir(other).filePath("target.csv"), someone);
    if (older) writeBytes(path, "older run's march.csv\n");

    QByteArray others;
    QProcess p;
    {
        // Until it is stopped, the run cannot get past the database.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(db);
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        startBatch(p, QStringList{"--database", db, "--output", path} + (ending == "failure" ? kNoRows : kMarch));
        QTRY_VERIFY_WITH_TIMEOUT(namesIn(out).filter(QStringLiteral(".part")).size() == 1, 60000);
        QCOMPARE(::kill(pid_t(p.processId()), SIGSTOP), 0);
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));

    if (during == "another run") {
        const Result r = launch(QStringList{"--database", m_db, "--output", path, "--agent", "2"} + kMarch);
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        others = fileBytes(path);
        QVERIFY(others.contains("Beta"));
    } else if (during == "link") {
        QVERIFY(QFile::link(QDir(other).filePath("target.csv"), path));
    } else if (during == "edit") {
        writeBytes(path, "older run's march.csv, edited by hand\n");
    }
    if (ending == "SIGTERM") QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
    QCOMPARE(::kill(pid_t(p.processId()), SIGCONT), 0);
    const Result r = finishBatch(p);
    QCOMPARE(r.status, ending == "success" ? 0 : ending == "failure" ? 3 : -1);
    QCOMPARE(r.files, QStringList{expand(said, {{"path", path}})});

    if (left == "nothing") {
        QCOMPARE(namesIn(out), QStringList());
    } else {
        QCOMPARE(namesIn(out), QStringList{"march.csv"});     // no scratch or lock file either
        if (left == "this run") QCOMPARE(fileBytes(path), fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv")));
        if (left == "other") QCOMPARE(fileBytes(path), others);
        if (left == "edited") QCOMPARE(fileBytes(path), QByteArray("older run's march.csv, edited by hand\n"));
        QCOMPARE(QFileInfo(path).isSymLink(), left == "link");
    }
    QCOMPARE(fileBytes(QDir(other).filePath("target.csv")), someone);
    QCOMPARE(namesIn(other), QStringList{"target.csv"});
}

// Killed at random moments: every target holds the older file or a whole new one, never part
// of one; the next run removes the killed run's scratch files, says so, and writes all four.
void BatchFilesTest::killedAtAnyMoment()
{
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("killed-XXXXXX")));
    const QStringList names{"march-rows.csv", "march.csv", "march.pdf", "march.xlsx"};
    auto args = [&](const QString &folder) {
        QDir().mkpath(folder);
        return QStringList{"--database", m_db, "--output", QDir(folder).filePath("march.csv"), "--pdf", QDir(folder).filePath("march.pdf"),
                           "--xlsx", QDir(folder).filePath("march.xlsx"), "--explain", QDir(folder).filePath("march-rows.csv")}
             + kMarch;
    };
    QElapsedTimer clock;
    clock.start();
    const Result reference = launch(args(dir.filePath("reference")));
    const qint64 duration = clock.elapsed();
    QCOMPARE(reference.status, 0);
    QMap<QString, QByteArray> whole;
    for (const QString &name : names) whole.insert(name, fileBytes(QDir(dir.filePath("reference")).filePath(name)));
    // The PDF and the workbook carry the time they were made: whole when they end as they must.
    auto complete = [&](const QString &name, const QByteArray &bytes) {
        if (name.endsWith(".pdf")) return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
        if (name.endsWith(".xlsx")) return bytes.startsWith("PK") && bytes.right(22).startsWith("PK\x05\x06");
        return bytes == whole[name];
    };

    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int swept = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        for (const QString &name : names) writeBytes(QDir(dir.path()).filePath("out/" + name), "older run's " + name.toUtf8());
        const int moment = int(random.bounded(quint32(duration + 1)));
        const QString where = QStringLiteral("seed %1, attempt %2, killed after %3 ms").arg(seed).arg(attempt).arg(moment);
        QProcess p;
        if (attempt == 0) {
            // Once for certain while the run holds its scratch files, whatever the machine's pace:
            // held at the database, which it reaches only once they are made.
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(m_db);
            QVERIFY(holder.open());
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            startBatch(p, args(out));
            QTRY_VERIFY_WITH_TIMEOUT(!namesIn(out).filter(QStringLiteral(".part")).isEmpty(), 60000);
            p.kill();
            QVERIFY(p.waitForFinished(60000));
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        } else {
            startBatch(p, args(out));
            if (!p.waitForFinished(moment)) {
                p.kill();
                QVERIFY(p.waitForFinished(60000));
            }
        }
        for (const QString &name : names) {
            const QByteArray bytes = fileBytes(QDir(out).filePath(name));
            QVERIFY2(bytes == "older run's " + name.toUtf8() || complete(name, bytes), qPrintable(where + ": " + name));
        }
        QStringList leftovers = namesIn(out);
        for (const QString &name : names) leftovers.removeAll(name);

        const Result next = launch(args(out));
        QCOMPARE(next.errors, QString());
        QCOMPARE(next.status, 0);
        QCOMPARE(namesIn(out), names);
        for (const QString &name : names) QVERIFY2(complete(name, fileBytes(QDir(out).filePath(name))), qPrintable(where + ": " + name));
        for (const QString &leftover : leftovers)
            QVERIFY2(next.files.contains(kLeftover.arg(QDir(out).filePath(leftover))), qPrintable(where + ": " + next.files.join('\n')));
        if (!leftovers.isEmpty()) ++swept;
    }
    QVERIFY2(swept > 0, "the kill while the scratch files stood left none to sweep");
}

// A full file system at one output: mounted small, filled, with an older file at that output
// (and at the others, on a roomy one) from the start.
void BatchFilesTest::diskFullAtEachOutput_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--output") << "output";
    QTest::newRow("--pdf") << "pdf";
    QTest::newRow("--xlsx") << "xlsx";
    QTest::newRow("--explain") << "explain";
}

// Mounts a small file system at `full`; empty when it is mounted, else why not.
QString mountSmall(const QString &full)
{
    if (::geteuid() != 0) return QStringLiteral("a full file system is mounted for the test, which needs root");
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
        return QStringLiteral("a small file system cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Fills the file system at `full` with one file, "filler"; whether nothing is left.
bool fill(const QString &full)
{
    QFile filler(QDir(full).filePath("filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {}
    struct statvfs fs;
    return ::statvfs(QFile::encodeName(full).constData(), &fs) == 0 && fs.f_bavail == 0;
}

void BatchFilesTest::diskFullAtEachOutput()
{
    QFETCH(QString, option);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("full-XXXXXX")));
    const QString full = dir.filePath("full"), roomy = dir.filePath("roomy");
    QVERIFY(QDir().mkpath(full) && QDir().mkpath(roomy));
    if (const QString skip = mountSmall(full); !skip.isEmpty()) QSKIP(qPrintable(skip));
    auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(full).constData(), MNT_DETACH); });

    const QList<QPair<QString, QString>> files{{"output", "march.csv"}, {"pdf", "march.pdf"}, {"xlsx", "march.xlsx"}, {"explain", "march-rows.csv"}};
    QStringList args{"--database", m_db};
    QStringList said;
    for (const auto &[name, file] : files) {
        const QString path = QDir(name == option ? full : roomy).filePath(file);
        writeBytes(path, "older run's " + file.toUtf8());
        args << "--" + name << path;
        said << QStringLiteral("removido: %1 (de uma execução anterior)").arg(path);
    }
    QVERIFY(fill(full));

    const Result r = launch(args + kMarch);
    QCOMPARE(r.status, 1);
    const QString target = QDir(full).filePath(files[int(std::find_if(files.begin(), files.end(), [&](const auto &f) { return f.first == option; }) - files.begin())].second);
    QVERIFY2(r.errors.startsWith(QStringLiteral("velmora-ven111-batch: --%1: '%2' cannot be written: ").arg(option, target))
                 && r.errors.count('\n') == 1,
             qPrintable(r.errors));
    // The workbook's writer words its failure without the cause.
    if (option != "xlsx") QVERIFY2(r.errors.contains("No space left on device"), qPrintable(r.errors));
    QCOMPARE(r.files, said);
    QCOMPARE(namesIn(full), QStringList{"filler"});
    QCOMPARE(namesIn(roomy), QStringList());
}

// A full disk under the statements per agent: the run fails naming the statement it could not
// write, and neither the set nor the run's other files are left.
void BatchFilesTest::diskFullUnderTheStatements()
{
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("full-XXXXXX")));
    const QString full = dir.filePath("full"), roomy = dir.filePath("roomy");
    QVERIFY(QDir().mkpath(full) && QDir().mkpath(roomy));
    if (const QString skip = mountSmall(full); !skip.isEmpty()) QSKIP(qPrintable(skip));
    auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(full).constData(), MNT_DETACH); });
    QVERIFY(fill(full));

    const QString csv = QDir(roomy).filePath("march.csv");
    const Result r = launch(QStringList{"--database", m_db, "--output", csv, "--per-agent", full} + kMarch);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.errors.startsWith(QStringLiteral("velmora-ven111-batch: --per-agent: '%1/VEN111_2026-03-01_2026-03-31_").arg(full))
                 && r.errors.contains("No space left on device") && r.errors.count('\n') == 1,
             qPrintable(r.errors));
    QCOMPARE(namesIn(full), QStringList{"filler"});
    QCOMPARE(namesIn(roomy), QStringList());
}

QTEST_MAIN(BatchFilesTest)
#include "tst_batch_files.moc"
