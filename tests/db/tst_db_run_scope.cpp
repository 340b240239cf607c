// A run's statements that read one inner select: inside the run they read one computation of it
// per set of values where its rows can be kept exactly, else each runs as written; either way
// they give exactly the rows, types and names they give alone, and leave nothing behind when the
// run ends, fails, is rolled back or shares the connection with another module.
#include "platform/db/Database.h"
#include "platform/db/RunScope.h"
#include "tests/support/ErpFixture.h"

#include <QLibrary>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QLoggingCategory>
#include <QtTest>

namespace {

// Wrapped statements inherit :d1 and :d2 from this select, so each query around it has its own
// period to bind. The line break inside lets the tests cover a select of several lines.
const QString kInner = QStringLiteral("select s.team, s.day, s.label, s.amount, s.price\r\n"
                                      "  from sales s where s.day between :d1 and :d2");

// A statement composed around a select read as z.
struct Around {
    // The text before and after the bracketed select; tail may stay empty, as for a plain sum.
    QString head, tail = {};
    // Serves as the composer handed to TRunScope: it takes the lines of a select and returns the
    // lines of the whole statement. The head "select sum(z.amount)" becomes "select sum(z.amount)
    // from (", the select, and ") z". The result is split again because head, select and closing
    // bracket may share a line.
    QStringList operator()(const QStringList &select) const
    {
        return (head + QStringLiteral(" from (") + select.join(QStringLiteral("\r\n")) + QStringLiteral(") z") + tail)
            .split(QStringLiteral("\r\n"));
    }
    // Goes through the same operator, so the query's text is exactly what the run gets when it
    // composes the statement around that select. misuseIsRefused() shows that a run rejects a
    // query whose text differs.
    QString text(const QString &select) const { return (*this)({select}).join(QStringLiteral("\r\n")); }
};

// Every value with its type, and each column's name and type as the layer gives them.
QStringList dump(TQuery &q)
{
    QStringList out;
    QStringList columns;
    // This first entry makes a changed column name or type fail the comparison even when no row is
    // returned.
    for (int c = 0; c < q.FieldCount(); ++c) columns << q.Fields(c).FieldName() + QLatin1Char(':') + QString::number(int(q.Fields(c).DataType()));
    out << columns.join(QLatin1Char(','));
    // Rewinds first, so the dump is complete whatever was read before.
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int c = 0; c < q.FieldCount(); ++c) {
            const QVariant v = q.Fields(c).Value();
            // With the type name in front, a text '7' and a number 7 stay different, which is the
            // kind of change that keeping rows in a table could cause.
            row << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The statement trace, whatever the logging rules of the run.
QStringList trace;
QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
// Qt calls the filter for each logging category. The earlier filter goes first so that its rules
// cannot switch the SQL category off again after it is enabled here.
void traceSql(QLoggingCategory *category)
{
    if (previousFilter) previousFilter(category);
    if (qstrcmp(category->categoryName(), "velmora.sql") == 0) category->setEnabled(QtDebugMsg, true);
}
// Messages of the SQL category go into the list and not to the output; others are passed on to the
// earlier handler, so Qt Test still reports as usual.
void keepTrace(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "velmora.sql") == 0) trace << message;
    else if (previousHandler) previousHandler(type, context, message);
}

} // namespace

// Most tests follow one pattern: build queries around a shared select, open a TRunScope over them,
// open the members, change the data in between, and read from the totals whether a member used the
// kept rows or the database. January sums to 22.75, and the row often added has amount 1000, so
// 1022.75 means a fresh computation. The statement trace shows whether the rows were kept, and the
// count of temporary objects shows whether anything stayed behind.
class DbRunScopeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void membersReadOneComputation();
    void rowsAreTheStatementsOwn_data();
    void rowsAreTheStatementsOwn();
    void shapesReadAloneAndInARun_data();
    void shapesReadAloneAndInARun();
    void otherValuesAreComputedApart();
    void aMemberStillReadingReadsTheRest();
    void aFailedRunLeavesNothing();
    void aRolledBackRunLeavesNothing();
    void aRollbackBetweenMembersComputesAgain();
    void aRunEndingInARolledBackTransactionIsSwept_data();
    void aRunEndingInARolledBackTransactionIsSwept();
    void twoDatabasesOnOneConnection();
    void anotherModuleOnTheConnection();
    void aFailedComputationIsNotReused();
    void misuseIsRefused();

