// The emulated ERP database's routines, as the module's statements rely on them.
#include "erp/NordaErp.h"
#include "tests/support/ErpFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Runs SQL against the emulated ERP database and compares the results with what the Oracle
// routines would give. Each case, and each row of a data table, gets a new fixture opened for the
// user ANA, so temporary tables and recorded rows do not carry over. Most checks read one value
// through the fixture; where an error text, a bound value or a second session is needed, a query
// is run directly. The server clock offset is not part of the fixture and is set back to 0 after
// each case.
class ErpRoutinesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { erp = std::make_unique<ErpFixture>("ANA"); }
    void cleanup() { erp.reset(); NordaErp::SetServerClockOffsetSeconds(0); }
    void oracleFunctions_data();
    void oracleFunctions();
    void invalidNumberFails();
    void exactSums_data();
    void exactSums();
    void errorMessages_data();
    void errorMessages();
    void inconsistenciesRecordedAndReset();
    void companyPermissionPerUser();
    void serverClockOffset();

private:
    std::unique_ptr<ErpFixture> erp;
};

void ErpRoutinesTest::oracleFunctions_data()
{
    QTest::addColumn<QString>("expression");
    // An empty QVariant stands for an expected SQL null.
    QTest::addColumn<QVariant>("expected");
    // The blank in front is the place of the sign, which a negative number fills with its minus.
    QTest::newRow("to_char 09 keeps a sign position") << "to_char(1,'09')" << QVariant(" 01");
    QTest::newRow("to_char 09 negative") << "to_char(-7,'09')" << QVariant("-07");
    // 123 does not fit two digits, so the whole width is filled with #: one for the sign and two
    // for the digits.
    QTest::newRow("to_char 09 overflow") << "to_char(123,'09')" << QVariant("###");
    QTest::newRow("to_char FM00000") << "to_char(347,'FM00000')" << QVariant("00347");
    QTest::newRow("to_char of text digits") << "to_char('10','FM00000')" << QVariant("00010");
    QTest::newRow("to_char date") << "to_char('2026-11-03 10:20:30','DD/MM/YYYY HH24:MI:SS')" << QVariant("03/11/2026 10:20:30");
    QTest::newRow("decode match") << "decode('U','U',1,2)" << QVariant(1);
    QTest::newRow("decode default") << "decode('K','U',1,2)" << QVariant(2);
    // The float 0.0 has to match the integer 0 by value. Compared as text, "0.0" and "0" would
    // differ and give 'one'.
    QTest::newRow("decode number against float") << "decode(0.0,0,'all','one')" << QVariant("all");
    // Two nulls count as equal here, unlike with the SQL = operator.
    QTest::newRow("decode null matches null") << "decode(null,null,'n','x')" << QVariant("n");
    QTest::newRow("decode without default") << "decode(5,1,'a')" << QVariant();
    QTest::newRow("nvl") << "nvl(null, 3)" << QVariant(3);
    QTest::newRow("concat skips nulls") << "ora_concat('a', null, 'b')" << QVariant("ab");
    QTest::newRow("concat of nulls is null") << "ora_concat(null, null)" << QVariant();
    QTest::newRow("to_number of text") << "to_number(' 10 ')" << QVariant(10);
    QTest::newRow("user") << "ora_user()" << QVariant("ANA");
}

void ErpRoutinesTest::oracleFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    const QVariant got = erp->scalar("select " + expression);
    // Nullness is compared first because a null and an empty text both turn into an empty string.
    // The values are then compared as text, so the number 3 and the text "3" count as the same.
    QCOMPARE(got.isNull(), expected.isNull());
    if (!expected.isNull()) QCOMPARE(got.toString(), expected.toString());
}

void ErpRoutinesTest::invalidNumberFails()
{
    QSqlQuery q(erp->db());
    QVERIFY(!q.exec("select to_number('1a')"));
    QVERIFY(q.lastError().text().contains("ORA-01722"));
}

