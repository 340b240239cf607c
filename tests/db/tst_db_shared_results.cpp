// A grouped sub-query that a second statement of the session repeats is computed once: which
// sub-queries qualify, and that a kept result never outlives a change of what it was read from.
#include "erp/NordaErp.h"
#include "platform/db/Database.h"
#include "platform/db/OracleTranslator.h"
#include "tests/support/ErpFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Per-team sums of a period, read whole by the detail and summed again by the summary.
const char *const kDetail = "select z.team, z.total from (select s.team, sum(s.amount) total from sales s"
                            " where s.day between :d1 and :d2 group by s.team) z order by z.team";
// The sub-query in parentheses must stay the same text as the one in kDetail, although the source
// lines break at other places. Tests that expect a served result open kDetail first and count on
// this statement repeating it.
const char *const kSummary = "select count(*) teams, sum(z.total) total from (select s.team, sum(s.amount) total"
                             " from sales s where s.day between :d1 and :d2 group by s.team) z";

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each row of a data
// table. Tables, kept results and the counters of SharedResultStats() therefore start from nothing
// every time, and the expected counts are totals of one row.
class DbSharedResultsTest : public QObject {
    Q_OBJECT
private slots:
    void whichSubqueriesAreShared_data();
    void whichSubqueriesAreShared();
    void init();
    void cleanup();
    void summaryServedFromTheDetailsRows();
    void anyChangeIsSeen_data();
    void anyChangeIsSeen();
    void otherValuesAreOtherRows();
    void declaredTypesAsWritten();
    void openCursorOutlivesItsEntry();
    void largeResultIsNotKept();
    void errorInsideIsReportedOnce();

private:
    // Owns the connection that db works on, so it is declared first and destroyed last.
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
    // Binds the period only when the statement has :d1, and then expects :d2 too. The first day is
    // fixed, so a test varies the values through the last day alone. The caller owns the opened
    // query; dropping the result destroys it at once.
    std::unique_ptr<TQuery> open(const char *sql, const QString &to = QStringLiteral("2026-01-31"))
    {
        auto q = std::make_unique<TQuery>();
        q->SetSQLText(QString::fromLatin1(sql));
        if (q->Params().FindParam(QStringLiteral("d1"))) {
            q->ParamByName(QStringLiteral("d1")).SetAsString(QStringLiteral("2026-01-01"));
            q->ParamByName(QStringLiteral("d2")).SetAsString(to);
        }
        q->Open();
        return q;
    }
    // Returns both columns as one text, such as 2/21.75 for two teams; two fixed decimals keep
    // floating-point noise out of the comparison.
    QString summary(const QString &to = QStringLiteral("2026-01-31"))
    {
        auto q = open(kSummary, to);
        return q->FieldByName(QStringLiteral("teams")).AsString() + QLatin1Char('/') +
               QString::number(q->FieldByName(QStringLiteral("total")).AsFloat(), 'f', 2);
    }
    // SQLite shows temporary tables only on the connection that made them, so the count goes
    // through the fixture's connection, whose handle db was given.
    int keptTables()
    {
        return erp->scalar(QStringLiteral("select count(*) from sqlite_temp_master where type = 'table' and name like 'velmora_shared_%'")).toInt();
    }
};

void DbSharedResultsTest::whichSubqueriesAreShared_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("shared");   // the sub-query texts, then "first:count" of their binds
    QTest::newRow("grouped, in the from list") << "select z.a from (select a, sum(b) s from t where c = :c group by a) z where z.a > :d"
                                               << QStringList{"select a, sum(b) s from t where c = ? group by a", "0:1"};
    // The binds of the whole statement are :v, :e and :m, counted from 0. The first sub-query has
    // none, the second starts at 0 and the third at 1; :m belongs to the outer condition and is in
    // no range.
    QTest::newRow("two, after a comma and a join")
        << "select * from (select a, count(*) n from t group by a) x, (select b, :v w from u group by b) y "
           "join (select c, max(d) m from w where d < :e group by c) k on k.c = y.b where x.n > :m"
        << QStringList{"select a, count(*) n from t group by a", "0:0", "select b, ? w from u group by b", "0:1",
                       "select c, max(d) m from w where d < ? group by c", "1:1"};
    QTest::newRow("the session's user") << "select * from (select a, count(*) from t where u = user group by a) z"
                                        << QStringList{"select a, count(*) from t where u = ora_user() group by a", "0:0"};
    QTest::newRow("not grouped") << "select * from (select a from t) z" << QStringList{};
    QTest::newRow("the clock") << "select * from (select a, max(sysdate) m from t group by a) z" << QStringList{};
    QTest::newRow("a package's state") << "select * from (select norda.permissao_empresa(a) p, count(*) from t group by a) z"
                                       << QStringList{};
    QTest::newRow("session formats") << "select * from (select to_char(a) x, count(*) from t group by a) z" << QStringList{};
    QTest::newRow("in the where clause") << "select * from t where a in (select a from u group by a)" << QStringList{};
    // The outer sub-query is not grouped, and the grouped one is not directly in the statement's
    // own from list, so neither qualifies.
    QTest::newRow("one level deeper") << "select * from (select * from (select a, count(*) n from t group by a) y) z"
                                      << QStringList{};
    QTest::newRow("not a select") << "insert into t select * from (select a, count(*) from u group by a) z" << QStringList{};
}

