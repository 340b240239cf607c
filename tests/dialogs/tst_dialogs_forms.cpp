// The simple and consultation form bases: the frame, Enter and Esc, the search button's
// focus step and the title-click sort, through a descendant with its own content.
#include "dialogs/C_Consult_Form5.h"
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "dialogs/DBGrid.h"
#include "dialogs/NumEdit.h"
#include "platform/core/Application.h"
#include "tests/dialogs/LookupFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A descendant as screens build them: its own controls in the inherited content area.
class TF_TesteConsulta : public TF_Consult_Form5 {
public:
    explicit TF_TesteConsulta(QWidget *owner) : TF_Consult_Form5(owner)
    {
        // Widgets created later follow in the tab order, so the creation order edtA, edtNum,
        // mmMemo, DBGrid1 is what enterMovesToNextControl walks. Inserting a control between them
        // changes where Enter lands.
        auto *lay = new QVBoxLayout(ClientArea());
        edtA = new QLineEdit(ClientArea());
        // The object names are part of the tests: the data rows carry them as text, findChild
        // looks the controls up by them, and the Enter test compares the focused control's name.
        edtA->setObjectName(QStringLiteral("edtA"));
        edtNum = new TNumEdit(ClientArea());
        edtNum->setObjectName(QStringLiteral("edtNum"));
        mmMemo = new QPlainTextEdit(ClientArea());
        mmMemo->setObjectName(QStringLiteral("mmMemo"));
        DBGrid1 = new TDBGrid(ClientArea());
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        Q_Consulta = new TQuery(this);
        // This must be the name LookupFixture gives its TDatabase, since that is how the query
        // reaches the fixture's connection.
        Q_Consulta->SetDatabaseName(QStringLiteral("Data_Base"));
        DS_Consulta = new TQueryModel(this);
        DS_Consulta->SetDataSet(Q_Consulta);
        DBGrid1->SetDataSource(DS_Consulta);
        for (QWidget *w : {static_cast<QWidget *>(edtA), static_cast<QWidget *>(edtNum),
                           static_cast<QWidget *>(mmMemo), static_cast<QWidget *>(DBGrid1)})
            lay->addWidget(w);
        // The descendant connects the title signal to the inherited CliqueTitulo itself. Emitting
        // TitleClick runs this lambda before emit returns, so the sort tests can check the SQL on
        // the next line.
        connect(DBGrid1, &TDBGrid::TitleClick, this,
                [this](int c) { Application()->Guard(DBGrid1, [&] { CliqueTitulo(DBGrid1, c); }); });
        resize(520, 360);
    }
    QLineEdit *edtA;
    TNumEdit *edtNum;
    QPlainTextEdit *mmMemo;
    TDBGrid *DBGrid1;
    TQuery *Q_Consulta;
    TQueryModel *DS_Consulta;
};
}

// Every test gets its own form with an open query, built by init and deleted by cleanup, while the
// database fixture is created once and shared. The tests read the rows without changing them, so
// their order does not matter. Most drive the form with key events or signals and then check
// focus, visibility or the SQL text.
class FormsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LookupFixture> fx;
    TF_TesteConsulta *form = nullptr;

    // Focus checks need an active window, because hasFocus() stays false in an inactive one. A
    // failing QVERIFY returns from this helper alone, but as init calls it, Qt Test then skips the
    // test function.
    void showForm()
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
    }
    // The focus is that of the whole application and is null while no window of it is active, so
    // callers wait with QTRY_COMPARE before they send keys.
    QWidget *focused() { return QApplication::focusWidget(); }