private:
    std::unique_ptr<ErpFixture> erp;
    // Destroyed before erp, whose handle it uses.
    std::unique_ptr<TDatabase> db;
    // Binds the period only where the statement has :d1 and :d2, because the statements on the
    // shape and other tables have neither. The default period is January 2026.
    std::unique_ptr<TQuery> query(const QString &sql, const QDate &from = {2026, 1, 1}, const QDate &to = {2026, 1, 31})
    {
        auto q = std::make_unique<TQuery>();
        q->SetSQLText(sql);
        if (q->Params().FindParam(QStringLiteral("d1"))) q->ParamByName(QStringLiteral("d1")).SetAsDate(from);
        if (q->Params().FindParam(QStringLiteral("d2"))) q->ParamByName(QStringLiteral("d2")).SetAsDate(to);
        return q;
    }
    int sessionObjects() { return erp->scalar(QStringLiteral("select count(*) from sqlite_temp_master")).toInt(); }
    // Looks for the text anywhere in a message, so callers pass a characteristic part of it.
    bool traced(const char *what) const
    {
        return std::any_of(trace.begin(), trace.end(), [&](const QString &line) { return line.contains(QLatin1String(what)); });
    }
};

void DbRunScopeTest::initTestCase()
{
    // Installed once for the whole program; both calls return what was there before, so that the
    // two functions above can pass work on.
    previousFilter = QLoggingCategory::installFilter(traceSql);
    previousHandler = qInstallMessageHandler(keepTrace);
}

void DbRunScopeTest::init()
{
    erp = std::make_unique<ErpFixture>();
    erp->exec(QStringLiteral("create table sales (team integer, day date, label varchar2(20), amount real, price number(10,2))"));
    // The four January amounts add up to 10.5 + 4 + 7.25 + 1 = 22.75; February has only the 100.
    // Team 1 appears twice on the same day with the same label, so lost duplicates would show. The
    // label '7' can be compared with a number, and team 3 brings nulls.
    erp->exec(QStringLiteral("insert into sales values (1, '2026-01-05', 'a', 10.5, 2), (1, '2026-01-05', 'a', 4, 2.5), "
                             "(2, '2026-01-07', '7', 7.25, 3), (3, '2026-01-09', null, 1, null), (3, '2026-02-02', 'b', 100, 1)"));
    erp->exec(QStringLiteral("create table shape (id integer, n integer, code varchar2(10) collate nocase, d date, amount number(10,2))"));
    // 'Abc' in a NOCASE column matches other spellings, and the third row is null in all columns
    // but the id.
    erp->exec(QStringLiteral("insert into shape values (1, 7, 'Abc', '2026-01-05', 10.5), (2, 8, 'x', '2026-01-06', 3), "
                             "(3, null, null, null, null)"));
    erp->exec(QStringLiteral("create table other (id integer, s text, code text)"));
    // '007' would lose its zeros if it were turned into a number, and the two codes differ only in
    // case.
    erp->exec(QStringLiteral("insert into other values (1, '007', 'abc'), (2, '9', 'ABC')"));
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(erp->handle());
    // Drops what the preparation logged, so that a test cannot find a message it did not cause.
    trace.clear();
}

void DbRunScopeTest::cleanup()
{
    db.reset();
    erp.reset();
}

