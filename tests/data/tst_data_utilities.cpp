// Session facts and scratch lists on the emulated ERP database.
#include "data/Utilities.h"
#include "erp/NordaErp.h"
#include "platform/db/Database.h"
#include "tests/support/ErpFixture.h"

#include <QSqlQuery>
#include <QtTest>

// Tests the free functions of data/Utilities.h: company name, current company, logo, server date,
// and the scratch lists kept in norda__clausula_in. Those functions take no database argument, so
// init() sets up a TDatabase named "Data_Base" on the fixture's host handle before each test.
// Results are then checked from the other side, with plain SQL through the fixture on the host's
// session. The default locale and the fixed server clock are process-wide, so cleanup() puts them
// back.
class DataUtilitiesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void companyNameWithoutQueryForAllCompanies_data();
    void companyNameWithoutQueryForAllCompanies();
    void companyName_data();
    void companyName();
    void currentCompany();
    void logo();
    void serverDate();
    void scratchListColumns_data();
    void scratchListColumns();
    void refusedKinds_data();
    void refusedKinds();
    void clearOnlyItsKey();
    void twoSessionsKeepTheirListsApart();

private:
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
};

void DataUtilitiesTest::init()
{
    erp = std::make_unique<ErpFixture>();
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName("Data_Base");
    db->SetHandle(erp->handle());
}

void DataUtilitiesTest::cleanup()
{
    // The database component works on a handle that belongs to the fixture, so it has to go first.
    db.reset();
    erp.reset();
    QLocale::setDefault(QLocale::c());
    NordaErp::SetServerClockFixed(QDateTime());
}

void DataUtilitiesTest::companyNameWithoutQueryForAllCompanies_data()
{
    QTest::addColumn<double>("code");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -3.0;
}

void DataUtilitiesTest::companyNameWithoutQueryForAllCompanies()
{
    QFETCH(double, code);
    db.reset();                                      // no database at all: a query would fail
    QCOMPARE(NomeEmpresa(code), QString("<Todas>"));
}

void DataUtilitiesTest::companyName_data()
{
    QTest::addColumn<double>("code");
    QTest::addColumn<QString>("name");
    // Only a-z is raised: "ç", "ó" and "ã" stay lower case inside otherwise upper-case words, so a
    // Unicode-aware upper-casing would give a different name.
    QTest::newRow("a-z raised, accents kept") << 3.0 << QString::fromUtf8("AçOUGUE E EMPóRIO SãO JOãO");
    QTest::newRow("plain") << 1.0 << QString::fromUtf8("FRIGORíFICO VELMORA LTDA");
    // An unknown code gives an empty name and no exception. QCOMPARE treats a null and an empty
    // QString as equal.
    QTest::newRow("no such company") << 99.0 << QString();
}

void DataUtilitiesTest::companyName()
{
    QFETCH(double, code);
    QFETCH(QString, name);
    QCOMPARE(NomeEmpresa(code), name);
}

void DataUtilitiesTest::currentCompany()
{
    QCOMPARE(EmpresaAtual().toInt(), 0);             // none made current yet
    erp->exec("SELECT norda__pkg_norda__set_empresa(2)");
    QCOMPARE(EmpresaAtual().toInt(), 2);
}

// Walks one session through four cases: a readable logo, a company without one, bytes that are no
// image, and a database that cannot be opened. The last three give a null pointer, and the
// connection error is not passed on to the caller.
void DataUtilitiesTest::logo()
{
    erp->exec("SELECT norda__pkg_norda__set_empresa(1)");
    auto image = LogotipoEmpresa();
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(160, 80));
    erp->exec("SELECT norda__pkg_norda__set_empresa(3)");   // company without a logo
    QVERIFY(!LogotipoEmpresa());
    erp->exec("SELECT norda__pkg_norda__set_empresa(1)");
    // Overwrites the logo that was read successfully above, so the only difference from the first
    // case is the content of the column.
    erp->exec("UPDATE norda_fis__empresa SET logotipo = x'00112233' WHERE codigo_empresa = 1");
    QVERIFY(!LogotipoEmpresa());                     // unreadable image
    // Parameters are refused while the component is connected, so the host's connection is let go
    // first. The new path lies in a directory that does not exist, where SQLite cannot create a
    // file.
    db->Close();
    db->SetDriverName("QSQLITE");
    db->SetParams({"SERVER NAME=/nonexistent/dir/x.db"});
    QVERIFY(!LogotipoEmpresa());                     // connection error
}

void DataUtilitiesTest::serverDate()
{
    const QDateTime at(QDate(2026, 12, 15), QTime(8, 30, 15));
    NordaErp::SetServerClockFixed(at);
    QCOMPARE(DataServidor(), at);
}

