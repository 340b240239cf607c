// A statement run again in a session reads what the database holds at that moment, as SQLite
// itself answers it: nothing of an earlier run is kept between statements, whatever changed in
// between (another connection, a session object hiding a table, the session's company, the
// clock), and nothing is left on the host's connection.
#include "platform/db/Database.h"
#include "tests/support/ErpFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Per-team sums of a period, grouped in a sub-query: the shape of the report's statements.
const char *const kTeams = "select count(*) teams, sum(z.total) total from (select s.team, sum(s.amount) total"
                           " from sales s where s.day between :d1 and :d2 group by s.team) z";

} // namespace

// Every test starts from the same four sales rows, runs a statement, changes one thing and runs
// the statement again. Each run goes through a new TQuery made by open(), so a value carried over
// from the first run could only come from something that outlives the query object. A slot ending
// in _data supplies the rows for the test of the same name, and Qt Test calls init() and cleanup()
// around every one of those rows.
class DbRepeatedReadsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changeBetweenRunsIsSeen_data();
    void changeBetweenRunsIsSeen();
    void volatileValuesAreComputedAgain_data();
    void volatileValuesAreComputedAgain();
    void textBoundValueMeetsIntegerColumn();
    void valuesAreNotConfused();
    void rollbackLeavesNothingBehind();

private:
    std::unique_ptr<ErpFixture> erp;
    // Works on the handle that erp gives out, so it must be destroyed before erp. The declaration
    // order and cleanup() both keep to that.
    std::unique_ptr<TDatabase> db;
    // Binds by position and as text: values.at(i) goes to parameter item i whatever its type, so
    // the list may not be longer than the statement's parameters. For kTeams the first value is
    // :d1 and the second :d2.
    std::unique_ptr<TQuery> open(const QString &sql, const QVariantList &values = {})
    {
        auto q = std::make_unique<TQuery>();
        q->SetSQLText(sql);
        for (int i = 0; i < values.size(); ++i) q->Params().Items(i).SetAsString(values.at(i).toString());
        q->Open();
        return q;
    }
    // Joins both figures into one string so that a single comparison covers them. With the rows of
    // init(), January holds team 1 with 10.5 + 4 and team 2 with 7.25, which gives "2/21.75"; team
    // 3 sold only in February and stays out.
    QString teams()
    {
        auto q = open(QString::fromLatin1(kTeams), {QStringLiteral("2026-01-01"), QStringLiteral("2026-01-31")});
        return q->FieldByName(QStringLiteral("teams")).AsString() + QLatin1Char('/') +
               QString::number(q->FieldByName(QStringLiteral("total")).AsFloat(), 'f', 2);
    }
    QString first(const QString &sql, const QVariantList &values = {})
    {
        auto q = open(sql, values);
        return q->Eof() ? QStringLiteral("<none>") : q->Fields(0).Value().toString();
    }
    // Counts what SQLite lists in the connection's temporary schema. A test takes the number
    // before and after its work, since only the difference matters.
    int sessionObjects() { return erp->scalar(QStringLiteral("select count(*) from sqlite_temp_master")).toInt(); }
};

void DbRepeatedReadsTest::init()
{
    erp = std::make_unique<ErpFixture>();
    erp->exec(QStringLiteral("create table sales (team integer, day date, amount real)"));
    erp->exec(QStringLiteral("insert into sales values (1, '2026-01-05', 10.5), (1, '2026-01-20', 4), (2, '2026-01-07', 7.25), "
                             "(3, '2026-02-02', 100)"));
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    // Queries and erp->exec() now share one connection, which is why the tests can see temporary
    // objects and uncommitted rows made through erp.
    db->SetHandle(erp->handle());
}

void DbRepeatedReadsTest::cleanup()
{
    // The database lets go of the handle before the fixture that owns the connection goes away.
    db.reset();
    erp.reset();
}

