// One run reads one committed state: a writer that commits and checkpoints while the run reads
// a WAL database (which had no writer when the run opened it) neither fails the run nor mixes
// two states in its files: the CSV and the rows behind it are those of the state before the
// commit or of the state after it, whole.
#include "BatchFixture.h"
#include "BatchProcess.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether process `pid` is inside a read transaction of a WAL database: a reader holds one of
// the five read slots of the -shm file (bytes 123 to 127) for as long as it lasts.
bool reading(int shm, qint64 pid)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 123;
    probe.l_len = 5;
    return ::fcntl(shm, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid == pid;
}

} // namespace

class BatchSnapshotTest : public QObject {
    Q_OBJECT
private slots:
    void writerDuringTheRun();

private:
    // A WAL copy of the fixture with nothing beside it; `more` is committed first.
    QString walCopy(const QString &name, const QStringList &more = {})
    {
        if (m_fixture.isEmpty()) {
            m_fixture = m_dir.filePath(QStringLiteral("fixture.db"));
            createBatchFixture(m_fixture);
        }
        const QString db = m_dir.filePath(name);
        QFile::copy(m_fixture, db);
        execFixture(db, more + QStringList{QStringLiteral("PRAGMA journal_mode = WAL")});
        return db;
    }
    QTemporaryDir m_dir;
    QString m_fixture;
};

void BatchSnapshotTest::writerDuringTheRun()
{
    auto args = [&](const QString &db) {
        return QStringList{"--database", db, "--output", db + ".csv", "--explain", db + "-rows.csv"} + kMarch;
    };
    auto files = [&](const QString &db) { return fileBytes(db + ".csv") + "\n--\n" + fileBytes(db + "-rows.csv"); };
    const QString before = walCopy("before.db"), after = walCopy("after.db", {kLargeSettlement});
    for (const QString &db : {before, after}) {
        QProcess p;
        startBatch(p, args(db));
        const Result r = finishBatch(p);
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
    }
    QVERIFY(files(before) != files(after));

    // The writer commits at a varied moment after the run is seen reading; proven: it was still
    // reading once the writer had committed and checkpointed.
    const int delays[] = {0, 1, 2, 4, 8, 15, 30, 60};
    int proven = 0, sawBefore = 0;
    const int attempts = 12;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString db = walCopy(QStringLiteral("attempt%1.db").arg(attempt));
        const QString where = QStringLiteral("attempt %1").arg(attempt);
        QProcess p;
        startBatch(p, args(db));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(db + "-shm") || p.state() == QProcess::NotRunning, 60000);
        QVERIFY2(QFileInfo::exists(db + "-shm"), "the run read the WAL database without its index, as no reader beside a writer may");
        const int shm = ::open(QFile::encodeName(db + "-shm").constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(shm >= 0);
        bool during = false;
        {
            QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            w.setDatabaseName(db);
            w.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(w.open());
            QTRY_VERIFY_WITH_TIMEOUT(reading(shm, p.processId()) || p.state() == QProcess::NotRunning, 60000);
            const bool seen = reading(shm, p.processId());
            QThread::msleep(delays[attempt % std::size(delays)]);
            QSqlQuery q(w);
            QVERIFY2(q.exec(kLargeSettlement), qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")), qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), qPrintable(q.lastError().text()));
            q.finish();
            during = seen && reading(shm, p.processId());
            const Result r = finishBatch(p);
            QVERIFY2(r.errors.isEmpty() && r.status == 0, qPrintable(where + ": " + r.errors));
            w.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        ::close(shm);
        const QByteArray got = files(db);
        QVERIFY2(got == files(before) || got == files(after), qPrintable(where + ": the run's files are of no one committed state"));
        if (got == files(before)) ++sawBefore;
        if (during && got == files(before)) ++proven;
    }
    qInfo("%d of %d runs read on while the writer committed and checkpointed; %d saw the state before", proven, attempts, sawBefore);
    QVERIFY2(proven > 0, "no writer committed while a run was reading");
}

QTEST_MAIN(BatchSnapshotTest)
#include "tst_batch_snapshot.moc"