void DbSharedResultsTest::whichSubqueriesAreShared()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, shared);
    const TranslatedStatement st = OracleTranslator::Translate(sql).front();
    QStringList found;
    // The offsets point into the translated text, with end just past the last character, so the
    // expected texts hold ? and ora_user() instead of the Oracle spelling.
    for (const OracleTranslator::SharedSubquery &s : OracleTranslator::SharedSubqueries(st))
        found << st.sql.mid(s.begin, s.end - s.begin) << QStringLiteral("%1:%2").arg(s.firstBind).arg(s.binds);
    QCOMPARE(found, shared);
}

void DbSharedResultsTest::init()
{
    erp = std::make_unique<ErpFixture>();
    erp->exec(QStringLiteral("create table sales (team integer, day date, amount real)"));
    // January has team 1 with 14.5 and team 2 with 7.25, hence 2/21.75 for the default period.
    // Team 3 falls in February and shows only when the last day moves.
    erp->exec(QStringLiteral("insert into sales values (1, '2026-01-05', 10.5), (1, '2026-01-20', 4), (2, '2026-01-07', 7.25), "
                             "(3, '2026-02-02', 100)"));
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(erp->handle());
}

void DbSharedResultsTest::cleanup()
{
    db.reset();
    erp.reset();
}

void DbSharedResultsTest::summaryServedFromTheDetailsRows()
{
    auto detail = open(kDetail);
    QStringList rows;
    for (; !detail->Eof(); detail->Next())
        rows << detail->FieldByName(QStringLiteral("team")).AsString() + QLatin1Char('=') +
                    QString::number(detail->FieldByName(QStringLiteral("total")).AsFloat());
    QCOMPARE(rows, (QStringList{"1=14.5", "2=7.25"}));
    QCOMPARE(summary(), QStringLiteral("2/21.75"));
    // Computing twice would give the same total, so only the counters prove that the summary read
    // the detail's rows.
    QCOMPARE(db->SharedResultStats().computed, 1);
    QCOMPARE(db->SharedResultStats().served, 1);
    // Closing the session's database takes its tables off the host's connection.
    db->Close();
    QCOMPARE(keptTables(), 0);
}

void DbSharedResultsTest::anyChangeIsSeen_data()
{
    QTest::addColumn<QString>("change");   // run between the detail and the summary
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("served");
    QTest::newRow("insert") << "insert into sales values (4, '2026-01-09', 1)" << "3/22.75" << 0;
    // Team 2 keeps its row with amount 0, so the count stays 2 and only its 7.25 goes.
    QTest::newRow("update") << "update sales set amount = 0 where team = 2" << "2/14.50" << 0;
    // The sub-query does not read this table and the answer stays the same, yet the kept result is
    // not used: a write to another table counts as a change too.
    QTest::newRow("scratch list") << "insert into norda__clausula_in (chave, numero) values (10, 1)" << "2/21.75" << 0;
    QTest::newRow("another session") << "other:insert into sales values (5, '2026-01-10', 2)" << "3/23.75" << 0;
    QTest::newRow("schema") << "create index ix_sales_day on sales (day)" << "2/21.75" << 0;
    QTest::newRow("nothing written") << "delete from sales where team = 99" << "2/21.75" << 1;
    // The detail ran inside the host's transaction, which is then rolled back with the
    // session's table in it.
    QTest::newRow("rolled back") << "rollback" << "2/21.75" << 0;
}

