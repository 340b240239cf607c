// The data module: its own connection's session set-up, and the control-text file.
#include "data/DataModule.h"
#include "data/Utilities.h"
#include "erp/NordaErp.h"
#include "tests/support/ErpFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Exercises TDataModule_Library in two settings: connecting by itself from settings in environment
// variables, and adopting the fixture's host handle. It also checks the control texts loaded from
// an ini file beside the test program. Each test starts with a fresh ErpFixture. Self-connecting
// tests obtain their module from newModule(), the others construct one directly. The variables,
// the connection initializer and the ini path belong to the whole process, so cleanup() clears
// them between tests.
class DataModuleTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selfConnectionSetsTheSession_data();
    void selfConnectionSetsTheSession();
    void wrongRolePasswordFailsTheConnection();
    void missingRolePasswordIsNamed();
    void setEmpresaOnTheHostConnection();
    void controlTextsFromTheSecondSection();
    void noControlTextFile();
    void unreadableControlTextFile();

private:
    std::unique_ptr<TDataModule_Library> newModule(const QString &rolePassword);
    QString iniPath() const { return QCoreApplication::applicationDirPath() + "/traducaodevexpress.ini"; }
    std::unique_ptr<ErpFixture> erp;
};

void DataModuleTest::init()
{
    erp = std::make_unique<ErpFixture>();
    TDatabase::SetConnectionInitializer([](QSqlDatabase &c, const QString &user) { NordaErp::PrepareConnection(c, user); });
}

void DataModuleTest::cleanup()
{
    for (const char *v : {"VELMORA_DB_DRIVER", "VELMORA_DB_SERVER", "VELMORA_DB_USER", "VELMORA_ROLE_PASSWORD"}) qunsetenv(v);
    TDatabase::SetConnectionInitializer(nullptr);
    QFile::remove(iniPath());
    // unreadableControlTextFile() puts a directory at this path, which QFile::remove() does not
    // delete. Whichever of the two calls does not apply simply returns false.
    QDir().rmdir(iniPath());
    erp.reset();
}

// Sets all four variables before the constructor runs, so they are in place however early the
// module reads them. The server is the path of the fixture's own database file.
std::unique_ptr<TDataModule_Library> DataModuleTest::newModule(const QString &rolePassword)
{
    qputenv("VELMORA_DB_DRIVER", "QSQLITE");
    qputenv("VELMORA_DB_SERVER", erp->path().toUtf8());
    qputenv("VELMORA_DB_USER", "CARLOS");
    qputenv("VELMORA_ROLE_PASSWORD", rolePassword.toUtf8());
    return std::make_unique<TDataModule_Library>();
}

void DataModuleTest::selfConnectionSetsTheSession_data()
{
    QTest::addColumn<QString>("defaultCompany");   // "-" leaves the line out
    QTest::addColumn<int>("current");
    QTest::newRow("configured") << "3" << 3;
    // Without a usable number the session is expected to fall back to company 1, both here and for
    // "abc" below.
    QTest::newRow("missing") << "-" << 1;
    QTest::newRow("not a number") << "abc" << 1;
}

void DataModuleTest::selfConnectionSetsTheSession()
{
    QFETCH(QString, defaultCompany);
    QFETCH(int, current);
    auto dm = newModule(ErpFixture::rolePassword());
    QStringList params = dm->Database1->Params();
    // Drops any line the module already has, so the "missing" row really runs without one and the
    // other rows do not end up with two.
    params.removeIf([](const QString &l) { return l.startsWith("DEFAULT COMPANY="); });
    if (defaultCompany != "-") params << "DEFAULT COMPANY=" + defaultCompany;
    dm->Database1->SetParams(params);

    QCOMPARE(EmpresaAtual().toInt(), current);       // the first query connects by itself
    QVERIFY(dm->Database1->Connected());
    QVERIFY(!dm->Database1->IsBorrowed());
    QCOMPARE(NomeEmpresa(1).isEmpty(), false);
}

void DataModuleTest::wrongRolePasswordFailsTheConnection()
{
    auto dm = newModule("not-the-password");
    try {
        EmpresaAtual();
        QFAIL("connected with a wrong role password");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains("ORA-01979"), qPrintable(e.Message()));
        // The database's error text is passed on, but the password that was tried must not appear
        // in it.
        QVERIFY(!e.Message().contains("not-the-password"));
    }
    QVERIFY(!dm->Database1->Connected());
}

void DataModuleTest::missingRolePasswordIsNamed()
{
    auto dm = newModule(QString());
    try {
        EmpresaAtual();
        QFAIL("connected without a role password");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.Message().contains("NORDA_USER"));
    }
}

void DataModuleTest::setEmpresaOnTheHostConnection()
{
    TDataModule_Library dm;
    dm.Database1->SetHandle(erp->handle());
    dm.SetEmpresa(2);
    // Reads the company back through the fixture, which shows that SetEmpresa() acted on the
    // host's session.
    QCOMPARE(erp->scalar("select norda__pkg_norda__get_empresa()").toInt(), 2);
}

void DataModuleTest::controlTextsFromTheSecondSection()
{
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // "&Cancel" has a different text in each section, so reading the wrong one shows up as
    // "&Cancel" or "&Cancelar (es)". The file must be complete before the module is constructed.
    f.write("[English]\n&Cancel=&Cancel\n[Portuguese]\n; built-in texts\n&Cancel=&Cancelar\nClose=Fechar\n[Spanish]\n&Cancel=&Cancelar (es)\n");
    f.close();
    TDataModule_Library dm;
    QVERIFY(dm.cxLocalizer->Active());
    // The index counts from zero, so 1 is the second section, [Portuguese].
    QCOMPARE(dm.cxLocalizer->LanguageIndex(), 1);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Cancel"), QString("&Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), QString("Fechar"));
}

void DataModuleTest::noControlTextFile()
{
    TDataModule_Library dm;
    QVERIFY(!dm.cxLocalizer->Active());
    // With no translation installed, translate() hands back the source text.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Cancel"), QString("&Cancel"));
}

void DataModuleTest::unreadableControlTextFile()
{
    QVERIFY(QDir().mkdir(iniPath()));                // exists, but cannot be read as a file
    // Only an absent file is tolerated. One that exists but cannot be opened makes the constructor
    // throw.
    QVERIFY_THROWS_EXCEPTION(Exception, TDataModule_Library());
}

QTEST_MAIN(DataModuleTest)
#include "tst_data_module.moc"