void DbRunScopeTest::membersReadOneComputation()
{
    const int objects = sessionObjects();
    const Around teams{QStringLiteral("select distinct z.team"), QStringLiteral(" order by z.team")};
    const Around sums{QStringLiteral("select count(distinct z.team) teams, sum(z.amount) total")};
    auto rows = query(teams.text(kInner));
    auto total = query(sums.text(kInner));
    {
        // The run is given the shared select once, and each member with the composer that rebuilds
        // its statement around another select.
        TRunScope run(QStringList{kInner}, {{rows.get(), teams}, {total.get(), sums}});
        rows->Open();
        // Placed between the two openings on purpose: a member that read the sales table now would
        // include team 4 and its 1000.
        erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
        total->Open();
        // Ends the run explicitly; other tests leave the block without End() to cover the
        // destructor.
        run.End();
    }
    QVERIFY(traced("is kept in"));
    // The second statement read what the first did, not the row put in between.
    QCOMPARE(rows->RecordCount(), 3);
    // 22.75 is the January sum without the new row, so the kept rows were used.
    QCOMPARE(total->FieldByName(QStringLiteral("total")).AsFloat(), 22.75);
    QCOMPARE(sessionObjects(), objects);
    // Past the run every statement reads the database again.
    total->Open();
    // The same query object, opened after End(), has to go back to its own select and now finds
    // 22.75 + 1000.
    QCOMPARE(total->FieldByName(QStringLiteral("total")).AsFloat(), 1022.75);
}

void DbRunScopeTest::rowsAreTheStatementsOwn_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QVariant>("team");   // bound as :team where the statement has it
    QTest::newRow("every column") << "select z.*" << " order by z.team, z.label, z.amount" << QVariant();
    // Team 1 has 14.5 over two rows, so the average is 7.25. Team 3's only January price is null,
    // so its sum has to stay null.
    QTest::newRow("outer sums and division")
        << "select z.team, sum(z.amount) / count(*) avg, sum(z.price) price" << " group by z.team order by 1" << QVariant();
    // Matches only if the kept column still has integer affinity; in a column without it, the text
    // '1' would not equal the number 1.
    QTest::newRow("integer column met by text") << "select z.amount" << " where z.team = :team" << QVariant(QStringLiteral("1"));
    // The reverse case: the text affinity of label turns the bound 7 into '7', which finds team 2.
    QTest::newRow("text column met by a number") << "select z.team" << " where z.label = :team" << QVariant(7);
    QTest::newRow("date column compared and concatenated")
        << "select z.day, z.label || '-' || z.day tag" << " where z.day >= :team order by 1" << QVariant(QStringLiteral("2026-01-06"));
}

void DbRunScopeTest::rowsAreTheStatementsOwn()
{
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFETCH(QVariant, team);
    const Around around{head, tail};
    // An invalid variant means that the statement has no :team. The kind of value matters, so an
    // int is bound as an integer and the rest as text.
    auto bind = [&](TQuery &q) {
        if (!team.isValid()) return;
        if (team.typeId() == QMetaType::Int) q.ParamByName(QStringLiteral("team")).SetAsInteger(team.toInt());
        else q.ParamByName(QStringLiteral("team")).SetAsString(team.toString());
    };
    auto alone = query(around.text(kInner));
    bind(*alone);
    alone->Open();
    const QStringList expected = dump(*alone);
    // The first entry is the column header, so more than one means that at least one row came
    // back.
    QVERIFY(expected.size() > 1);

    auto inside = query(around.text(kInner));
    bind(*inside);
    // A run with a single member keeps the rows too, as the trace check below confirms.
    TRunScope run(QStringList{kInner}, {{inside.get(), around}});
    inside->Open();
    run.End();
    QVERIFY(traced("is kept in"));
    // Read after End(), so the rows must remain available once the run is over.
    QCOMPARE(dump(*inside), expected);
}

