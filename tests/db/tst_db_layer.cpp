// The database layer against the emulated ERP database: parameters, fields, the adopted
// host connection and the self-made one.
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "erp/NordaErp.h"
#include "tests/support/ErpFixture.h"

#include <QSqlQuery>
#include <QtTest>

// Drives TDatabase and TQuery against the emulated ERP database. init() adopts the fixture's host
// handle, so a query made by query() runs on that connection without being told which database to
// use. Tests that need another connection state call db->Close() first and then change the handle,
// the driver or the parameters. Together they pin down parameter binding, field access, row
// fetching, who owns the connection, and what error messages may contain.
class DbLayerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneValuePerNameInEveryPlace();
    void typedParameters_data();
    void typedParameters();
    void fieldsByAnyCaseAndDisplayText();
    void lazyFetchAndNavigation();
    void uniDirectionalHoldsOneRow();
    void borrowedConnectionIsOnlyForgotten();
    void foreignSessionRefused();
    void paramsRefusedWhileConnected();
    void selfConnectionRunsAfterConnect();
    void errorsCarryTheDatabaseText();
    void sensitiveStatementStaysOutOfErrors();

private:
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
    // Returns a query with its text set but not opened, so a test can still bind parameters or
    // change its properties.
    std::unique_ptr<TQuery> query(const QString &sql)
    {
        auto q = std::make_unique<TQuery>();
        q->SetSQLText(sql);
        return q;
    }
};

void DbLayerTest::init()
{
    erp = std::make_unique<ErpFixture>();
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(erp->handle());
}

void DbLayerTest::cleanup()
{
    // The component borrows the fixture's connection, so it is destroyed before the fixture.
    db.reset();
    erp.reset();
    // The initializer is static and would otherwise stay in force for the next test's connections.
    TDatabase::SetConnectionInitializer(nullptr);
}

void DbLayerTest::oneValuePerNameInEveryPlace()
{
    auto q = query("select :v + 1 a, :V * 2 b, :1 c from dual");
    // ":v" and ":V" are one parameter, since names ignore case, and ":1" is a second one whose
    // name is a digit. Setting v to 20 once must give 20 + 1 = 21 and 20 * 2 = 40.
    QCOMPARE(q->Params().Count(), 2);
    q->ParamByName("v").SetAsInteger(20);
    q->ParamByName("1").SetAsString("um");
    q->Open();
    QCOMPARE(q->FieldByName("a").AsInteger(), 21);
    QCOMPARE(q->FieldByName("b").AsInteger(), 40);
    QCOMPARE(q->FieldByName("c").AsString(), QString("um"));
}

void DbLayerTest::typedParameters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date") << "date" << "2026-11-03";
    QTest::newRow("date-time") << "datetime" << "2026-11-03 14:05:09";
    QTest::newRow("float") << "float" << "2.5";
    QTest::newRow("null") << "null" << "";
}

void DbLayerTest::typedParameters()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    // nvl() lets the same statement serve the null row, where the result reads as empty text.
    auto q = query("select nvl(:p, '') v from dual");
    TParam &p = q->ParamByName("p");
    if (kind == "date") p.SetAsDate(QDate(2026, 11, 3));
    else if (kind == "datetime") p.SetAsDateTime(QDateTime(QDate(2026, 11, 3), QTime(14, 5, 9)));
    else if (kind == "float") p.SetAsFloat(2.5);
    else p.Clear();
    q->Open();
    QCOMPARE(q->Fields(0).Value().toString(), expected);
}

