// The module's entry points as the host drives them: hand-over of the session, opening a
// report form after the server clock check, and the release of the singletons.
#include "data/DataModule.h"
#include "data/U_Erro.h"
#include "data/U_ProcessarContabilizacaoInconsistencia.h"
#include "data/Utilities.h"
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/DBGrid.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/FormatSettings.h"
#include "reportkit/C_Print_Form5.h"
#include "tests/support/ErpFixture.h"

#include <QPlainTextEdit>
#include <QToolButton>

#include <QDialog>
#include <QSqlQuery>
#include <QtTest>

// Drives the module through its entry points: DBSync hands over the session, OpenReportForm opens
// a form and LibExit takes everything down. Each case starts with a new ERP fixture and a full set
// of singletons, made by ModuleStartup or rebuilt after an earlier LibExit. Message boxes are
// caught by a hook that notes their text and answers OK, so a refusal can be checked without
// blocking. Cases that open forms or run statements call DBSync first, because the module has no
// database connection before it.
class HostLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dbSyncTakesTheMarkedRowsInOrder();
    void dbSyncLanguage_data();
    void dbSyncLanguage();
    void dbSyncAdoptsWithoutAfterConnect();
    void dbSyncRefusesForeignSession();
    void clockCheck_data();
    void clockCheck();
    void modelessIgnoresTheClock();
    void anyNonZeroByteIsModal();
    void libExitTwice();
    void startupCreatesTheSingletonsHiddenInOrder();
    void eachErrorRoadReleasesTheRunGuard_data();
    void eachErrorRoadReleasesTheRunGuard();
    void unknownErrorToProvokeIsRefused();

private:
    void restart();
    void addRow(const QString &name, const QVariant &value, int order);
    QStringList boxes;
    std::unique_ptr<ErpFixture> erp;
};

void HostLifecycleTest::initTestCase()
{
    SetMessageBoxHook([this](const MessageBoxRecord &r) { boxes << r.text; return int(mrOk); });
}

void HostLifecycleTest::init()
{
    // The fixture comes before the module. The noted boxes are emptied last, so a case sees only
    // its own.
    erp = std::make_unique<ErpFixture>();
    restart();
    boxes.clear();
}

// ModuleStartup runs once per load; a test after LibExit loads the module again.
void HostLifecycleTest::restart()
{
    ModuleStartup();
    // The pointer is empty only after a LibExit. The singletons are then rebuilt in the order that
    // the start-up case checks.
    if (!DataModule_Library) {
        F_PesquisaGlobal = new TF_PesquisaGlobal(Application()->Owner());
        F_PesquisaGlobal2 = new TF_PesquisaGlobal2(Application()->Owner());
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5(Application()->Owner());
        F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(Application()->Owner());
        F_Erro = new TF_Erro(Application()->Owner());
        DataModule_Library = new TDataModule_Library(Application()->Owner());
    }
}

void HostLifecycleTest::cleanup()
{
    // The fixed clock and the form factory are set outside the fixture, so they would reach the
    // next case if they were not cleared here.
    NordaErp::SetServerClockFixed(QDateTime());
    SetReportFormFactory(nullptr);
    // The module lets go of the borrowed connection before the fixture that owns it is destroyed.
    LibExit();
    erp.reset();
}

// The third value is the position at which DBSync takes the row, independent of the order of
// insertion. A null QVariant is stored as a null value.
void HostLifecycleTest::addRow(const QString &name, const QVariant &value, int order)
{
    QSqlQuery q(erp->db());
    q.prepare("INSERT INTO norda__norda_session (name, c_value, n_value) VALUES (?, ?, ?)");
    q.addBindValue(name);
    q.addBindValue(value);
    q.addBindValue(order);
    QVERIFY(q.exec());
}