void DbRunScopeTest::shapesReadAloneAndInARun_data()
{
    QTest::addColumn<QString>("shared");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QVariant>("value");   // bound as :v
    // True only for selects that take plain table columns with distinct names. In the other cases
    // the run must read the statement as written and say so in the trace.
    QTest::addColumn<bool>("kept");        // whether the rows can be kept exactly
    // 'ABC' finds 'Abc' only through the column's NOCASE collation, and the null test adds row 3,
    // so ids 1 and 3 are expected. The kept table therefore has to carry the collation as well.
    QTest::newRow("table columns, one of them NOCASE, filtered by it")
        << "select t.id, t.n, t.code, t.d, t.amount from shape t" << "select z.*" << " where z.code = :v or z.n is null order by z.id"
        << QVariant(QStringLiteral("ABC")) << true;
    QTest::newRow("table columns sorted by the NOCASE one")
        << "select t.code, t.id from other u, shape t where t.id = u.id" << "select z.code" << " where :v = 1 order by z.code desc"
        << QVariant(1) << true;
    // The cast gives the column text affinity, so the bound 7 is compared as '7' and finds row 1.
    QTest::newRow("CAST column filtered by a number")
        << "select t.id, cast(t.n as text) n from shape t" << "select z.id, z.n" << " where z.n = :v order by z.id" << QVariant(7) << false;
    QTest::newRow("CAST column's type") << "select t.id, cast(t.code as integer) n from shape t" << "select z.n"
                                        << " where :v = 1 order by z.id" << QVariant(1) << false;
    // The collation comes from the expression and not from the table. It makes both 'abc' and
    // 'ABC' match; a plain copy of the values would compare by exact case and find only id 1.
    QTest::newRow("COLLATE NOCASE column filtered")
        << "select u.id, u.code collate nocase code from other u" << "select z.id" << " where z.code = :v order by z.id"
        << QVariant(QStringLiteral("abc")) << false;
    // The column mixes the integers 7 and 8 with the text '007'. A table column with integer
    // affinity would store '007' as 7, and one with text affinity would change the numbers.
    QTest::newRow("UNION ALL branches of different types")
        << "select t.n v from shape t where t.n is not null union all select u.s from other u where u.id = 1" << "select z.v"
        << " where :v = 1 order by z.v" << QVariant(1) << false;
    QTest::newRow("UNION ALL branches of different types, filtered")
        << "select t.n v from shape t where t.n is not null union all select u.s from other u" << "select z.v"
        << " where z.v = :v order by 1" << QVariant(QStringLiteral("7")) << false;
    // A table cannot hold two columns called id, yet the statement alone returns both.
    QTest::newRow("two columns of one name") << "select t.id, u.id from shape t, other u where t.id = u.id" << "select *"
                                             << " where :v = 1 order by 1" << QVariant(1) << false;
    // SQLite compares column names without regard to case, so code and CODE would clash in a table
    // as well.
    QTest::newRow("two columns of one name but for case")
        << "select t.code, u.CODE from shape t, other u where t.id = u.id" << "select z.code" << " where z.code = :v"
        << QVariant(QStringLiteral("ABC")) << false;
    // A sum has no declared column type that a kept table could take over.
    QTest::newRow("sums") << "select t.code, sum(t.amount) total from shape t group by t.code" << "select z.code, z.total"
                          << " where z.total > :v order by z.code" << QVariant(1) << false;
    QTest::newRow("a subquery's column")
        << "select u.id, (select t.code from shape t where t.id = u.id) code from other u" << "select z.id"
        << " where z.code = :v order by z.id" << QVariant(QStringLiteral("ABC")) << false;
}