// Sums are exact decimals, as Oracle's NUMBER is; whole sums stay whole.
void ErpRoutinesTest::exactSums_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QVariant>("expected");
    // 241318.677 + 63383.684 is 304702.361, and with 130597.454 the sum is 435299.815. Rounded to
    // cents, that last 5 decides the direction, so an error in the far digits would show.
    const QString three = "(241318.677),(63383.684),(130597.454)";
    QTest::newRow("lands on a half cent") << three << "sum(v)" << QVariant(435299.815);
    QTest::newRow("prints the half cent up") << three << "printf('%.17g', sum(v))" << QVariant("435299.815");
    // Added as binary floats these leave a tiny remainder, about 1e-16. The comparison tolerance
    // is relative, so an expected 0 accepts no remainder.
    QTest::newRow("tenths") << "(0.1),(0.2),(0.3),(-0.6)" << "sum(v)" << QVariant(0.0);
    QTest::newRow("whole stays whole") << "(2),(3)" << "typeof(sum(v))" << QVariant("integer");
    QTest::newRow("nulls skipped") << "(null),(1.5)" << "sum(v)" << QVariant(1.5);
    QTest::newRow("only nulls") << "(null)" << "sum(v)" << QVariant();
    QTest::newRow("as a window") << "(0.1),(0.2)" << "max(s) from (select sum(v) over (order by v) s from t)" << QVariant(0.3);
    // The frame holds the current row and the one before it: 0.1, then 0.1 + 0.2, then 0.2 + 0.7.
    // The 0.1 has to leave the sum without a trace.
    QTest::newRow("sliding window") << "(0.1),(0.2),(0.7)"
        << "group_concat(s, ' ') from (select sum(v) over (order by v rows 1 preceding) s from t)" << QVariant("0.1 0.3 0.9");
}

void ErpRoutinesTest::exactSums()
{
    QFETCH(QString, values);
    QFETCH(QString, select);
    QFETCH(QVariant, expected);
    erp->exec("create temp table t (v number)");
    erp->exec("insert into t values " + values);
    // The window rows bring their own from clause, around a subquery. The others read straight
    // from the table.
    const QString from = select.contains(" from ") ? QString() : QStringLiteral(" from t");
    const QVariant got = erp->scalar("select " + select + from);
    // Dropped before the checks, since a failed comparison leaves the method at once.
    erp->exec("drop table t");
    QCOMPARE(got.isNull(), expected.isNull());
    if (expected.typeId() == QMetaType::Double) QCOMPARE(got.toDouble(), expected.toDouble());
    else if (!expected.isNull()) QCOMPARE(got.toString(), expected.toString());
}

void ErpRoutinesTest::errorMessages_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("rule") << "ORA-00001: unique constraint (NORDA.PK_X) violated"
                          << QString::fromUtf8("Registro já cadastrado. Verifique os dados informados.");
    // Only the first line of an error that no rule matches is shown after "Detalhe:".
    QTest::newRow("default names the first line") << "something odd\nsecond line"
                                                  << QString::fromUtf8("Ocorreu um erro ao processar a operação.\nDetalhe: something odd");
}

void ErpRoutinesTest::errorMessages()
{
    QFETCH(QString, error);
    QFETCH(QString, message);
    QSqlQuery q(erp->db());
    q.prepare("select norda__pkg_erro__mensagem_erro(?)");
    // The error is bound as a value, so its line break and brackets need no quoting in the
    // statement.
    q.addBindValue(error);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), message);
}

void ErpRoutinesTest::inconsistenciesRecordedAndReset()
{
    erp->exec("select norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia()");
    QCOMPARE(erp->scalar("select count(*) from norda_fis__inconsistencia_contabilizacao").toInt(), 3);
    erp->exec("select norda_fis__pkg_inconsistencia_contabil__zera_inconsistencia()");
    // The rows are deleted here, so the final count of 0 can only mean that the second call
    // recorded nothing after the reset.
    erp->exec("delete from norda_fis__inconsistencia_contabilizacao");
    erp->exec("select norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia()");
    QCOMPARE(erp->scalar("select count(*) from norda_fis__inconsistencia_contabilizacao").toInt(), 0);
}

void ErpRoutinesTest::companyPermissionPerUser()
{
    // ANA may see companies 1 and 2. The second session below sees only company 1, so the
    // permission follows the user of the session.
    QCOMPARE(erp->scalar("select group_concat(codigo_empresa) from norda_fis__empresa where norda__permissao_empresa(codigo_empresa) = 1").toString(), QString("1,2"));
    QSqlDatabase bruno = erp->openSession("bruno", "bruno");   // user names are upper case, as the server has them
    QSqlQuery q(bruno);
    QVERIFY(q.exec("select group_concat(codigo_empresa) from norda_fis__empresa where norda__permissao_empresa(codigo_empresa) = 1") && q.next());
    QCOMPARE(q.value(0).toString(), QString("1"));
}

void ErpRoutinesTest::serverClockOffset()
{
    NordaErp::SetServerClockOffsetSeconds(3 * 3600);
    const QDateTime server = QDateTime::fromString(erp->scalar("select ora_sysdate()").toString(), "yyyy-MM-dd HH:mm:ss");
    const qint64 ahead = QDateTime::currentDateTime().secsTo(server);
    // The server time is read first and has whole seconds only, so the difference can fall short
    // of 10800 but not exceed it. Up to five seconds are allowed for a slow run.
    QVERIFY2(ahead > 3 * 3600 - 5 && ahead <= 3 * 3600, qPrintable(QString::number(ahead)));
}

QTEST_MAIN(ErpRoutinesTest)
#include "tst_erp_routines.moc"