void DbRepeatedReadsTest::changeBetweenRunsIsSeen_data()
{
    QTest::addColumn<QString>("setup");    // before the first run, on the host's connection
    QTest::addColumn<QString>("sql");      // run twice
    QTest::addColumn<QString>("change");   // between the runs; "other:" on another connection
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString teams = QString::fromLatin1(kTeams);
    // Team 4 adds one group and 1 to the sum: 2/21.75 becomes 3/22.75.
    QTest::newRow("insert") << "" << teams << "insert into sales values (4, '2026-01-09', 1)" << "2/21.75" << "3/22.75";
    QTest::newRow("another session") << "" << teams << "other:insert into sales values (5, '2026-01-10', 2)"
                                     << "2/21.75" << "3/23.75";
    // Only the count is compared, as first() reads one column: one team in extra.bonus before the
    // change, two after. The change is made on a connection opened on extra.db itself, where the
    // table is plain "bonus" without the schema name.
    QTest::newRow("another session, attached file")
        << "attach database '{dir}/extra.db' as extra; create table extra.bonus (team integer, amount real);"
           "insert into extra.bonus values (1, 2)"
        << "select count(*), sum(z.total) from (select b.team, sum(b.amount) total from extra.bonus b group by b.team) z"
        << "otherfile:insert into bonus values (2, 3)" << "1" << "2";
    // SQLite looks up an unqualified name in the temporary schema before main, so the same text
    // now reads the copy. That holds team 1 alone, 10.5 + 4 = 14.50, while main.sales has not
    // changed at all.
    QTest::newRow("temporary table hides it") << "" << teams
                                              << "create temp table sales as select * from main.sales where team = 1"
                                              << "2/21.75" << "1/14.50";
    QTest::newRow("temporary view hides it") << "" << teams
                                             << "create temp view sales as select * from main.sales where team = 2"
                                             << "2/21.75" << "1/7.25";
    // The view reads the company chosen for the session; the statement names only the view.
    QTest::newRow("view of the session's company")
        << "create table company_sales (company integer, team integer, amount real);"
           "insert into company_sales values (1, 1, 5), (1, 2, 6), (2, 7, 8);"
           "create view my_sales as select * from company_sales where company = norda__pkg_norda__get_empresa();"
           "select norda__pkg_norda__set_empresa(1)"
        << "select count(*), sum(z.total) from (select m.team, sum(m.amount) total from my_sales m group by m.team) z"
        << "select norda__pkg_norda__set_empresa(2)" << "2" << "1";
}

void DbRepeatedReadsTest::changeBetweenRunsIsSeen()
{
    QFETCH(QString, setup);
    QFETCH(QString, sql);
    QFETCH(QString, change);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString dir = QFileInfo(erp->path()).absolutePath();
    // The attached file is placed beside the fixture's database file, where the "otherfile:"
    // branch below opens it again.
    setup.replace(QLatin1String("{dir}"), dir);
    // The setup text is cut at every semicolon and run piece by piece, so no literal in a setup
    // may contain one.
    for (const QString &s : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts)) erp->exec(s);
    // kTeams needs its two dates bound and both columns shown; the other statements take no values
    // and are judged by their first column.
    const auto read = [&] { return sql == QLatin1String(kTeams) ? teams() : first(sql); };
    QCOMPARE(read(), before);
    if (change.startsWith(QLatin1String("other:"))) {
        QSqlDatabase other = erp->openSession(QStringLiteral("other"), QStringLiteral("BRUNO"));
        QSqlQuery q(other);
        // mid(6) drops the six characters of "other:", leaving the bare statement.
        QVERIFY2(q.exec(change.mid(6)), qPrintable(q.lastError().text()));
    } else if (change.startsWith(QLatin1String("otherfile:"))) {
        {
            // The inner block ends the life of both the QSqlQuery and the QSqlDatabase copy before
            // removeDatabase() is called, because Qt requires that no object still uses a
            // connection when it is removed.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherfile"));
            other.setDatabaseName(dir + QStringLiteral("/extra.db"));
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY2(q.exec(change.mid(10)), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("otherfile"));
    } else {
        erp->exec(change);
    }
    QCOMPARE(read(), after);
}