void DbRunScopeTest::shapesReadAloneAndInARun()
{
    QFETCH(QString, shared);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFETCH(QVariant, value);
    QFETCH(bool, kept);
    const Around around{head, tail};
    // Builds a fresh query each time, so the lone reading and both members start from equal text
    // and values. Every data row has a :v, in some only as ":v = 1", which lets one binding serve
    // all of them.
    auto statement = [&] {
        auto q = query(around.text(shared));
        if (value.typeId() == QMetaType::Int) q->ParamByName(QStringLiteral("v")).SetAsInteger(value.toInt());
        else q->ParamByName(QStringLiteral("v")).SetAsString(value.toString());
        return q;
    };
    const int objects = sessionObjects();
    auto alone = statement();
    alone->Open();
    // The reference is read before a run exists.
    const QStringList expected = dump(*alone);

    auto first = statement(), second = statement();
    {
        TRunScope run(QStringList{shared}, {{first.get(), around}, {second.get(), around}});
        first->Open();
        second->Open();
        run.End();
    }
    // Exactly one of the two messages must appear. Without this check a run that never kept
    // anything would still pass the row comparisons.
    QCOMPARE(traced("is kept in"), kept);
    QCOMPARE(traced("is not kept"), !kept);
    QCOMPARE(dump(*first), expected);
    // Both members are compared: the first may trigger the computation, while the second finds it
    // already decided.
    QCOMPARE(dump(*second), expected);
    QCOMPARE(sessionObjects(), objects);
}

void DbRunScopeTest::otherValuesAreComputedApart()
{
    const Around sum{QStringLiteral("select sum(z.amount) total")};
    const QString sql = sum.text(kInner);
    auto january = query(sql);
    auto february = query(sql, {2026, 2, 1}, {2026, 2, 28});
    // The same day bound as a date and as text reaches the database the same: one computation.
    auto asText = query(sql);
    asText->ParamByName(QStringLiteral("d1")).SetAsString(QStringLiteral("2026-01-01"));
    // Three members but two sets of values: January for the first and third, February for the
    // second.
    TRunScope run(QStringList{kInner}, {{january.get(), sum}, {february.get(), sum}, {asText.get(), sum}});
    january->Open();
    february->Open();
    // Inserted after January was computed. If the text dates were treated as another set of
    // values, the third member would give 23.75.
    erp->exec(QStringLiteral("insert into sales values (1, '2026-01-20', 'a', 1, 1)"));
    asText->Open();
    run.End();
    QCOMPARE(january->Fields(0).AsFloat(), 22.75);
    // February's only row; a mix-up with the January rows would give 22.75.
    QCOMPARE(february->Fields(0).AsFloat(), 100.0);
    QCOMPARE(asText->Fields(0).AsFloat(), 22.75);
}

void DbRunScopeTest::aMemberStillReadingReadsTheRest()
{
    const int objects = sessionObjects();
    const Around teams{QStringLiteral("select z.team"), QStringLiteral(" order by z.team")};
    auto rows = query(teams.text(kInner));
    TRunScope run(QStringList{kInner}, {{rows.get(), teams}});
    rows->Open();
    // Rows are still unread when the run ends, which is the situation this test needs.
    QVERIFY(!rows->AllFetched());
    // The table has to go now, and the open member must keep its remaining rows nevertheless.
    run.End();
    QCOMPARE(sessionObjects(), objects);
    QVERIFY(rows->Active());
    QStringList seen;
    for (rows->First(); !rows->Eof(); rows->Next()) seen << rows->Fields(0).AsString();
    // Team 1 appears twice because the statement has no distinct; a row lost or read twice would
    // show here.
    QCOMPARE(seen, QStringList({"1", "1", "2", "3"}));
}