// Each row gives a value, the default locale during the insert, the one column it must land in,
// and what that column must then hold. The C++ type picks the column: text goes to caracter,
// numbers to numero, dates to data.
void DataUtilitiesTest::scratchListColumns_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    // Text that looks like a number stays text; the content does not influence the choice of
    // column.
    QTest::newRow("text") << QVariant(QString("10")) << "C" << "caracter" << QVariant("10");
    QTest::newRow("8-bit text") << QVariant(QByteArray("abc")) << "C" << "caracter" << QVariant("abc");
    QTest::newRow("int") << QVariant(42) << "C" << "numero" << QVariant(42.0);
    QTest::newRow("short") << QVariant::fromValue<short>(-7) << "C" << "numero" << QVariant(-7.0);
    QTest::newRow("unsigned byte") << QVariant::fromValue<uchar>(200) << "C" << "numero" << QVariant(200.0);
    // Under pt_BR the number 1.5 is written "1,5". The stored value must still be the number 1.5,
    // so the decimal sign of the locale must not leak into the statement.
    QTest::newRow("double, comma locale") << QVariant(1.5) << "pt_BR" << "numero" << QVariant(1.5);
    QTest::newRow("double, point locale") << QVariant(2.25) << "en_US" << "numero" << QVariant(2.25);
    // 0.5 is exact in binary, so widening the float to double adds no rounding difference.
    QTest::newRow("float") << QVariant(0.5f) << "pt_BR" << "numero" << QVariant(0.5);
    QTest::newRow("currency") << QVariant::fromValue(TCurrency::FromDouble(1234.5678)) << "pt_BR" << "numero" << QVariant(1234.5678);
    QTest::newRow("date") << QVariant(QDate(2026, 11, 3)) << "C" << "data" << QVariant("2026-11-03");
    // A time of exactly 00:00 is stored like a plain date; any other time is written after the
    // date, as in the next row.
    QTest::newRow("date-time at midnight") << QVariant(QDateTime(QDate(2026, 11, 3), QTime(0, 0))) << "C" << "data" << QVariant("2026-11-03");
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 11, 3), QTime(10, 30, 5))) << "C" << "data" << QVariant("2026-11-03 10:30:05");
}

void DataUtilitiesTest::scratchListColumns()
{
    QFETCH(QVariant, value);
    QFETCH(QString, locale);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QLocale::setDefault(QLocale(locale));
    InsereClausulaIn(10, value);
    QCOMPARE(erp->scalar("select count(*) from norda__clausula_in").toInt(), 1);
    const QVariant got = erp->scalar(QString("select %1 from norda__clausula_in where chave = 10").arg(column));
    // Numbers are compared as doubles, where QCOMPARE allows for tiny rounding differences. The
    // other kinds are compared as text.
    if (stored.typeId() == QMetaType::Double) QCOMPARE(got.toDouble(), stored.toDouble());
    else QCOMPARE(got.toString(), stored.toString());
    // exactly one value column filled
    QCOMPARE(erp->scalar("select (numero is not null) + (data is not null) + (caracter is not null) from norda__clausula_in").toInt(), 1);
}

// The accepted integers are int, short and unsigned byte. Their neighbours listed here are refused
// even when the value is a harmless 3, because the check goes by type and not by range.
void DataUtilitiesTest::refusedKinds_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("boolean") << QVariant(true);
    // A default QVariant has no type at all, while the next row holds a typed nullptr. Both must
    // be refused, not stored as a row without a value.
    QTest::newRow("empty") << QVariant();
    QTest::newRow("null") << QVariant::fromValue(nullptr);
    QTest::newRow("signed byte") << QVariant::fromValue<signed char>(3);
    QTest::newRow("unsigned 16-bit") << QVariant::fromValue<ushort>(3);
    QTest::newRow("unsigned 32-bit") << QVariant::fromValue<uint>(3);
    QTest::newRow("64-bit") << QVariant::fromValue<qint64>(3);
    QTest::newRow("list") << QVariant(QVariantList{1, 2});
}

void DataUtilitiesTest::refusedKinds()
{
    QFETCH(QVariant, value);
    try {
        InsereClausulaIn(10, value);
        QFAIL("a refused kind was written");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("Tipo de dado inválido!"));
    }
    // The refusal has to come before anything is written, so the table is still empty.
    QCOMPARE(erp->scalar("select count(*) from norda__clausula_in").toInt(), 0);
}

void DataUtilitiesTest::clearOnlyItsKey()
{
    LimpaClausulaIn(10);                             // a key without rows: nothing, no error
    InsereClausulaIn(10, QString("1"));
    InsereClausulaIn(10, QString("2"));
    InsereClausulaIn(11, QString("3"));
    LimpaClausulaIn(10);
    // Both rows of key 10 are gone and the single row of key 11 is left. A leftover would show as
    // "10,11".
    QCOMPARE(erp->scalar("select group_concat(chave) from norda__clausula_in").toString(), QString("11"));
}

void DataUtilitiesTest::twoSessionsKeepTheirListsApart()
{
    // A second session on the same emulated database. Both sessions use key 10 on purpose, so only
    // the session can keep the lists apart.
    QSqlDatabase other = erp->openSession("other-session", "CARLOS");
    InsereClausulaIn(10, QString("1"));              // through the module, on the host's session
    QSqlQuery q(other);
    QVERIFY(q.exec("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, '2')"));
    QVERIFY(q.exec("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, '3')"));
    // The fixture reads on the host's session and sees just the row written through the module,
    // not the "2" and "3" of the other one.
    QCOMPARE(erp->scalar("select group_concat(caracter) from norda__clausula_in where chave = 10").toString(), QString("1"));
    QVERIFY(q.exec("select group_concat(caracter) from norda__clausula_in where chave = 10") && q.next());
    QCOMPARE(q.value(0).toString(), QString("2,3"));
    LimpaClausulaIn(10);
    QVERIFY(q.exec("select count(*) from norda__clausula_in") && q.next());
    // Clearing key 10 on the host's session leaves the two rows of the other session in place.
    QCOMPARE(q.value(0).toInt(), 2);
}

QTEST_MAIN(DataUtilitiesTest)
#include "tst_data_utilities.moc"
