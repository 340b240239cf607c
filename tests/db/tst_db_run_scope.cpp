// A run's statements that read one inner select: inside the run they read one computation of it
// per set of values, give exactly the rows and types they give alone, and leave nothing behind
// when the run ends, fails or is rolled back.
#include "platform/db/Database.h"
#include "platform/db/RunScope.h"
#include "tests/support/ErpFixture.h"

#include <QtTest>

namespace {

const QString kInner = QStringLiteral("select s.team, s.day, s.label, sum(s.amount) total, max(s.price) price\r\n"
                                      "  from sales s where s.day between :d1 and :d2 group by s.team, s.day, s.label");

QString over(const QString &head, const QString &tail = {})
{
    return head + QStringLiteral(" from (") + kInner + QStringLiteral(") z") + tail;
}

// Every value with its type, and each column's type as the layer gives it.
QStringList dump(TQuery &q)
{
    QStringList out;
    QStringList types;
    for (int c = 0; c < q.FieldCount(); ++c) types << QString::number(int(q.Fields(c).DataType()));
    out << types.join(QLatin1Char(','));
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int c = 0; c < q.FieldCount(); ++c) {
            const QVariant v = q.Fields(c).Value();
            row << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class DbRunScopeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void membersReadOneComputation();
    void rowsAreTheStatementsOwn_data();
    void rowsAreTheStatementsOwn();
    void otherValuesAreComputedApart();
    void aMemberStillReadingReadsTheRest();
    void aFailedRunLeavesNothing();
    void aRolledBackRunLeavesNothing();
    void aFailedComputationIsNotReused();
    void misuseIsRefused();

private:
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TQuery> query(const QString &sql, const QDate &from = {2026, 1, 1}, const QDate &to = {2026, 1, 31})
    {
        auto q = std::make_unique<TQuery>();
        q->SetSQLText(sql);
        q->ParamByName(QStringLiteral("d1")).SetAsDate(from);
        q->ParamByName(QStringLiteral("d2")).SetAsDate(to);
        return q;
    }
    int sessionObjects() { return erp->scalar(QStringLiteral("select count(*) from sqlite_temp_master")).toInt(); }
};

void DbRunScopeTest::init()
{
    erp = std::make_unique<ErpFixture>();
    erp->exec(QStringLiteral("create table sales (team integer, day date, label varchar2(20), amount real, price number(10,2))"));
    erp->exec(QStringLiteral("insert into sales values (1, '2026-01-05', 'a', 10.5, 2), (1, '2026-01-05', 'a', 4, 2.5), "
                             "(2, '2026-01-07', '7', 7.25, 3), (3, '2026-01-09', null, 1, null), (3, '2026-02-02', 'b', 100, 1)"));
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(erp->handle());
}

void DbRunScopeTest::cleanup()
{
    db.reset();
    erp.reset();
}

void DbRunScopeTest::membersReadOneComputation()
{
    const int objects = sessionObjects();
    auto rows = query(over(QStringLiteral("select z.team, z.total"), QStringLiteral(" order by z.team")));
    auto sums = query(over(QStringLiteral("select count(*) teams, sum(z.total) total")));
    {
        TRunScope run(QStringList{kInner}, {rows.get(), sums.get()});
        rows->Open();
        erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
        sums->Open();
        run.End();
    }
    // The second statement read what the first did, not the row put in between.
    QCOMPARE(rows->RecordCount(), 3);
    QCOMPARE(sums->FieldByName(QStringLiteral("total")).AsFloat(), 22.75);
    QCOMPARE(sessionObjects(), objects);
    // Past the run every statement reads the database again.
    sums->Open();
    QCOMPARE(sums->FieldByName(QStringLiteral("total")).AsFloat(), 1022.75);
}

void DbRunScopeTest::rowsAreTheStatementsOwn_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("team");   // bound as :team where the statement has it
    QTest::newRow("every column") << over(QStringLiteral("select z.*"), QStringLiteral(" order by z.team, z.label"))
                                  << QVariant();
    QTest::newRow("outer sums and division")
        << over(QStringLiteral("select z.team, sum(z.total) / count(*) avg, sum(z.price) price"),
                QStringLiteral(" group by z.team order by 1"))
        << QVariant();
    QTest::newRow("integer column met by text") << over(QStringLiteral("select z.total"), QStringLiteral(" where z.team = :team"))
                                                << QVariant(QStringLiteral("1"));
    QTest::newRow("text column met by a number")
        << over(QStringLiteral("select z.team"), QStringLiteral(" where z.label = :team")) << QVariant(7);
    QTest::newRow("date column compared and concatenated")
        << over(QStringLiteral("select z.day, z.label || '-' || z.day tag"), QStringLiteral(" where z.day >= :team order by 1"))
        << QVariant(QStringLiteral("2026-01-06"));
}