void HostLifecycleTest::dbSyncTakesTheMarkedRowsInOrder()
{
    // The rows go in out of order: positions 3, 1, 2, 4, 5 have to come out as LANGUAGE, DEFAULT
    // COMPANY, USER NAME, SERVER NAME, PASSWORD.
    addRow("*BDE*USER NAME", "ANA", 3);
    addRow("*BDE*LANGUAGE", "3", 1);
    addRow("*BDE*DEFAULT COMPANY", "5", 2);
    addRow("*BDE*SERVER *BDE*NAME", "norda", 4);    // the marker removed wherever it stands
    // A null value still gives an entry, with nothing after the equals sign.
    addRow("*BDE*PASSWORD", QVariant(QMetaType(QMetaType::QString)), 5);
    addRow("*bde*lowercase marker", "x", 6);        // not marked: the marker is case-sensitive
    addRow("OTHER", "kept", 0);

    DBSync(0, erp->handle(), 0);

    QCOMPARE(DataModule_Library->Database1->Params(),
             (QStringList{"LANGUAGE=3", "DEFAULT COMPANY=5", "USER NAME=ANA", "SERVER NAME=norda", "PASSWORD="}));
    QCOMPARE(LangDispatcher()->ActiveLanguage(), 3);
    // The marked rows are gone from the table after the hand-over, while the two others stay.
    QCOMPARE(erp->scalar("select group_concat(name, '|') from norda__norda_session order by name").toString(),
             QString("*bde*lowercase marker|OTHER"));
    QVERIFY(DataModule_Library->Database1->IsBorrowed());
    QVERIFY(Application()->HasExceptionHandler());
}

void HostLifecycleTest::dbSyncLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("language");
    // The marker must be in upper case, but the name behind it is matched in any case.
    QTest::newRow("lower-case name") << "*BDE*language" << "2" << 2;
    // "3a" is not read as 3. The whole value has to be a number, or the language falls back to 1.
    QTest::newRow("letter after the digit") << "*BDE*LANGUAGE" << "3a" << 1;
    QTest::newRow("empty value") << "*BDE*LANGUAGE" << "" << 1;
    QTest::newRow("no rows at all") << "" << "" << 1;
}

void HostLifecycleTest::dbSyncLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, language);
    addRow("*BDE*LANGUAGE", "3", 1);
    DBSync(0, erp->handle(), 0);                    // an earlier hand-over chose English
    // Starting from language 3 matters: an expected 1 then proves that the second hand-over set
    // the language back, and not that it was never set. The first row is used up by now.
    QCOMPARE(LangDispatcher()->ActiveLanguage(), 3);
    if (!name.isEmpty()) addRow(name, value, 1);
    DBSync(0, erp->handle(), 0);
    QCOMPARE(LangDispatcher()->ActiveLanguage(), language);
}

void HostLifecycleTest::dbSyncAdoptsWithoutAfterConnect()
{
    erp->exec("SELECT norda__pkg_norda__set_empresa(2)");   // the host's current company
    // A company other than the current one, so that a run of SET_EMPRESA would show as 5.
    addRow("*BDE*DEFAULT COMPANY", "5", 1);
    DBSync(0, erp->handle(), 0);
    QCOMPARE(EmpresaAtual().toInt(), 2);                    // SET_EMPRESA did not run
}

void HostLifecycleTest::dbSyncRefusesForeignSession()
{
    addRow("*BDE*LANGUAGE", "2", 1);
    // A copy with only the session name changed, so the name alone must cause the refusal.
    VelmoraHostHandle foreign = *erp->handle();
    foreign.sessionName = "OtherSession";
    try {
        DBSync(0, &foreign, 0);
        QFAIL("a handle of another session was adopted");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("Database handle owned by a different session"));
    }
    // The exception handler is already in place when the refusal is thrown, although the
    // connection was not adopted.
    QVERIFY(Application()->HasExceptionHandler());
    QVERIFY(!DataModule_Library->Database1->Connected());
    QCOMPARE(erp->scalar("select count(*) from norda__norda_session").toInt(), 1);   // rows untouched
}