void DbSharedResultsTest::anyChangeIsSeen()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(int, served);
    // The transaction has to begin before the detail runs, or the rollback would not take the kept
    // table with it.
    if (change == QLatin1String("rollback")) erp->exec(QStringLiteral("begin"));
    open(kDetail);
    if (change.startsWith(QLatin1String("other:"))) {
        // The write comes from a second connection, so it is not among the changes made on the one
        // under db. The mid(6) below cuts the prefix off the statement.
        QSqlDatabase other = erp->openSession(QStringLiteral("other"), QStringLiteral("BRUNO"));
        QSqlQuery q(other);
        QVERIFY2(q.exec(change.mid(6)), qPrintable(q.lastError().text()));
    } else {
        erp->exec(change);
    }
    QCOMPARE(summary(), expected);
    QCOMPARE(db->SharedResultStats().served, served);
}

void DbSharedResultsTest::otherValuesAreOtherRows()
{
    open(kDetail);
    // The text matches the detail's but the last day differs, so nothing is served: 14.5 + 7.25 +
    // 100 = 121.75. The January result stays kept meanwhile, and the next summary gets it.
    QCOMPARE(summary(QStringLiteral("2026-02-28")), QStringLiteral("3/121.75"));
    QCOMPARE(db->SharedResultStats().served, 0);
    QCOMPARE(summary(), QStringLiteral("2/21.75"));
    QCOMPARE(db->SharedResultStats().served, 1);
}

void DbSharedResultsTest::declaredTypesAsWritten()
{
    // The rows come from the session's table on the first run already; the columns keep the
    // types the statement as written declares.
    auto q = open("select z.day, z.n from (select s.day, count(*) n from sales s where s.day between :d1 and :d2 "
                  "group by s.day) z order by z.day");
    QCOMPARE(db->SharedResultStats().computed, 1);
    QCOMPARE(q->FieldByName(QStringLiteral("day")).DataType(), TFieldType::DateTime);
    QCOMPARE(q->FieldByName(QStringLiteral("day")).AsDateTime(), QDateTime(QDate(2026, 1, 5), QTime(0, 0)));
    QCOMPARE(q->FieldByName(QStringLiteral("n")).AsInteger(), 1);
}

void DbSharedResultsTest::openCursorOutlivesItsEntry()
{
    // The remainder spreads 2,000 rows over teams 0 to 499. Teams 1 and 2 of the fixture are among
    // them, so there are 500 groups.
    erp->exec(QStringLiteral("with recursive n(v) as (select 1 union all select v + 1 from n where v < 2000) "
                             "insert into sales select v % 500, '2026-01-15', 1 from n"));
    auto detail = open(kDetail);   // read lazily: its cursor stays on the session's table
    erp->exec(QStringLiteral("insert into sales values (999, '2026-01-09', 1)"));
    QCOMPARE(summary().section(QLatin1Char('/'), 0, 0), QStringLiteral("501"));
    QCOMPARE(db->SharedResultStats().served, 0);
    int rows = 0;
    for (; !detail->Eof(); detail->Next()) ++rows;
    // The open cursor still gives the 500 groups from before the insert, without team 999,
    // although the summary has already counted 501.
    QCOMPARE(rows, 500);
    detail.reset();
    open(kDetail);   // the table let go while the cursor read it is dropped now
    QCOMPARE(keptTables(), 1);
}

void DbSharedResultsTest::largeResultIsNotKept()
{
    // Values 100 to 100100 give 100,001 new teams with amount 1. With teams 1 and 2 that is
    // 100,003 teams, and 100,001 + 21.75 = 100,022.75.
    erp->exec(QStringLiteral("with recursive n(v) as (select 100 union all select v + 1 from n where v < 100100) "
                             "insert into sales select v, '2026-01-15', 1 from n"));
    QCOMPARE(summary(), QStringLiteral("100003/100022.75"));
    QCOMPARE(db->SharedResultStats().computed, 0);
    QCOMPARE(keptTables(), 0);
}

void DbSharedResultsTest::errorInsideIsReportedOnce()
{
    // SQLite keeps the text as it is in the integer column because it cannot convert it, so
    // to_number() fails on a row inside the grouped sub-query.
    erp->exec(QStringLiteral("insert into sales values ('x', '2026-01-05', 1)"));
    auto q = std::make_unique<TQuery>();
    q->SetSQLText(QStringLiteral("select * from (select to_number(s.team) t, count(*) n from sales s group by s.team) z"));
    try {
        // The error may come on opening or on a later fetch, so both stand inside the try.
        q->Open();
        while (!q->Eof()) q->Next();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("ORA-01722")), qPrintable(e.Message()));
    }
    QCOMPARE(keptTables(), 0);
}

QTEST_MAIN(DbSharedResultsTest)
#include "tst_db_shared_results.moc"