void DbLayerTest::fieldsByAnyCaseAndDisplayText()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto q = query("select data_faturamento, codigo_empresa \"Empresa\", 1.5 taxa, null vazio from norda_ven.pedido "
                   "where sequencial_pedido = 1");
    q->Open();
    QCOMPARE(q->FieldByName("DATA_FATURAMENTO").DataType(), TFieldType::DateTime);
    const QDateTime invoiced = q->FieldByName("data_faturamento").AsDateTime();
    QVERIFY(invoiced.isValid());
    // AsString() gives display text in the default locale: day first for the date here, and a
    // decimal comma for 1.5 below.
    QCOMPARE(q->FieldByName("Data_Faturamento").AsString(), invoiced.date().toString("dd/MM/yyyy"));
    // The alias was quoted as "Empresa", yet the lookup still ignores case.
    QCOMPARE(q->FieldByName("empresa").AsInteger(), erp->scalar("select codigo_empresa from norda_ven__pedido where sequencial_pedido = 1").toLongLong());
    QCOMPARE(q->FieldByName("TAXA").AsString(), QString("1,5"));
    QVERIFY(q->FieldByName("vazio").IsNull());
    // A null number reads as 0 without an error, so only IsNull() tells it apart from a real zero.
    QCOMPARE(q->FieldByName("vazio").AsFloat(), 0.0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName("nao_existe"));
    QLocale::setDefault(QLocale::c());
}

void DbLayerTest::lazyFetchAndNavigation()
{
    auto q = query("select sequencial_pedido from norda_ven.pedido order by sequencial_pedido");
    q->Open();
    QVERIFY(q->FetchedCount() < 300);   // only what was asked for
    // MoveTo() counts from zero: index 9 is the tenth row, whose number is 10 because the 300
    // orders are numbered from 1.
    QVERIFY(q->MoveTo(9));
    QCOMPARE(q->Fields(0).AsInteger(), 10);
    q->Prior();
    QCOMPARE(q->Fields(0).AsInteger(), 9);
    // Reports the full total from the middle of the result, before anything has moved to the end.
    QCOMPARE(q->RecordCount(), 300);
    q->Last();
    QCOMPARE(q->Fields(0).AsInteger(), 300);
    q->Next();
    QVERIFY(q->Eof());
    // The last index is 299. Moving one past it returns false and does not throw.
    QVERIFY(!q->MoveTo(300));
    q->First();
    QCOMPARE(q->Fields(0).AsInteger(), 1);
}

void DbLayerTest::uniDirectionalHoldsOneRow()
{
    auto q = query("select sequencial_pedido from norda_ven.pedido order by sequencial_pedido");
    // Set before Open(), so the whole result is read in this mode.
    q->SetUniDirectional(true);
    q->Open();
    qint64 expected = 1;
    for (; !q->Eof(); q->Next(), ++expected) {
        QCOMPARE(q->Fields(0).AsInteger(), expected);
        // RecNo() counts from zero while the order numbers start at 1, hence the difference of
        // one.
        QCOMPARE(q->RecNo(), int(expected - 1));
        QVERIFY(q->HeldCount() <= 1);
    }
    // The counter is raised once more after row 300, so 301 means every row was seen exactly once
    // and in order.
    QCOMPARE(expected, 301);
    QCOMPARE(q->FetchedCount(), 300);
    // Rows already passed are no longer held, so each move back is an error instead of a silent
    // wrong row.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->First());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Prior());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->MoveTo(5));

    // Opened again, it reads from the start.
    q->Open();
    QCOMPARE(q->Fields(0).AsInteger(), 1);
    // While the query still stands on its first row, First() needs no row that was given up and is
    // allowed.
    q->First();
    QCOMPARE(q->Fields(0).AsInteger(), 1);
}

void DbLayerTest::borrowedConnectionIsOnlyForgotten()
{
    auto q = query("select count(*) n from norda_ven.pedido");
    q->Open();
    db->Close();
    QVERIFY(!q->Active());                        // closing the component closes its queries
    QVERIFY(!db->Connected());
    QVERIFY(erp->db().isOpen());                  // the host's connection stays open
    // The fixture can still query the same connection, so Close() let go of the handle without
    // touching the session behind it.
    QCOMPARE(erp->scalar("select count(*) from norda_ven__pedido").toInt(), 300);
}

void DbLayerTest::foreignSessionRefused()
{
    // Works on a copy, so the fixture's own handle keeps its session name.
    VelmoraHostHandle other = *erp->handle();
    other.sessionName = "Session2";
    // Starts from a closed component, so the check at the end shows that the refused handle left
    // nothing connected.
    db->Close();
    try {
        db->SetHandle(&other);
        QFAIL("a handle of another session was adopted");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QString("Database handle owned by a different session"));
    }
    QVERIFY(!db->Connected());
}