void HostLifecycleTest::clockCheck_data()
{
    // Negative minutes mean that the server is ahead. Three hours, 180 minutes, are still accepted
    // in both directions and 181 are not.
    QTest::addColumn<int>("localMinusServerMinutes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("server 3h01 ahead") << -181 << false;
    QTest::newRow("server exactly 3h ahead") << -180 << true;
    QTest::newRow("server exactly 3h behind") << 180 << true;
    QTest::newRow("server 3h01 behind") << 181 << false;
    QTest::newRow("same time") << 0 << true;
}

void HostLifecycleTest::clockCheck()
{
    QFETCH(int, localMinusServerMinutes);
    QFETCH(bool, shown);
    DBSync(0, erp->handle(), 0);
    const QDateTime server(QDate(2026, 12, 15), QTime(12, 0));
    // A standing server clock makes the limit exact to the minute. With -181 the local time passed
    // below is 08:59 against 12:00.
    NordaErp::SetServerClockFixed(server);

    QPointer<QDialog> form = new QDialog(Application()->Owner());
    bool wasShown = false;
    // Runs from the event loop of the modal form. Accepting the form ends that loop; without it
    // OpenReportForm would not return.
    QTimer::singleShot(0, [&] {
        if (form && form->isVisible()) { wasShown = true; form->accept(); }
    });
    OpenReportForm(form, true, [&] { return server.addSecs(60 * localMinusServerMinutes); });

    QCOMPARE(wasShown, shown);
    QCOMPARE(boxes, shown ? QStringList() : QStringList{"Data/hora do servidor é muito diferente do computador local."});
    QVERIFY(form.isNull());                          // destroyed before returning, shown or not
}

void HostLifecycleTest::modelessIgnoresTheClock()
{
    DBSync(0, erp->handle(), 0);
    // Five hours is beyond the limit that stops a modal form, yet both forms must open and no box
    // may appear.
    NordaErp::SetServerClockOffsetSeconds(5 * 3600);
    QPointer<QWidget> first = new QWidget(Application()->Owner(), Qt::Window);
    QPointer<QWidget> second = new QWidget(Application()->Owner(), Qt::Window);
    OpenReportForm(first, false);
    OpenReportForm(second, false);
    // Set back before the checks, because a failed one leaves the method and cleanup clears only
    // the fixed clock, not this offset.
    NordaErp::SetServerClockOffsetSeconds(0);
    QVERIFY(first && first->isVisible());
    QVERIFY(second && second->isVisible());
    QVERIFY(boxes.isEmpty());
    LibExit();
    Application()->DestroyOwnedForms();              // what unloading the library does
    QVERIFY(first.isNull() && second.isNull());
}

void HostLifecycleTest::anyNonZeroByteIsModal()
{
    QList<bool> calls;
    // The factory takes the place of the report form and notes just the flag it is given.
    SetReportFormFactory([&](bool modal) { calls << modal; });
    // A flag of 2 counts as modal, so the byte is tested against zero and not against 1. The first
    // argument has no influence on the result.
    Ex_F_RComissoesFaturamentoLiquidacao(0xDEADBEEF, 2);
    Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    Ex_F_RComissoesFaturamentoLiquidacao(0, 255);
    QCOMPARE(calls, (QList<bool>{true, false, true}));
}

void HostLifecycleTest::libExitTwice()
{
    DBSync(0, erp->handle(), 0);
    // Follows the object itself. The global pointer is emptied by LibExit and could not show that
    // the object was destroyed.
    QPointer<TDataModule_Library> dm = DataModule_Library;
    LibExit();
    QVERIFY(dm.isNull());
    QVERIFY(DataModule_Library == nullptr);
    QVERIFY(!Application()->HasExceptionHandler());
    QVERIFY(erp->db().isOpen());                     // the host's connection stays open
    LibExit();                                       // finds every reference empty
    QVERIFY(DataModule_Library == nullptr);
}

void HostLifecycleTest::startupCreatesTheSingletonsHiddenInOrder()
{
    QList<QObject *> made{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report, F_Erro, DataModule_Library};
    // The plain pointers in made cannot tell whether their objects still live, so guarded ones are
    // kept for the check after LibExit.
    QList<QPointer<QObject>> watch;
    for (QObject *o : made) {
        QVERIFY(o);
        QCOMPARE(o->parent(), Application()->Owner());
        if (auto *w = qobject_cast<QWidget *>(o)) QVERIFY(!w->isVisible());
        watch << o;
    }
    // Created in this order, so they stand in this order among the owner's children.
    QList<QObject *> order;
    for (QObject *child : Application()->Owner()->children())
        if (made.contains(child)) order << child;
    // Equality also shows that each singleton is a direct child of the owner.
    QCOMPARE(order, made);
    QVERIFY(!DataModule_Library->Database1->Connected());   // nothing touches the database at load
    QCOMPARE(FormatSettings::ShortDateFormat(), QString("dd/mm/yyyy"));
    LibExit();
    for (const auto &p : watch) QVERIFY(p.isNull());
    QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_PesquisaGlobal5Report && !F_Erro);
}

