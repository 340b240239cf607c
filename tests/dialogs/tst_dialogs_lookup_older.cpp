// The two older lookup dialogs, by what sets them apart from the current one.
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "tests/dialogs/LookupFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

// Drives both dialogs the way a user would, against the table the fixture provides, and checks
// what they list, how they sort and what they return. Each test hands its checks to WhenShown
// before calling Open(), and the steps in that lambda must end by closing the dialog so that
// Open() can return its result. The two dialogs are created once and shared by every test, so
// state such as the SQL, the search text and the radio buttons carries over unless a test sets it.
// Message boxes and unhandled exceptions are caught by hooks into two lists, which are emptied
// before each test.
class LookupOlderTest : public QObject {
    Q_OBJECT
private:
    // Must outlive both dialogs: it is created before them and released after they are deleted.
    std::unique_ptr<LookupFixture> fx;
    QStringList messages;
    QStringList errors;

    // Searches the whole child tree by object name and gives null when the name exists under
    // another widget class, so T has to match the real type.
    template <typename T> static T *child(QWidget *w, const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    // Fetches everything before reading, because rowCount() may otherwise cover only the rows
    // loaded so far. The field index counts from zero, so 1 is nome in "SELECT codigo, nome".
    static QStringList column(TQueryModel *m, int field)
    {
        m->FetchAll();
        QStringList r;
        for (int i = 0; i < m->rowCount(); ++i)
            r << m->Value(i, field).toString();
        return r;
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<LookupFixture>();
        F_PesquisaGlobal = new TF_PesquisaGlobal(Application()->Owner());
        F_PesquisaGlobal2 = new TF_PesquisaGlobal2(Application()->Owner());
        // Answering mrOk at once keeps a message box from blocking the run, and the text is kept
        // for the test to compare.
        SetMessageBoxHook([this](const MessageBoxRecord &r) {
            messages << r.text;
            return int(mrOk);
        });
        // Exceptions raised inside event handlers do not reach the test function, so they are
        // collected here and turned into a failure by cleanup().
        Application()->SetOnException([this](QObject *, const Exception &e) { errors << e.Message(); });
    }
    void cleanupTestCase()
    {
        delete F_PesquisaGlobal2;
        delete F_PesquisaGlobal;
        F_PesquisaGlobal2 = nullptr;
        F_PesquisaGlobal = nullptr;
        // Both hooks capture this test object, so they are taken out before it goes away.
        SetMessageBoxHook(nullptr);
        Application()->ClearOnException();
        fx.reset();
    }
    void init()
    {
        messages.clear();
        errors.clear();
    }
    // Runs after every test function, so a test also fails on an exception that it did not look
    // for itself.
    void cleanup() { QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n')))); }

    // Field positions given to Open() count from one and include ROWID: 3 selects nome as the
    // search field, which is item 2 of the combo box. Cancelling must give a null result.
    void global2ListsRowidAndOwnOperatorOrder()
    {
        auto *dlg = F_PesquisaGlobal2;
        QCOMPARE(dlg->Pesquisar1->text(), QStringLiteral("&Pesquisar"));
        WhenShown(dlg, [&] {
            auto *fields = child<QComboBox>(dlg, "ComboBox1");
            QCOMPARE(fields->count(), 3);
            QCOMPARE(fields->itemText(0).toUpper(), QStringLiteral("ROWID"));
            QCOMPARE(fields->currentText(), QStringLiteral("nome"));
            QCOMPARE(child<QComboBox>(dlg, "ComboBox2")->currentText(), QStringLiteral("Contendo"));
            QVERIFY(!child<TDBGrid>(dlg, "DBGrid1")->isColumnHidden(0));
            QVERIFY(child<QLineEdit>(dlg, "Word_Search")->hasFocus());
            QVERIFY(child<QToolButton>(dlg, "B_Pesquisa")->isEnabled());   // even with no text
            dlg->reject();
        });
        QVERIFY(dlg->Open(QStringLiteral("SELECT ROWID, codigo, nome FROM pesquisa_item"), 2, 3, 1, pgWordSearch).isNull());
    }

    // Return in the search box only searches, even when a single row is left; the focus then moves
    // to the grid, where a second Return confirms. The value returned is the first column, codigo
    // 2 for Maria Souza.
    void global2SingleMatchStaysOpen()
    {
        auto *dlg = F_PesquisaGlobal2;
        WhenShown(dlg, [&] {
            auto *word = child<QLineEdit>(dlg, "Word_Search");
            word->setText(QStringLiteral("maria"));
            QTest::keyClick(word, Qt::Key_Return);
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->DataSource1->rowCount(), 1);
            QVERIFY(child<TDBGrid>(dlg, "DBGrid1")->hasFocus());
            QTest::keyClick(child<TDBGrid>(dlg, "DBGrid1"), Qt::Key_Return);
        });
        const QVariant r = dlg->Open(QStringLiteral("SELECT codigo, nome FROM pesquisa_item"), 1, 2, 1, pgWordSearch);
        QCOMPARE(r.toInt(), 2);
    }

    // The sort by title has to replace the ORDER BY of the caller and still keep the search
    // condition: two rows remain, now ordered by nome.
    void global2TitleSortKeepsSearch()
    {
        auto *dlg = F_PesquisaGlobal2;
        WhenShown(dlg, [&] {
            auto *word = child<QLineEdit>(dlg, "Word_Search");
            word->setText(QStringLiteral("silva"));
            child<QToolButton>(dlg, "B_Pesquisa")->click();
            // The signal is emitted directly, with a column index that counts from zero, so 1
            // means nome.
            emit child<TDBGrid>(dlg, "DBGrid1")->TitleClick(1);
            QCOMPARE(column(dlg->DataSource1, 1), (QStringList{QStringLiteral("João da Silva"), QStringLiteral("Pedro Silva")}));
            QVERIFY(dlg->Query->Text().endsWith(QStringLiteral("ORDER BY \"nome\"")));
            dlg->reject();
        });
        dlg->Open(QStringLiteral("SELECT codigo, nome FROM pesquisa_item ORDER BY codigo DESC"), 1, 2, 1, pgWordSearch);
    }

    // Here the caller writes the whole statement and the dialog only fills the :WordSearch
    // parameter. The radio buttons decide where the percent signs go, and the word is trimmed and
    // put in upper case to match upper(nome).
    void globalSearchesWithItsParameter()
    {
        auto *dlg = F_PesquisaGlobal;
        dlg->Query->SetSQLText(QStringLiteral("select codigo, nome from pesquisa_item where upper(nome) like :WordSearch order by codigo"));
        dlg->ResultField = 1;
        dlg->WordSearch = true;
        // Text left in the box must be gone when the dialog shows, otherwise the first list would
        // already be narrowed.
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("left from before"));
        WhenShown(dlg, [&] {
            auto *word = child<QLineEdit>(dlg, "Word_Search");
            QVERIFY(word->text().isEmpty());
            QVERIFY(word->hasFocus());
            QVERIFY(child<QWidget>(dlg, "Panel1")->isVisible());
            QVERIFY(dlg->Pesquisar1->isEnabled());
            // A LIKE comparison does not match NULL, so rows without a nome are missing even
            // before a word is typed.
            QCOMPARE(dlg->DataSource1->rowCount(), fx->count(QStringLiteral("WHERE nome IS NOT NULL")));
            word->setText(QStringLiteral("  silva "));
            QTest::keyClick(word, Qt::Key_Return);   // Conteúdo: %SILVA%
            QCOMPARE(dlg->DataSource1->rowCount(), 2);
            child<QRadioButton>(dlg, "RadioButton2")->setChecked(true);
            word->setText(QStringLiteral("pedro"));
            // F3 is sent to the grid, not the search box, to show that the shortcut works from
            // there too.
            QTest::keyClick(child<TDBGrid>(dlg, "DBGrid1"), Qt::Key_F3);   // Iniciado por: PEDRO%
            QCOMPARE(dlg->DataSource1->rowCount(), 1);
            QVERIFY(dlg->isVisible());   // no single-row rule here
            child<QRadioButton>(dlg, "RadioButton3")->setChecked(true);
            word->setText(QStringLiteral("souza"));
            child<QToolButton>(dlg, "B_Pesquisa")->click();   // Finalizado por: %SOUZA
            QCOMPARE(dlg->Query->ParamByName(QStringLiteral("WordSearch")).Value().toString(), QStringLiteral("%SOUZA"));
            child<QToolButton>(dlg, "B_OK")->click();
        });
        const QVariant r = dlg->Open();
        QCOMPARE(r.toInt(), 2);
        // GetResults() still answers after the dialog has closed and counts columns from one;
        // position 3 lies past the two columns and gives null.
        QCOMPARE(dlg->GetResults(1).toInt(), 2);
        QCOMPARE(dlg->GetResults(2).toString(), QStringLiteral("Maria Souza"));
        QVERIFY(dlg->GetResults(3).isNull());
        // The dialog is shared, so the first search mode is put back for the tests that follow.
        child<QRadioButton>(dlg, "RadioButton1")->setChecked(true);
    }