void DbRunScopeTest::rowsAreTheStatementsOwn()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, team);
    auto bind = [&](TQuery &q) {
        if (!team.isValid()) return;
        if (team.typeId() == QMetaType::Int) q.ParamByName(QStringLiteral("team")).SetAsInteger(team.toInt());
        else q.ParamByName(QStringLiteral("team")).SetAsString(team.toString());
    };
    auto alone = query(sql);
    bind(*alone);
    alone->Open();
    const QStringList expected = dump(*alone);
    QVERIFY(expected.size() > 1);

    auto inside = query(sql);
    bind(*inside);
    TRunScope run(QStringList{kInner}, {inside.get()});
    inside->Open();
    run.End();
    QCOMPARE(dump(*inside), expected);
}

void DbRunScopeTest::otherValuesAreComputedApart()
{
    const QString sql = over(QStringLiteral("select sum(z.total) total"));
    auto january = query(sql);
    auto february = query(sql, {2026, 2, 1}, {2026, 2, 28});
    // The same day bound as a date and as text reaches the database the same: one computation.
    auto asText = query(sql);
    asText->ParamByName(QStringLiteral("d1")).SetAsString(QStringLiteral("2026-01-01"));
    TRunScope run(QStringList{kInner}, {january.get(), february.get(), asText.get()});
    january->Open();
    february->Open();
    erp->exec(QStringLiteral("insert into sales values (1, '2026-01-20', 'a', 1, 1)"));
    asText->Open();
    run.End();
    QCOMPARE(january->Fields(0).AsFloat(), 22.75);
    QCOMPARE(february->Fields(0).AsFloat(), 100.0);
    QCOMPARE(asText->Fields(0).AsFloat(), 22.75);
}

void DbRunScopeTest::aMemberStillReadingReadsTheRest()
{
    const int objects = sessionObjects();
    auto rows = query(over(QStringLiteral("select z.team"), QStringLiteral(" order by z.team")));
    TRunScope run(QStringList{kInner}, {rows.get()});
    rows->Open();
    QVERIFY(!rows->AllFetched());
    run.End();
    QCOMPARE(sessionObjects(), objects);
    QVERIFY(rows->Active());
    QStringList teams;
    for (rows->First(); !rows->Eof(); rows->Next()) teams << rows->Fields(0).AsString();
    QCOMPARE(teams, QStringList({"1", "2", "3"}));
}

void DbRunScopeTest::aFailedRunLeavesNothing()
{
    const int objects = sessionObjects();
    auto rows = query(over(QStringLiteral("select z.team")));
    auto broken = query(over(QStringLiteral("select z.no_such_column")));
    try {
        TRunScope run(QStringList{kInner}, {rows.get(), broken.get()});
        rows->Open();
        broken->Open();
        run.End();
        QFAIL("the broken statement ran");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("no_such_column")), qPrintable(e.Message()));
    }
    QVERIFY(!rows->Active());   // its cursor went with the table it read
    QCOMPARE(sessionObjects(), objects);
    rows->Open();
    QCOMPARE(rows->RecordCount(), 3);
}

void DbRunScopeTest::aRolledBackRunLeavesNothing()
{
    const int objects = sessionObjects();
    auto sums = query(over(QStringLiteral("select sum(z.total)")));
    erp->exec(QStringLiteral("begin"));
    erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
    {
        TRunScope run(QStringList{kInner}, {sums.get()});
        sums->Open();
        QCOMPARE(sums->Fields(0).AsFloat(), 1022.75);
    }
    erp->exec(QStringLiteral("rollback"));
    QCOMPARE(sessionObjects(), objects);
    sums->Open();
    QCOMPARE(sums->Fields(0).AsFloat(), 22.75);
}

void DbRunScopeTest::aFailedComputationIsNotReused()
{
    const QString inner = QStringLiteral("select s.team, sum(to_number(s.label)) n from sales s group by s.team");
    auto q = std::make_unique<TQuery>();
    q->SetSQLText(QStringLiteral("select sum(z.n) from (") + inner + QStringLiteral(") z"));
    TRunScope run(QStringList{inner}, {q.get()});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Open());   // 'a' is no number
    erp->exec(QStringLiteral("update sales set label = '1'"));
    q->Open();
    QCOMPARE(q->Fields(0).AsFloat(), 5.0);
    run.End();
}

void DbRunScopeTest::misuseIsRefused()
{
    auto other = query(QStringLiteral("select count(*) from sales s where s.day between :d1 and :d2"));
    TRunScope run(QStringList{kInner}, {other.get()});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, other->Open());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TRunScope(QStringList{kInner}, {other.get()}));

    auto forward = query(over(QStringLiteral("select z.team")));
    forward->SetUniDirectional(true);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TRunScope(QStringList{kInner}, {forward.get()}));
}

QTEST_MAIN(DbRunScopeTest)
#include "tst_db_run_scope.moc"