void DbRunScopeTest::aFailedRunLeavesNothing()
{
    const int objects = sessionObjects();
    const Around teams{QStringLiteral("select z.team")};
    // The shared select is valid and only the outer column does not exist, so the failure comes
    // after the first member has its rows.
    const Around wrong{QStringLiteral("select z.no_such_column")};
    auto rows = query(teams.text(kInner));
    auto broken = query(wrong.text(kInner));
    try {
        // The exception leaves the block before End() is reached, so the clean-up is up to the
        // destructor.
        TRunScope run(QStringList{kInner}, {{rows.get(), teams}, {broken.get(), wrong}});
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
    // The query is usable again outside the run and reads all four January rows from the database.
    QCOMPARE(rows->RecordCount(), 4);
}

void DbRunScopeTest::aRolledBackRunLeavesNothing()
{
    const int objects = sessionObjects();
    const Around sum{QStringLiteral("select sum(z.amount)")};
    auto sums = query(sum.text(kInner));
    erp->exec(QStringLiteral("begin"));
    erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
    {
        TRunScope run(QStringList{kInner}, {{sums.get(), sum}});
        sums->Open();
        // Inside the transaction the member counts the host's uncommitted 1000. The block then
        // ends without End() while the transaction is still open.
        QCOMPARE(sums->Fields(0).AsFloat(), 1022.75);
    }
    erp->exec(QStringLiteral("rollback"));
    // What the run created and removed inside the transaction must not come back through the
    // rollback.
    QCOMPARE(sessionObjects(), objects);
    sums->Open();
    QCOMPARE(sums->Fields(0).AsFloat(), 22.75);
}

void DbRunScopeTest::aRollbackBetweenMembersComputesAgain()
{
    const int objects = sessionObjects();
    const Around teams{QStringLiteral("select distinct z.team"), QStringLiteral(" order by z.team")};
    const Around sum{QStringLiteral("select sum(z.amount)")};
    auto rows = query(teams.text(kInner));
    auto sums = query(sum.text(kInner));
    TRunScope run(QStringList{kInner}, {{rows.get(), teams}, {sums.get(), sum}});
    // Begins after the run was set up but before its first computation, so the kept table is
    // created inside the host's transaction.
    erp->exec(QStringLiteral("begin"));
    erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
    rows->Open();
    // Teams 1, 2, 3 and the uncommitted 4.
    QCOMPARE(rows->RecordCount(), 4);
    erp->exec(QStringLiteral("rollback"));   // the kept table goes with the host's row
    sums->Open();
    // The run has to notice that its table is gone and compute again: neither an error nor the
    // 1022.75 from before the rollback is acceptable.
    QCOMPARE(sums->Fields(0).AsFloat(), 22.75);
    run.End();
    QCOMPARE(sessionObjects(), objects);
}

void DbRunScopeTest::aRunEndingInARolledBackTransactionIsSwept_data()
{
    QTest::addColumn<bool>("byNextRun");   // else by the session hand-over
    // Names the two occasions on which a leftover table is removed; the test uses one or the other
    // after the same preparation.
    QTest::newRow("at the next run") << true;
    QTest::newRow("at the session hand-over") << false;
}

void DbRunScopeTest::aRunEndingInARolledBackTransactionIsSwept()
{
    QFETCH(bool, byNextRun);
    const int objects = sessionObjects();
    const Around sum{QStringLiteral("select sum(z.amount)")};
    auto first = query(sum.text(kInner));
    auto second = query(sum.text(kInner));
    {
        TRunScope run(QStringList{kInner}, {{first.get(), sum}, {second.get(), sum}});
        first->Open();                            // kept outside any transaction
        erp->exec(QStringLiteral("begin"));
        // Read inside the transaction, while the table it uses dates from before it. That is why
        // the rollback can restore a table the run has already dropped.
        second->Open();
        run.End();                                // dropped inside the host's transaction...
        erp->exec(QStringLiteral("rollback"));    // ...which brings it back
    }
    // The member keeps its value although the table under it was dropped and restored.
    QCOMPARE(second->Fields(0).AsFloat(), 22.75);
    if (byNextRun) {
        // Asks for February so that its result, 100, cannot be confused with January rows in the
        // leftover table.
        auto next = query(sum.text(kInner), {2026, 2, 1}, {2026, 2, 28});
        TRunScope run(QStringList{kInner}, {{next.get(), sum}});
        next->Open();
        QCOMPARE(next->Fields(0).AsFloat(), 100.0);
        run.End();
    } else {
        // Removes the leftover without starting another run.
        TRunScope::SweepLeftovers(*db);
    }
    QCOMPARE(sessionObjects(), objects);
}

void DbRunScopeTest::twoDatabasesOnOneConnection()
{
    const int objects = sessionObjects();
    // Declared before the queries and the run, so it is destroyed after them.
    TDatabase second;
    second.SetDatabaseName(QStringLiteral("Second_Base"));
    second.SetHandle(erp->handle());
    const Around sum{QStringLiteral("select sum(z.amount)")};
    auto before = query(sum.text(kInner));
    auto after = query(sum.text(kInner));
    auto elsewhere = query(sum.text(kInner));
    // Both databases use one connection and the queries have the same text; only this name
    // separates them.
    elsewhere->SetDatabaseName(QStringLiteral("Second_Base"));
    TRunScope run(QStringList{kInner}, {{before.get(), sum}, {after.get(), sum}});
    before->Open();
    // Added after the first run has computed its rows, so the result shows which computation a
    // query reads.
    erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
    {
        // A run on the other database starts, and ends, while the first one is open.
        TRunScope other(QStringList{kInner}, {{elsewhere.get(), sum}});
        elsewhere->Open();
        other.End();
    }
    // The second database's run has to compute for itself and so sees the 1000.
    QCOMPARE(elsewhere->Fields(0).AsFloat(), 1022.75);
    after->Open();
    QCOMPARE(after->Fields(0).AsFloat(), 22.75);   // still the first run's computation
    run.End();
    QCOMPARE(sessionObjects(), objects);
}

void DbRunScopeTest::anotherModuleOnTheConnection()
{
    // The macro is expected to supply the library's name as a string.
    QLibrary library(QStringLiteral(VELMORA_OTHER_MODULE));
    using Entry = int (*)(VelmoraHostHandle *, int, char *, int);
    const auto other = reinterpret_cast<Entry>(library.resolve("velmora_other_module"));
    QVERIFY2(other, qPrintable(library.errorString()));
    char error[512] = {};
    // Called on every way out, including an early return from a failed check, so that the library
    // lets go of the connection before cleanup() closes it. The second argument selects the
    // action: below, 0 opens its run, 1 ends it, 2 makes a run fail, and 3 clears what is left.
    auto forget = qScopeGuard([&] { other(erp->handle(), 3, error, sizeof error); });
    auto tables = [&] {
        QStringList names;
        QSqlQuery q(erp->db());
        q.exec(QStringLiteral("select name from sqlite_temp_master where type = 'table' order by name"));
        while (q.next()) names << q.value(0).toString();
        return names;
    };
    // The temp prefix and the quotes make sure that the named temporary table is counted and not
    // one of the same name in main.
    auto rows = [&](const QString &table) { return erp->scalar(QStringLiteral("select count(*) from temp.\"%1\"").arg(table)).toInt(); };
    const QStringList before = tables();

    QCOMPARE(other(erp->handle(), 0, error, sizeof error), 0);   // its run is open, its rows kept
    QStringList theirs = tables();
    // Removing the names that existed before leaves just what the other module added, which has to
    // be one table.
    for (const QString &t : before) theirs.removeOne(t);
    QCOMPARE(theirs.size(), 1);
    const int theirRows = rows(theirs.first());
    QCOMPARE(theirRows, 5);

    const Around sum{QStringLiteral("select sum(z.amount)")};
    const Around wrong{QStringLiteral("select z.no_such_column")};
    auto mine = query(sum.text(kInner));
    auto broken = query(wrong.text(kInner));
    {
        // This run opens and ends while the other module's run is still open on the same
        // connection.
        TRunScope run(QStringList{kInner}, {{mine.get(), sum}});
        mine->Open();
        run.End();
    }
    QCOMPARE(mine->Fields(0).AsFloat(), 22.75);
    try {
        // Fails at the second member, so this module's failure clean-up is also tried beside the
        // other run.
        TRunScope run(QStringList{kInner}, {{mine.get(), sum}, {broken.get(), wrong}});
        mine->Open();
        broken->Open();
        QFAIL("the broken statement ran");
    } catch (const EDatabaseError &) {
    }
    // The other module's table is untouched; none of this module's rows are left, though its
    // tables wait for a moment when no statement reads (the other module's still does).
    QVERIFY(tables().contains(theirs.first()));
    QCOMPARE(rows(theirs.first()), theirRows);
    // Tables of this module may still exist at this point, but they have to be empty.
    for (const QString &t : tables())
        if (!before.contains(t) && t != theirs.first()) QCOMPARE(rows(t), 0);
    QCOMPARE(other(erp->handle(), 1, error, sizeof error), 0);
    QVERIFY(!tables().contains(theirs.first()));
    TRunScope::SweepLeftovers(*db);
    // With the other run ended nothing is reading any more, so the sweep can drop the empty tables
    // and restore the original list.
    QCOMPARE(tables(), before);

    // The other module's failing run leaves an open run of this one alone.
    auto later = query(sum.text(kInner));
    {
        TRunScope run(QStringList{kInner}, {{mine.get(), sum}, {later.get(), sum}});
        mine->Open();
        erp->exec(QStringLiteral("insert into sales values (4, '2026-01-10', 'c', 1000, 1)"));
        // The failure happens in the other module while this run has its rows kept and one member
        // still to open.
        QCOMPARE(other(erp->handle(), 2, error, sizeof error), -1);
        QVERIFY2(QString::fromUtf8(error).contains(QLatin1String("no_such_column")), error);
        later->Open();
        QCOMPARE(later->Fields(0).AsFloat(), 22.75);   // this run's computation, not a new one
        run.End();
    }
    // Its table, dropped while this module read, waits empty for its own sweep.
    for (const QString &t : tables())
        if (!before.contains(t)) QCOMPARE(rows(t), 0);
    // Each module clears its own leftovers, so the last table goes only when the other one is
    // asked to.
    QCOMPARE(other(erp->handle(), 3, error, sizeof error), 0);
    QCOMPARE(tables(), before);
}

void DbRunScopeTest::aFailedComputationIsNotReused()
{
    // The label 'a' makes to_number() fail while the shared rows are being computed, before any
    // outer result exists.
    const QString inner = QStringLiteral("select s.team, s.label from sales s where to_number(s.label) >= 0");
    const Around count{QStringLiteral("select count(*)")};
    auto q = std::make_unique<TQuery>();
    q->SetSQLText(count.text(inner));
    TRunScope run(QStringList{inner}, {{q.get(), count}});
    // The run stays open after the failure, and the same member is opened again below.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Open());   // 'a' is no number
    erp->exec(QStringLiteral("update sales set label = '1'"));
    // Now every label is '1', the null one included, so the new attempt can succeed. A half-made
    // result recorded as finished would give an error or too few rows here.
    q->Open();
    QVERIFY(traced("is kept in"));
    // All five sales rows count, as this select has no period.
    QCOMPARE(q->Fields(0).AsInteger(), 5);
    run.End();
}

void DbRunScopeTest::misuseIsRefused()
{
    const Around sum{QStringLiteral("select sum(z.amount)")};
    auto other = query(QStringLiteral("select count(*) from sales s where s.day between :d1 and :d2"));
    // The query reads the sales table itself, so its text is not what the composer makes from the
    // shared select, and the run refuses it.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TRunScope(QStringList{kInner}, {{other.get(), sum}}));

    auto member = query(sum.text(kInner));
    TRunScope run(QStringList{kInner}, {{member.get(), sum}});
    // The member already belongs to the run opened above, and a second run may not take it over.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TRunScope(QStringList{kInner}, {{member.get(), sum}}));

    auto forward = query(sum.text(kInner));
    // A query that can only move forward is not accepted as a member either.
    forward->SetUniDirectional(true);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TRunScope(QStringList{kInner}, {{forward.get(), sum}}));
}

QTEST_MAIN(DbRunScopeTest)
#include "tst_db_run_scope.moc"