private slots:
    void initTestCase() { fx = std::make_unique<LookupFixture>(); }
    void cleanupTestCase() { fx.reset(); }
    void init()
    {
        // The form hangs under the application's owner widget yet must stay a window of its own;
        // frameOfEachLevel checks both.
        form = new TF_TesteConsulta(Application()->Owner());
        // The two marker comments show the sort where each clause begins. The query starts in
        // descending order, so an ascending sort must change the text, and "ativo = 1" leaves
        // eight of the ten rows, among them the one without a name.
        form->Q_Consulta->SetSQL({QStringLiteral("select codigo, nome, cidade from pesquisa_item"),
                                  QStringLiteral("/* Clausula WHERE */"), QStringLiteral("where ativo = 1"),
                                  QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("order by codigo desc")});
        form->Q_Consulta->Open();
        showForm();
    }
    void cleanup()
    {
        // Closing the form just hides it: the closing tests still read isVisible() afterwards. It
        // is therefore deleted here, before init builds the next one.
        delete form;
        form = nullptr;
    }

    void frameOfEachLevel()
    {
        // The two base levels are built without an owner and are not shown, so the checks on them
        // are limited to texts, shortcut and child names.
        TF_Global_Form5 global;
        QCOMPARE(global.windowTitle(), QStringLiteral("<Inserir um Título>"));
        QVERIFY(global.findChild<QWidget *>(QStringLiteral("ToolBar1")));
        QVERIFY(global.findChild<QWidget *>(QStringLiteral("Bevel_Panel")));
        TF_Single_Form5 single;
        QCOMPARE(single.B_Sair->text(), QStringLiteral("&Sair"));
        QCOMPARE(single.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
        QCOMPARE(single.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(form->windowTitle(), QStringLiteral("F_Consult_Form5"));
        QVERIFY(form->isWindow());
        QCOMPARE(form->parentWidget(), Application()->Owner());
        // Visibility can be compared because init has already shown the form; on a hidden form
        // every button would report false. The chart button is the one that starts hidden.
        const struct { const char *name, *text, *hint; bool visible; } buttons[] = {
            {"B_Sair", "&Sair", "Fechar a janela", true},
            {"B_Localiza", "&Localizar", "Localiza um registro", true},
            {"b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado", true},
            {"b_imprime", "&Imprime", "Imprimir os dados da consulta", true},
            {"b_grafico", "&Gráfico", "Exibir o gráfico da consulta", false},
        };
        for (const auto &b : buttons) {
            auto *button = form->findChild<QToolButton *>(QLatin1String(b.name));
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QString::fromUtf8(b.text));
            QCOMPARE(button->toolTip(), QString::fromUtf8(b.hint));
            QCOMPARE(button->isVisible(), b.visible);
        }
        // The result of save is ignored, so a folder that does not exist costs the picture but not
        // the test.
        form->grab().save(QStringLiteral("/tmp/shots-dialogs/TF_Consult_Form5.png"));
    }

    void enterMovesToNextControl_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The rows form a chain, edtA to edtNum to mmMemo. The memo is no starting point, since
        // Enter there belongs to the text.
        QTest::newRow("edit box") << "edtA" << "edtNum";
        QTest::newRow("numeric edit") << "edtNum" << "mmMemo";
    }
    void enterMovesToNextControl()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto *w = form->findChild<QWidget *>(from);
        w->setFocus();
        QTRY_COMPARE(focused(), w);
        int beeps = 0;
        // The hook counts the beeps of the numeric edit, so an Enter that moves the focus but also
        // sounds like a rejected key fails the test.
        TNumEdit::SetBeepHook([&] { ++beeps; });
        const QString before = form->edtA->text();
        QTest::keyClick(w, Qt::Key_Return);
        // The hook refers to the local counter, so it is removed before the comparisons: a failing
        // one returns at once and would leave the hook pointing at a dead variable.
        TNumEdit::SetBeepHook(nullptr);
        QCOMPARE(focused()->objectName(), to);
        QCOMPARE(form->edtA->text(), before);
        QCOMPARE(beeps, 0);
    }

    void enterInMemoStartsNewLine()
    {
        form->mmMemo->setFocus();
        QTRY_VERIFY(form->mmMemo->hasFocus());
        QTest::keyClicks(form->mmMemo, QStringLiteral("um"));
        QTest::keyClick(form->mmMemo, Qt::Key_Return);
        QTest::keyClicks(form->mmMemo, QStringLiteral("dois"));
        QCOMPARE(form->mmMemo->toPlainText(), QStringLiteral("um\ndois"));
        QVERIFY(form->mmMemo->hasFocus());
    }

    void enterInGridStepsColumnsWithWrap()
    {
        auto *grid = form->DBGrid1;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        // The query has three columns, so from column 1 the first Enter goes to 2 and the second
        // wraps to 0. The row stays 1: the wrap does not step down to the next record.
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->SelectedIndex(), 2);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->SelectedIndex(), 0);
        QCOMPARE(grid->currentIndex().row(), 1);
        QVERIFY(grid->hasFocus());
    }

    void escClosesFromAnyControl_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("edit box") << "edtA";
        QTest::newRow("memo") << "mmMemo";
        QTest::newRow("grid") << "DBGrid1";
    }
    void escClosesFromAnyControl()
    {
        QFETCH(QString, from);
        auto *w = form->findChild<QWidget *>(from);
        w->setFocus();
        QTRY_COMPARE(focused(), w);
        // The key goes to the focused control, which must let it through to the form. The form has
        // to be hidden by the time keyClick returns.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // Alt+S presses "&Sair" whichever control has the focus.
    void altSClosesFromAnyControl_data() { escClosesFromAnyControl_data(); }
    void altSClosesFromAnyControl()
    {
        QFETCH(QString, from);
        auto *w = form->findChild<QWidget *>(from);
        w->setFocus();
        QTRY_COMPARE(focused(), w);
        QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
        // A mnemonic presses its button with a short animated click, so the form closes a moment
        // later and the check has to wait, unlike the one for Esc.
        QTRY_VERIFY(!form->isVisible());
    }

    void closeButtonCloses()
    {
        form->B_Sair->click();
        QVERIFY(!form->isVisible());
    }

    void searchButtonLeavesEveryControl()
    {
        form->edtNum->setFocus();
        QTRY_VERIFY(form->edtNum->hasFocus());
        QSignalSpy exits(form->edtNum, &TNumEdit::OnExit);
        // click() does not move the focus by itself, so the single OnExit comes from what the
        // button's handler does. Code that stores a value on exit thus runs before the search.
        form->B_Localiza->click();
        QCOMPARE(exits.count(), 1);
        // A window remembers its last focus widget even when that has lost the focus, so a
        // remembered control is accepted as long as it no longer has it.
        QVERIFY(!form->focusWidget() || !form->focusWidget()->hasFocus());
    }

    void titleClickSortsAscending()
    {
        emit form->DBGrid1->TitleClick(1);
        // The first three lines, up to the WHERE condition, must survive; "order by codigo desc"
        // gives way to the clicked column. A second click on the same title gives the same text
        // again and does not turn the order round.
        QStringList expected = form->Q_Consulta->SQL().mid(0, 3);
        expected << QStringLiteral("/* Clausula ORDER BY */") << QStringLiteral("ORDER BY \"nome\"");
        QCOMPARE(form->Q_Consulta->SQL(), expected);
        QVERIFY(form->Q_Consulta->Active());
        const QString first = form->DS_Consulta->Value(0, 1).toString();
        emit form->DBGrid1->TitleClick(1);
        QCOMPARE(form->Q_Consulta->SQL(), expected);
        QCOMPARE(form->DS_Consulta->Value(0, 1).toString(), first);
        QVERIFY(first.isEmpty());   // the row without a name comes first
        QCOMPARE(form->DS_Consulta->Value(1, 1).toString(), QStringLiteral("' OR 1=1 --"));
    }

    void lookupSingletonsLiveHiddenUnderTheOwner()
    {
        // The four globals start out null and are filled by hand here, so this test must also
        // leave them null.
        QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_PesquisaGlobal5Report);
        F_PesquisaGlobal = new TF_PesquisaGlobal(Application()->Owner());
        F_PesquisaGlobal2 = new TF_PesquisaGlobal2(Application()->Owner());
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5(Application()->Owner());
        F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(Application()->Owner());
        const QList<QDialog *> forms{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report};
        for (QDialog *f : forms) {
            QVERIFY(f->isWindow());
            QVERIFY(!f->isVisible());
            QCOMPARE(f->parentWidget(), Application()->Owner());
        }
        // QPointer clears itself when its object is destroyed, which shows that the delete below
        // really ended the form. The plain globals keep their old address after delete and are
        // reset one by one.
        QPointer<QDialog> watch = F_PesquisaGlobal5Report;
        delete F_PesquisaGlobal5Report;
        delete F_PesquisaGlobal5;
        delete F_PesquisaGlobal2;
        delete F_PesquisaGlobal;
        F_PesquisaGlobal = nullptr;
        F_PesquisaGlobal2 = nullptr;
        F_PesquisaGlobal5 = nullptr;
        F_PesquisaGlobal5Report = nullptr;
        QVERIFY(!watch);
    }

    void singleFormScreenshot()
    {
        TF_Single_Form5 single(Application()->Owner());
        single.setWindowTitle(QStringLiteral("Forma simples"));
        single.show();
        QVERIFY(QTest::qWaitForWindowExposed(&single));
        single.grab().save(QStringLiteral("/tmp/shots-dialogs/TF_Single_Form5.png"));
        // The key is sent to the form itself, without a focused control, and the shortcut
        // inherited from the single form must still close it.
        QTest::keyClick(&single, Qt::Key_Escape);
        QVERIFY(!single.isVisible());
    }

    void titleClickWithoutMarkersAddsThem()
    {
        form->Q_Consulta->Close();
        // This text has neither marker. The sort must append both, with nothing after the WHERE
        // one, and put its clause last; code 1 then comes first.
        form->Q_Consulta->SetSQLText(QStringLiteral("select codigo, nome from pesquisa_item"));
        form->Q_Consulta->Open();
        emit form->DBGrid1->TitleClick(0);
        QCOMPARE(form->Q_Consulta->SQL(),
                 (QStringList{QStringLiteral("select codigo, nome from pesquisa_item"), QStringLiteral("/* Clausula WHERE */"),
                              QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"codigo\"")}));
        QCOMPARE(form->DS_Consulta->Value(0, 0).toInt(), 1);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source and not in
// a header.
QTEST_MAIN(FormsTest)
#include "tst_dialogs_forms.moc"
