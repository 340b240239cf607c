// Statements in the ERP database's dialect, run on the emulated database, give the answers
// the ERP's Oracle database gives (written beside each statement).
#include "platform/db/Database.h"
#include "tests/support/ErpFixture.h"

#include <QtTest>

// Runs Oracle-dialect statements through TQuery on the SQLite-based emulation and compares the
// outcome with Oracle's. sameAnswer() checks the one value a statement returns,
// refusedLikeOracle() the error code it must raise. The other two tests cover what a single select
// cannot show: binding an empty text, and undoing a block that fails halfway. Many rows are chosen
// because SQLite alone would answer differently, so they guard the translation between the
// dialects.
class OracleAnswersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sameAnswer_data();
    void sameAnswer();
    void refusedLikeOracle_data();
    void refusedLikeOracle();
    void emptyTextBoundIsNull();
    void blockIsAllOrNothing();

private:
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
};

void OracleAnswersTest::init()
{
    erp = std::make_unique<ErpFixture>();
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(erp->handle());
}

void OracleAnswersTest::cleanup()
{
    db.reset();
    erp.reset();
}

// Builds '0'||'1'||…||'9'||'0'||… with the given number of one-digit operands, so the result is as
// many characters long as there are operands.
static QString chain(int operands)
{
    QStringList parts;
    for (int i = 0; i < operands; ++i) parts << QStringLiteral("'%1'").arg(i % 10);
    return parts.join(QStringLiteral("||"));
}

void OracleAnswersTest::sameAnswer_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("oracle");   // the first column of the only row, as text
    // Operands of "||" are expressions.
    QTest::newRow("CASE before ||") << "select case when 1 = 1 then 'x' else 'y' end || 'z' r from dual" << "xz";
    QTest::newRow("|| inside CASE") << "select case when 'a' || 'b' = 'ab' then 'x' || 'y' else 'n' end r from dual" << "xy";
    // 'a' || 'x' is 'ax', which differs from 'zz', so NOT makes the condition true and dual's one
    // row is counted. The word before the parenthesis is an operator here, not the name of a
    // function being called.
    QTest::newRow("NOT before a parenthesis") << "select count(*) from dual where not ('a') || 'x' = 'zz'" << "1";
    QTest::newRow("WHERE before a parenthesis") << "select count(*) from dual where ('a') || 'x' = 'ax'" << "1";
    QTest::newRow("AND before a parenthesis") << "select count(*) from dual where 1 = 1 and (dummy) || 'x' = 'Xx'" << "1";
    QTest::newRow("LIKE before a parenthesis") << "select count(*) from dual where 'abc' like ('a') || '%'" << "1";
    // Oracle gives || the same rank as + and -, so this is (1 + 2) || 'x'. SQLite binds || tighter
    // and would join 2 and 'x' first.
    QTest::newRow("|| ranks with + and -") << "select 1 + 2 || 'x' r from dual" << "3x";
    QTest::newRow("* binds tighter than ||") << "select 'a' || 2 * 3 r from dual" << "a6";
    // Worked from the left: 10 - 2 is 8, 8 || 5 is "85", and 85 - 1 is 84. With SQLite's ranking
    // it would be 10 - 25 - 1 = -16.
    QTest::newRow("left to right with -") << "select 10 - 2 || 5 - 1 r from dual" << "84";
    QTest::newRow("unary minus") << "select - 1 || 'x' r from dual" << "-1x";
    // Parameter a is bound to "x" and b to "y" in sameAnswer(); a fills both of its places.
    QTest::newRow("bind operands") << "select :a || :b || :a r from dual" << "xyx";
    QTest::newRow("calls and names") << "select upper(d.dummy) || lower(d.dummy) || d.dummy r from dual d" << "XxX";
    // Thirteen repeats of ten digits make 130 characters, cut to the 128 that the chain produces.
    QTest::newRow("128 operands") << "select " + chain(128) + " r from dual" << QString("0123456789").repeated(13).left(128);
    QTest::newRow("300 operands") << "select length(" + chain(300) + ") r from dual" << "300";
    // Names.
    QTest::newRow("AS user is an alias") << "select 'x' as user from dual" << "x";
    // "norda" is the alias of a table here and also a schema name elsewhere. Where it is an alias,
    // norda.codigo_empresa must stay a column and not be rewritten as a schema's object.
    QTest::newRow("alias spelt like a schema") << "select norda.codigo_empresa from norda_fis.empresa norda where norda.codigo_empresa = 1" << "1";
    // Arithmetic and the empty text.
    QTest::newRow("7/2") << "select 7/2 r from dual" << "3.5";
    // 3 * 7 is 21, then 10.5, then 3.5. Whole-number division at either step would end in 3.
    QTest::newRow("division after a product") << "select 3 * 7 / 2 / 3 r from dual" << "3.5";
    // The sums are 1 + 0 = 1 and 3 + 5 = 8, and 1 / 8 * 100 is 12.5. Whole-number division of the
    // two sums would give 0.
    QTest::newRow("summary rate of two sums")
        << "select case when sum(z.valor_recebido) = 0 then 0 else (sum(z.valor_comissao) / sum(z.valor_recebido))*100 end aliquota_comissao"
           " from (select 1 valor_comissao, 3 valor_recebido from dual union all select 0, 5 from dual) z"
        << "12.5";
    // The division must yield a fraction when there is one, yet a whole quotient turns into "2"
    // and not "2.0".
    QTest::newRow("whole quotient as text") << "select 4/2 || '' r from dual" << "2";
    // Oracle writes no zero before the decimal point when it turns a fraction into text.
    QTest::newRow("fraction as text") << "select 1/2 || '' r from dual" << ".5";
    QTest::newRow("empty text is null") << "select count(*) from dual where '' is null" << "1";
    QTest::newRow("nvl of the empty text") << "select nvl('', 'vazio') from dual" << "vazio";
    QTest::newRow("substr past the end is null") << "select nvl(substr('abc', 4), 'vazio') from dual" << "vazio";
    // Oracle treats start position 0 as 1. SQLite counts the position before the first character
    // as part of the length and would return only "a".
    QTest::newRow("substr from position 0") << "select substr('abcd', 0, 2) from dual" << "ab";
    QTest::newRow("substr from the end") << "select substr('abcd', -3, 2) from dual" << "bc";
    QTest::newRow("trim to nothing is null") << "select nvl(trim('   '), 'vazio') from dual" << "vazio";
    // The second argument is a set of characters, not a suffix: x and y are stripped from the end
    // in whatever order they come, up to the "c".
    QTest::newRow("rtrim of a set") << "select rtrim('abcxxyx', 'xy') from dual" << "abc";
    // The empty text is null, so the comparison is unknown for dual's row and nothing is counted.
    QTest::newRow("empty text equals nothing") << "select count(*) from dual where dummy <> ''" << "0";
}