void DbLayerTest::paramsRefusedWhileConnected()
{
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db->SetParams({"USER NAME=X"}));
    db->Close();
    db->SetParamsText("USER NAME=X\r\nlanguage=2\r\nEMPTY=\r\nPASSWORD=a=b\r\n");
    // Four lines, although the text ends with a line break: no empty fifth entry is made.
    QCOMPARE(db->Params().size(), 4);
    QCOMPARE(db->ParamValue("LANGUAGE"), QString("2"));
    // The value starts after the first "=", so a password may contain that sign itself.
    QCOMPARE(db->ParamValue("password"), QString("a=b"));
    bool found = false;
    // An empty value and a missing name both return empty text; the found flag is what separates
    // them.
    QCOMPARE(db->ParamValue("EMPTY", &found), QString());
    QVERIFY(found);
    db->ParamValue("MISSING", &found);
    QVERIFY(!found);
}

void DbLayerTest::selfConnectionRunsAfterConnect()
{
    db->Close();
    db->SetDriverName("QSQLITE");
    db->SetParams({"SERVER NAME=" + erp->path(), "USER NAME=BRUNO", "PASSWORD="});
    // This connection is a plain SQLite one, so the ERP emulation has to be prepared on it by the
    // initializer. It must be registered before q->Open() connects.
    TDatabase::SetConnectionInitializer([](QSqlDatabase &c, const QString &user) { NordaErp::PrepareConnection(c, user); });
    QStringList seen;
    // Runs a statement of its own while the outer Open() is still connecting. The outer query must
    // run after it, because it expects to read company 2 from the session.
    db->AfterConnect = [&](TDatabase *) {
        TQuery q;
        q.SetSQLText("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:e); END;");
        q.ParamByName("e").SetAsFloat(2);
        q.ExecSQL();
        seen << "after-connect";
    };
    auto q = query("select user u, NORDA.PKG_NORDA.GET_EMPRESA e from dual");
    q->Open();                                    // connects by itself
    QCOMPARE(seen, QStringList{"after-connect"});
    QCOMPARE(q->FieldByName("u").AsString(), QString("BRUNO"));
    QCOMPARE(q->FieldByName("e").AsInteger(), 2);
    QVERIFY(!db->IsBorrowed());

    db->Close();                                  // adopting runs none of it
    seen.clear();
    db->SetHandle(erp->handle());
    q->Open();
    QVERIFY(seen.isEmpty());
    // The same query object now answers from the host's session, whose user is ANA, not BRUNO.
    QCOMPARE(q->FieldByName("u").AsString(), QString("ANA"));
}

void DbLayerTest::errorsCarryTheDatabaseText()
{
    auto q = query("select to_number('12a') from dual");
    try {
        q->Open();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains("ORA-01722"), qPrintable(e.Message()));
    }
    // A failed Open() leaves the query closed, not half open.
    QVERIFY(!q->Active());
    auto missing = query("select * from norda_ven.nao_existe");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, missing->Open());
}

void DbLayerTest::sensitiveStatementStaysOutOfErrors()
{
    auto q = query("SET ROLE NORDA_USER IDENTIFIED BY \"wrong-secret\"");
    // Marks the statement text as secret: the error keeps the database's code but must not quote
    // the statement.
    q->SetSensitive(true);
    try {
        q->ExecSQL();
        QFAIL("a wrong role password was accepted");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.Message().contains("ORA-01979"));
        QVERIFY(!e.Message().contains("wrong-secret"));
    }
    q->SetSQLText(QString("SET ROLE NORDA_USER IDENTIFIED BY \"%1\"").arg(ErpFixture::rolePassword()));
    // The same role with the right password goes through, so the refusal above was caused by the
    // password alone.
    q->ExecSQL();
}

QTEST_MAIN(DbLayerTest)
#include "tst_db_layer.moc"