    // With WordSearch off there is no search condition, so the count includes the rows whose nome
    // is NULL, unlike in the parameter test.
    void globalWithoutSearchHidesPanel()
    {
        auto *dlg = F_PesquisaGlobal;
        dlg->Query->SetSQLText(QStringLiteral("select codigo, nome from pesquisa_item"));
        dlg->ResultField = 2;
        dlg->WordSearch = false;
        WhenShown(dlg, [&] {
            QVERIFY(!child<QWidget>(dlg, "Panel1")->isVisible());
            QVERIFY(!dlg->Pesquisar1->isEnabled());
            QCOMPARE(dlg->DataSource1->rowCount(), fx->count());
            dlg->reject();
        });
        QVERIFY(dlg->Open().isNull());
    }

    // Repeated clicks on one title go ASC, DESC, ASC. Each click must rewrite the previous
    // ordering instead of adding to it, and must not repeat the where clause.
    void generalSortAlternates()
    {
        auto *dlg = F_PesquisaGlobal;
        dlg->Query->SetSQLText(QStringLiteral("select codigo, nome from pesquisa_item where ativo = 0"));
        dlg->WordSearch = false;
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>(dlg, "DBGrid1");
            emit grid->TitleClick(1);
            // The exact text matters here, including the two spaces before where and the closing
            // comment that names the direction.
            QCOMPARE(dlg->Query->Text(), QStringLiteral("select codigo, nome from pesquisa_item  where ativo = 0 order by \"nome\" ASC /* ORDER ASC */"));
            QCOMPARE(column(dlg->DataSource1, 1), (QStringList{QStringLiteral("100% Carnes"), QStringLiteral("Maria Souza")}));
            emit grid->TitleClick(1);
            QVERIFY(dlg->Query->Text().endsWith(QStringLiteral("order by \"nome\" DESC /* ORDER DESC */")));
            QCOMPARE(column(dlg->DataSource1, 1), (QStringList{QStringLiteral("Maria Souza"), QStringLiteral("100% Carnes")}));
            emit grid->TitleClick(1);
            QVERIFY(dlg->Query->Text().endsWith(QStringLiteral("order by \"nome\" ASC /* ORDER ASC */")));
            QCOMPARE(dlg->Query->Text().count(QStringLiteral("where")), 1);
            dlg->reject();
        });
        dlg->Open();
    }

    // The alias "somewhere" contains the letters of "where", which makes the sort fail. The dialog
    // must then report it by message box, put the old text back and reopen the query, so the user
    // keeps a full list.
    void generalSortFilterErrorRestoresText()
    {
        auto *dlg = F_PesquisaGlobal;
        const QString sql = QStringLiteral("select codigo as somewhere, nome from pesquisa_item");
        dlg->Query->SetSQLText(sql);
        dlg->WordSearch = false;
        WhenShown(dlg, [&] {
            emit child<TDBGrid>(dlg, "DBGrid1")->TitleClick(1);
            QCOMPARE(messages, QStringList{QStringLiteral("Erro no filtro!")});
            QCOMPARE(dlg->Query->Text(), sql);
            QVERIFY(dlg->Query->Active());
            QCOMPARE(dlg->DataSource1->rowCount(), fx->count());
            Shoot(dlg, QStringLiteral("TF_PesquisaGlobal"));
            dlg->reject();
        });
        dlg->Open();
    }

    // Before any search the dialog lists every row of the query, in its columns.
    void global2ListsEveryRowBeforeSearch()
    {
        auto *dlg = F_PesquisaGlobal2;
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>(dlg, "DBGrid1");
            // Column 2 is cidade, and the count has no condition, so rows with a NULL nome must be
            // listed too.
            QCOMPARE(column(dlg->DataSource1, 2).size(), fx->count());
            QCOMPARE(dlg->DataSource1->columnCount(), 3);
            // Compared in lower case, so the check does not depend on the letter case in which the
            // column name arrives.
            QCOMPARE(dlg->DataSource1->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toLower(), QStringLiteral("nome"));
            QVERIFY(!grid->isColumnHidden(1));
            Shoot(dlg, QStringLiteral("TF_PesquisaGlobal2"));
            dlg->reject();
        });
        dlg->Open(QStringLiteral("SELECT codigo, nome, cidade FROM pesquisa_item"), 1, 2, 1, pgWordSearch);
    }
};

QTEST_MAIN(LookupOlderTest)
#include "tst_dialogs_lookup_older.moc"