// The demo's provoked errors, met where every report run starts (clearing its scratch list):
// DBSync's handler shows each road, and the report form's next preview click runs.
void HostLifecycleTest::eachErrorRoadReleasesTheRunGuard_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QString>("memo");
    // The database road shows one form with a readable message. The posting roads show the list of
    // inconsistencies, or no form if nothing was recorded.
    QTest::newRow("database error") << "database" << QStringList{"F_Erro"}
                                    << "O registro está sendo alterado por outro usuário. Aguarde alguns instantes e tente novamente.";
    QTest::newRow("posting refused, rows recorded") << "ctb-online" << QStringList{"F_ProcessarContabilizacaoInconsistencia"} << "";
    QTest::newRow("posting refused, nothing recorded") << "ctb-online-empty" << QStringList{} << "";
}

void HostLifecycleTest::eachErrorRoadReleasesTheRunGuard()
{
    QFETCH(QString, road);
    QFETCH(QStringList, forms);
    QFETCH(QString, memo);
    DBSync(0, erp->handle(), 0);
    NordaErp::ProvokeError(erp->db(), road);
    QStringList shown;
    // Stays at -1 if the list form never appears, which differs from an empty list.
    int listed = -1;
    // Row counts are read while the form is up, because the form is destroyed afterwards.
    TApplication::SetModalHook([&](QWidget *w) {
        shown << w->objectName();
        if (auto *list = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w)) listed = list->DS_Inconsistencia->rowCount();
    });
    TF_Print_Form5 form;
    int runs = 0;
    // The provoked error strikes in LimpaClausulaIn, inside the click, while the run guard is
    // held. The guard has to be released although the handler did not end normally.
    form.B_VisualizaOnClick = [&](QObject *) {
        ++runs;
        LimpaClausulaIn(10);
    };
    form.B_Visualiza->click();
    // The hook refers to local variables, so it is removed as soon as the click is over.
    TApplication::SetModalHook(nullptr);

    QCOMPARE(runs, 1);
    QCOMPARE(shown, forms);
    QVERIFY(!form.BotaoClicado);
    if (!memo.isEmpty()) {
        QCOMPARE(F_Erro->Memo1->toPlainText(), memo);
        // The user reads the translated text, while the technical message keeps the ORA code.
        QVERIFY(F_Erro->sMensagemTecnica.contains("ORA-00054"));
    }
    if (road == "ctb-online") QCOMPARE(listed, 3);
    QVERIFY(boxes.isEmpty());
    // The form may be deleted only when the event loop runs, so its pointer is given time to
    // become empty.
    QTRY_VERIFY(!F_ProcessarContabilizacaoInconsistencia);
    for (QWidget *w : QApplication::topLevelWidgets()) QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    QCOMPARE(erp->scalar("select count(*) from norda_fis__inconsistencia_contabilizacao").toInt(), 0);

    // The guard is free: the next click runs (and meets the same session again).
    TApplication::SetModalHook([&](QWidget *w) { shown << w->objectName(); });
    form.B_Visualiza->click();
    TApplication::SetModalHook(nullptr);
    QCOMPARE(runs, 2);
    // The database error shows its form on both clicks, 2 in all. The posting road with rows shows
    // it only on the first, 1 in all, and the empty one stays at 0.
    QCOMPARE(shown.size(), road == "database" ? 2 : forms.size());   // nothing recorded the second time

    // The database file is unchanged: another session still sees the demo's own postings.
    QSqlDatabase other = erp->openSession("other", "CARLOS");
    QSqlQuery q(other);
    QVERIFY(q.exec("select count(*) from norda_fis__contabilizacao_pendente") && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    // Clearing the list works from this session, so the provoked error is confined to the session
    // it was asked for.
    QVERIFY(q.exec("delete from norda__clausula_in"));
}

void HostLifecycleTest::unknownErrorToProvokeIsRefused()
{
    // An empty kind is accepted and provokes nothing, as the insert and delete that follow show.
    NordaErp::ProvokeError(erp->db(), QString());   // nothing asked: clearing the list still works
    erp->exec("INSERT INTO norda__clausula_in (chave) VALUES (10)");
    erp->exec("DELETE FROM norda__clausula_in");
    try {
        NordaErp::ProvokeError(erp->db(), "everything");
        QFAIL("an unknown kind was accepted");
    } catch (const std::invalid_argument &e) {
        QVERIFY(QString(e.what()).contains("\"everything\""));
        // The refusal names the rejected kind and lists the accepted ones.
        QVERIFY(QString(e.what()).contains("database, ctb-online, ctb-online-empty"));
    }
}

QTEST_MAIN(HostLifecycleTest)
#include "tst_host_lifecycle.moc"