void DbRepeatedReadsTest::volatileValuesAreComputedAgain_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("sql");
    // The value has a resolution of one second, so two runs in quick succession may rightly agree;
    // the test therefore waits for a change and does not demand one at once.
    QTest::newRow("current_timestamp") << ""
                                       << "select z.at from (select current_timestamp at, count(*) n from sales group by 1) z";
    // Nothing in the statement's own text shows that it depends on the time; only the view's
    // definition does. %f carries milliseconds, so the value moves quickly.
    QTest::newRow("view on the clock") << "create view clock as select strftime('%Y-%m-%d %H:%M:%f', 'now') at"
                                       << "select z.at from (select c.at, count(*) n from clock c group by c.at) z";
    // SQLite accepts a quoted function name, so the call is as volatile as an unquoted one
    // although its spelling differs.
    QTest::newRow("quoted function name") << ""
                                          << "select z.r from (select \"random\"() r, count(*) n from sales group by 1) z";
}

void DbRepeatedReadsTest::volatileValuesAreComputedAgain()
{
    QFETCH(QString, setup);
    QFETCH(QString, sql);
    if (!setup.isEmpty()) erp->exec(setup);
    const QString firstRun = first(sql);
    // A null would arrive as an empty string, and a later difference from it would prove nothing
    // about the clock or the random value.
    QVERIFY(!firstRun.isEmpty());
    // Each run asks again; the clock moves on, so some later run reads another value.
    QTRY_VERIFY_WITH_TIMEOUT(first(sql) != firstRun, 5000);
}

void DbRepeatedReadsTest::textBoundValueMeetsIntegerColumn()
{
    // The value arrives as text; the column's integer affinity makes '1' equal to 1.
    const QString sql = QStringLiteral("select z.total from (select s.team, sum(s.amount) total from sales s "
                                       "group by s.team) z where z.team = :team");
    // Team 1 has only the rows 10.5 and 4, so no date range is needed to get 14.5. The second,
    // identical call checks that a repeat compares the value in the same way as the first run did.
    QCOMPARE(first(sql, {QStringLiteral("1")}), QStringLiteral("14.5"));
    QCOMPARE(first(sql, {QStringLiteral("1")}), QStringLiteral("14.5"));
}

void DbRepeatedReadsTest::valuesAreNotConfused()
{
    erp->exec(QStringLiteral("create table tags (a text, b text)"));
    // Both rows give the same text when their columns are joined with the character 0x1F: x, 1F,
    // y, 1F, z. Only the place of the column boundary differs.
    erp->exec(QStringLiteral("insert into tags values ('x', 'y\x1fz'), ('x\x1fy', 'z')"));
    const QString sql = QStringLiteral("select z.a from (select t.a, count(*) n from tags t where t.a = :a and t.b = :b "
                                       "group by t.a) z");
    QCOMPARE(first(sql, {QStringLiteral("x\x1fy"), QStringLiteral("z")}), QStringLiteral("x\x1fy"));
    // The values of this call and the one above would look alike if joined with that separator,
    // yet each call must find its own row.
    QCOMPARE(first(sql, {QStringLiteral("x"), QStringLiteral("y\x1fz")}), QStringLiteral("x"));
    // Neither row has a = 'x' together with b = 'y', so an answer here could only belong to other
    // values.
    QCOMPARE(first(sql, {QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("<none>"));
}

void DbRepeatedReadsTest::rollbackLeavesNothingBehind()
{
    const int objects = sessionObjects();
    QCOMPARE(teams(), QStringLiteral("2/21.75"));
    erp->exec(QStringLiteral("begin"));
    erp->exec(QStringLiteral("insert into sales values (4, '2026-01-09', 1)"));
    // The row is not committed, but the query runs on the connection that inserted it and so must
    // count it.
    QCOMPARE(teams(), QStringLiteral("3/22.75"));
    erp->exec(QStringLiteral("rollback"));
    // The result seen inside the transaction must not survive it.
    QCOMPARE(teams(), QStringLiteral("2/21.75"));
    // The database is closed before the count, so the check covers whatever was to be released at
    // closing.
    db->Close();
    QCOMPARE(sessionObjects(), objects);
}

QTEST_MAIN(DbRepeatedReadsTest)
#include "tst_db_repeated_reads.moc"