void OracleAnswersTest::sameAnswer()
{
    QFETCH(QString, statement);
    QFETCH(QString, oracle);
    TQuery q;
    q.SetSQLText(statement);
    // Few statements have parameters, so FindParam() is used and its null result means there is
    // nothing to bind.
    if (TParam *a = q.Params().FindParam("a")) a->SetAsString("x");
    if (TParam *b = q.Params().FindParam("b")) b->SetAsString("y");
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.Fields(0).Value().toString(), oracle);
}

void OracleAnswersTest::refusedLikeOracle_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("error");
    QTest::newRow("zero divisor") << "select 1/0 from dual" << "ORA-01476";
    // The divisor is an aggregate, so that it is zero is known only once the rows have been
    // summed.
    QTest::newRow("zero divisor of a sum") << "select sum(1) / sum(0) from dual" << "ORA-01476";
}

void OracleAnswersTest::refusedLikeOracle()
{
    QFETCH(QString, statement);
    QFETCH(QString, error);
    TQuery q;
    q.SetSQLText(statement);
    try {
        q.Open();
        // Rows are fetched on demand, so an error in evaluating them may come up only here.
        // Counting forces the whole result to be read inside the try.
        q.RecordCount();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
    }
}

void OracleAnswersTest::emptyTextBoundIsNull()
{
    TQuery q;
    q.SetSQLText("select nvl(:p, 'vazio') from dual");
    // The rule that empty text is null holds for bound values too, not just for literals in the
    // statement.
    q.ParamByName("p").SetAsString("");
    q.Open();
    QCOMPARE(q.Fields(0).Value().toString(), QString("vazio"));
}

void OracleAnswersTest::blockIsAllOrNothing()
{
    // Inserted through the fixture on the host's session, the same one the block runs on.
    erp->exec("INSERT INTO norda__clausula_in (chave, caracter) VALUES (7, 'a'), (7, 'b')");
    TQuery block;
    // The second statement breaks the NOT NULL rule of CHAVE: Oracle keeps the two rows.
    block.SetSQLText("BEGIN DELETE NORDA.CLAUSULA_IN WHERE CHAVE = 7; INSERT INTO NORDA.CLAUSULA_IN (CHAVE) VALUES (NULL); END;");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, block.ExecSQL());
    // The DELETE had already succeeded when the INSERT failed, so two remaining rows mean that it
    // was undone.
    QCOMPARE(erp->scalar("select count(*) from norda__clausula_in where chave = 7").toInt(), 2);

    // The same block with a valid second statement: now both effects must stay, which shows that
    // the undoing above depends on the failure.
    block.SetSQLText("BEGIN DELETE NORDA.CLAUSULA_IN WHERE CHAVE = 7; INSERT INTO NORDA.CLAUSULA_IN (CHAVE) VALUES (8); END;");
    block.ExecSQL();
    QCOMPARE(erp->scalar("select count(*) from norda__clausula_in where chave = 7").toInt(), 0);
    QCOMPARE(erp->scalar("select count(*) from norda__clausula_in where chave = 8").toInt(), 1);
}

QTEST_MAIN(OracleAnswersTest)
#include "tst_db_oracle_answers.moc"
