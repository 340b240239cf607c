// The lookup dialog against the emulated database: results, the search and its safety,
// the single-row rule, ROWID, the sort, and what a second call keeps.
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/DBGrid.h"
#include "dialogs/GridLook.h"
#include "platform/core/Application.h"
#include "tests/dialogs/LookupFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {
// The numbers passed to Open are column positions counted from 1: the first picks the column whose
// value is returned, the second the field the search starts on. With 1, 2 a search runs on "Nome"
// and the call returns "Código".
const QString kItems = QStringLiteral("SELECT codigo AS \"Código\", nome AS \"Nome\", cidade AS \"Cidade\" FROM pesquisa_item");
}

// One dialog and one database serve all tests. Open blocks until the dialog closes, so a test
// first registers its script with WhenShown, which runs inside the modal loop, and checks the
// returned value afterwards. A script must end by closing the dialog, unless its search finds a
// single row and confirms by itself. What the dialog keeps between calls carries over from test to
// test, apart from the search text, which init clears.
class LookupTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LookupFixture> fx;
    TF_PesquisaGlobal5 *dlg = nullptr;

    // Both the object name and the type must match, otherwise the result is null; the callers use
    // it without a check.
    template <typename T> T *child(const char *name) { return dlg->findChild<T *>(QLatin1String(name)); }
    // This counts the rows the model has fetched so far, which may be fewer than the query has. A
    // test that needs the full result calls FetchAll first.
    int rows() { return dlg->DataSource1->rowCount(); }
    // Sets the case mode, the operator by its position in ComboBox2 and the text, then presses
    // Enter as a user would. The search is over when this returns, and so may be the dialog: with
    // a single match it has already confirmed, so a caller unsure of the result checks isVisible()
    // before reading rows.
    void search(const QString &text, int op, const char *caseRadio = "RadioMaiuscula")
    {
        child<QRadioButton>(caseRadio)->setChecked(true);
        child<QComboBox>("ComboBox2")->setCurrentIndex(op);
        auto *word = child<QLineEdit>("Word_Search");
        word->setText(text);
        // The focus is placed in the box first because some tests check whether the search left it
        // there or moved it to the grid.
        word->setFocus();
        QTest::keyClick(word, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<LookupFixture>();
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5(Application()->Owner());
        dlg = F_PesquisaGlobal5;
    }
    void cleanupTestCase()
    {
        // The dialog goes before the fixture, since its query works on the fixture's database.
        // F_PesquisaGlobal5 and dlg name the same object, so it is deleted once.
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
        fx.reset();
    }
    // The dialog keeps the search text from one call to the next, so without this a test would
    // start with the text of the previous one.
    void init() { child<QLineEdit>("Word_Search")->clear(); }

    void isTopLevelWithItsDesign()
    {
        QVERIFY(dlg->isWindow());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Pesquisa "));
        QCOMPARE(child<QToolButton>("B_Localiza")->text(), QStringLiteral("&Localizar"));
        QCOMPARE(child<QToolButton>("B_Localiza")->toolTip(), QStringLiteral("Localiza um registro"));
        QCOMPARE(child<QComboBox>("ComboBox2")->count(), 9);
        QCOMPARE(child<QComboBox>("ComboBox2")->itemText(0), QStringLiteral("Iniciado"));
        QVERIFY(child<QRadioButton>("RadioMaiuscula")->isChecked());
    }

    void givingUpReturnsNull_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("Esc in the grid") << "esc-grid";
        QTest::newRow("Esc in the search box") << "esc-box";
        QTest::newRow("close box") << "close";
    }
    void givingUpReturnsNull()
    {
        QFETCH(QString, how);
        WhenShown(dlg, [&] {
            if (how == QLatin1String("cancel"))
                child<QToolButton>("B_Cancela")->click();
            else if (how == QLatin1String("esc-grid"))
                QTest::keyClick(child<TDBGrid>("DBGrid1"), Qt::Key_Escape);
            else if (how == QLatin1String("esc-box"))
                QTest::keyClick(child<QLineEdit>("Word_Search"), Qt::Key_Escape);
            else
                dlg->close();
        });
        const QVariant r = dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
        QVERIFY(r.isNull());
        // Giving up must also close the query, whichever of the four ways ended the dialog.
        QVERIFY(!dlg->Query->Active());
    }

    void confirmReturnsCurrentRowValue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK button") << "ok";
        QTest::newRow("Enter in the grid") << "enter";
        QTest::newRow("double click") << "dblclick";
    }
    void confirmReturnsCurrentRowValue()
    {
        QFETCH(QString, how);
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>("DBGrid1");
            QVERIFY(grid->hasFocus());   // list-only lookup focuses the grid
            // Rows count from 0 and the list is ordered by "Código", so row 2 is code 3. The first
            // number of the call is 2, hence the name comes back and not the code.
            grid->SetCurrentRow(2);
            if (how == QLatin1String("ok"))
                child<QToolButton>("B_OK")->click();
            else if (how == QLatin1String("enter"))
                QTest::keyClick(grid, Qt::Key_Return);
            else
                emit grid->doubleClicked(grid->currentIndex());
        });
        const QVariant r = dlg->Open(kItems, 2, 1, 1, pgSingle, QStringLiteral("Código"));
        QCOMPARE(r.toString(), QStringLiteral("Pedro Silva"));
    }

    void listOnlyHidesSearch()
    {
        WhenShown(dlg, [&] {
            QVERIFY(!child<QWidget>("Panel1")->isVisible());
            QVERIFY(!child<QToolButton>("B_Localiza")->isVisible());
            QVERIFY(!dlg->Pesquisar1->isEnabled());
            QCOMPARE(dlg->Tag, 0);
            QTest::keyClick(child<TDBGrid>("DBGrid1"), Qt::Key_F3);   // no search panel: nothing
            // F3 must neither filter nor reload anything here: all ten rows are still listed.
            QCOMPARE(rows(), fx->count());
            dlg->reject();
        });
        dlg->Open(kItems, 1, 1, 1, pgSingle, QString());
    }

    void singleRowConfirmsAtOnce()
    {
        WhenShown(dlg, [&] {
            QVERIFY(child<QLineEdit>("Word_Search")->hasFocus());
            // "maria" is found in one name, so the dialog accepts during the search and the script
            // needs no reject. The call returns code 2 from the first column.
            search(QStringLiteral("maria"), 2);
        });
        const QVariant r = dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
        QCOMPARE(r.toInt(), 2);
    }

    void severalRowsLeaveFirstCurrent()
    {
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>("DBGrid1");
            // The current row is moved away from the top first; otherwise row 0 after the search
            // would prove nothing.
            grid->SetCurrentRow(4);
            search(QStringLiteral("silva"), 2);
            QVERIFY(dlg->isVisible());
            QCOMPARE(rows(), 2);
            QCOMPARE(grid->CurrentRow(), 0);
            // The silent end skips the move to the grid.
            QVERIFY(child<QLineEdit>("Word_Search")->hasFocus());
            // "silva" is in the names of codes 1 and 3. Ordered by code, the first is João da
            // Silva, which OK returns through column 2.
            child<QToolButton>("B_OK")->click();
        });
        const QVariant r = dlg->Open(kItems, 2, 2, 3, pgWordSearch, QStringLiteral("Código"));
        QCOMPARE(r.toString(), QStringLiteral("João da Silva"));
    }

    void noRowKeepsDialogOpenAndConfirmsNull()
    {
        WhenShown(dlg, [&] {
            search(QStringLiteral("zzz"), 2);
            QVERIFY(dlg->isVisible());
            QCOMPARE(rows(), 0);
            QVERIFY(child<TDBGrid>("DBGrid1")->hasFocus());   // the search ended normally
            // OK on an empty result closes the dialog like any confirmation, but there is no
            // current row, so the caller gets null, the same as when the user gives up.
            child<QToolButton>("B_OK")->click();
        });
        QVERIFY(dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString()).isNull());
    }

    void emptySearchMatchesEveryNonNullRow()
    {
        WhenShown(dlg, [&] {
            // Enter searches even with an empty box, although B_Localiza is disabled then. The
            // pattern is nothing but wildcards, and a NULL name matches no LIKE, so nine of the
            // ten rows remain.
            search(QString(), 2);
            QCOMPARE(rows(), fx->count(QStringLiteral("WHERE nome IS NOT NULL")));
            dlg->reject();
        });
        dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
    }

    void searchButtonFollowsText()
    {
        WhenShown(dlg, [&] {
            auto *b = child<QToolButton>("B_Localiza");
            // init has just cleared the box, so the button starts disabled; setting the text from
            // code is enough to switch it.
            QVERIFY(!b->isEnabled());
            child<QLineEdit>("Word_Search")->setText(QStringLiteral("a"));
            QVERIFY(b->isEnabled());
            child<QLineEdit>("Word_Search")->clear();
            QVERIFY(!b->isEnabled());
            dlg->reject();
        });
        dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
    }

    void operators_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("where");
        // Each row pairs a choice in the dialog with the same condition written out in SQL. For
        // "silva" under Finalizado both give two rows; for "p" under < both give five cities, as
        // NULL fails the comparison and PELOTAS sorts after P.
        QTest::newRow("Iniciado") << 0 << "Nome" << "pedro" << "WHERE upper(nome) LIKE 'PEDRO%'";
        QTest::newRow("Finalizado") << 1 << "Nome" << "silva" << "WHERE upper(nome) LIKE '%SILVA'";
        QTest::newRow("Contendo") << 2 << "Nome" << "a s" << "WHERE upper(nome) LIKE '%A S%'";
        QTest::newRow("=") << 3 << "Cidade" << "natal" << "WHERE upper(cidade) = 'NATAL'";
        QTest::newRow("<") << 4 << "Cidade" << "p" << "WHERE upper(cidade) < 'P'";
        QTest::newRow(">=") << 7 << "Cidade" << "r" << "WHERE upper(cidade) >= 'R'";
        QTest::newRow("<>") << 8 << "Cidade" << "natal" << "WHERE upper(cidade) <> 'NATAL'";
        QTest::newRow("wildcards keep their meaning") << 0 << "Nome" << "_aria" << "WHERE upper(nome) LIKE '_ARIA%'";
    }
    void operators()
    {
        QFETCH(int, op);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, where);
        const int expected = fx->count(where);
        // The value -1 means that the script read no row count because the dialog had closed by
        // itself. No count can equal it, so an unexpected confirmation fails the comparison below.
        int shown = -1;
        WhenShown(dlg, [&] {
            // The column is chosen here because Open starts on "Nome" for these numbers, while
            // half of the rows search "Cidade".
            child<QComboBox>("ComboBox1")->setCurrentText(column);
            search(value, op);
            if (dlg->isVisible()) {
                shown = rows();
                dlg->reject();
            }
        });
        const QVariant r = dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
        // The number of matches decides what can be checked: "pedro" matches one row, so the
        // dialog is gone and a value must have come back. With any other number it stayed open and
        // the listed rows are compared.
        if (expected == 1)
            QVERIFY(!r.isNull());   // a single row confirms by itself
        else
            QCOMPARE(shown, expected);
    }

    void hostileValuesAreMatchedAsText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");   // 0: no row has it
        // These texts equal the names stored under codes 8, 9, 10, 5 and 6, so an exact match
        // returns that code. The last two are stored nowhere and must find nothing.
        QTest::newRow("quote and comment") << "' OR 1=1 --" << 8;
        QTest::newRow("closes the string and adds a statement") << "x'); DELETE FROM pesquisa_item; --" << 9;
        QTest::newRow("comment markers") << "/* nada */" << 10;
        QTest::newRow("percent") << "100% Carnes" << 5;
        QTest::newRow("underscore") << "Frigo_Sul" << 6;
        QTest::newRow("adds a clause") << "x' OR '1'='1" << 0;
        QTest::newRow("double quote") << "a\" OR \"1\"=\"1" << 0;
    }
    void hostileValuesAreMatchedAsText()
    {
        QFETCH(QString, value);
        QFETCH(int, code);
        // Counted before and after, the rows show that no DELETE inside a value was carried out.
        const int before = fx->count();
        QString text;
        WhenShown(dlg, [&] {
            child<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("Nome"));
            search(value, 3, "RadioIdentico");
            // The SQL is copied while the dialog is still in the state the search left, and
            // examined after the call.
            text = dlg->Query->Text();
            if (dlg->isVisible()) {
                QCOMPARE(rows(), 0);
                dlg->reject();
            }
        });
        const QVariant r = dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
        // A search without a match ends in reject and a null value, which toInt() turns into 0,
        // the code of the last two data rows.
        QCOMPARE(r.toInt(), code);
        QVERIFY(!text.contains(value));
        // The typed value travels as the parameter and is absent from the SQL. With RadioIdentico
        // the column stands bare; the upper-case mode wraps it in Upper, as
        // sortKeepsSearchAndSearchKeepsSort shows.
        QVERIFY(text.contains(QStringLiteral("WHERE \"Nome\" = :PESQUISA")));
        QCOMPARE(fx->count(), before);
    }

    void predicado_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("comparison");
        // The three pattern operators share one comparison, because they differ in where the
        // wildcards stand in the parameter's value and not in the SQL.
        QTest::newRow("Iniciado") << "Iniciado" << "LIKE :PESQUISA";
        QTest::newRow("Finalizado") << "Finalizado" << "LIKE :PESQUISA";
        QTest::newRow("Contendo") << "Contendo" << "LIKE :PESQUISA";
        QTest::newRow("=") << "=" << "= :PESQUISA";
        QTest::newRow("<=") << "<=" << "<= :PESQUISA";
        QTest::newRow(">") << ">" << "> :PESQUISA";
    }
    void predicado()
    {
        QFETCH(QString, op);
        QFETCH(QString, comparison);
        // The value passed in has blanks and a quote, and none of it may show up in the returned
        // text.
        QCOMPARE(dlg->Predicado(op, QStringLiteral("  a'b ")), comparison);
        // Only the operators of the list reach the text.
        QVERIFY_THROWS_EXCEPTION(Exception, dlg->Predicado(QStringLiteral("= 1 OR 1 ="), QStringLiteral("x")));
    }

    void upperCaseChangesOnlyAsciiLetters()
    {
        // "joão" becomes "JOãO"; the column side goes through the database's Upper.
        QCOMPARE(AsciiUpper(QStringLiteral("joão çá")), QStringLiteral("JOãO çá"));
        QCOMPARE(AsciiLower(QStringLiteral("JOÃO ÇÁ")), QStringLiteral("joÃo ÇÁ"));
        WhenShown(dlg, [&] { search(QStringLiteral("joão"), 0); });
        const QVariant r = dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
        // Iniciado puts the wildcard after the typed text. The parameter can still be read once
        // the dialog has closed.
        QCOMPARE(dlg->Query->ParamByName(QStringLiteral("PESQUISA")).Value().toString(), QStringLiteral("JOãO%"));
        QCOMPARE(r.toInt(), 1);   // the emulated database's Upper, like the typed side, changes a-z only
    }

    void rowidHiddenButCounted()
    {
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>("DBGrid1");
            auto *fields = child<QComboBox>("ComboBox1");
            // The query has three columns but the field list offers two, as ROWID is left out. The
            // numbers given to Open still count it: 3 selects "nome" and 2 returns "codigo".
            QCOMPARE(fields->count(), 2);
            QCOMPARE(fields->findText(QStringLiteral("ROWID"), Qt::MatchFixedString), -1);
            QCOMPARE(fields->currentText(), QStringLiteral("nome"));   // item 3 of the full list
            // The ROWID column is hidden in the grid but keeps its place there, so "codigo"
            // remains column 1.
            QVERIFY(grid->isColumnHidden(0));
            QVERIFY(!grid->isColumnHidden(1));
            search(QStringLiteral("pedro"), 0);
        });
        const QVariant r = dlg->Open(QStringLiteral("SELECT ROWID, codigo, nome FROM pesquisa_item"), 2, 3, 3,
                                     pgWordSearch, QString());
        QCOMPARE(r.toInt(), 3);
    }

    void sortKeepsSearchAndSearchKeepsSort()
    {
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>("DBGrid1");
            search(QStringLiteral("a"), 2);
            const int filtered = rows();
            // Seven names contain an a. More than two are needed so that the order means something
            // and the later "silva" search, with two rows, visibly changes the list.
            QVERIFY(filtered > 2);
            emit grid->TitleClick(1);   // "Nome"
            QCOMPARE(rows(), filtered);
            QVERIFY(dlg->Query->Text().contains(QStringLiteral("ORDER BY \"Nome\"")));
            QVERIFY(dlg->Query->Text().contains(QStringLiteral("WHERE Upper(\"Nome\") LIKE :PESQUISA")));
            QStringList names;
            for (int r = 0; r < rows(); ++r)
                names << dlg->DataSource1->Value(r, 1).toString();
            QStringList sorted = names;
            // These names start with different ASCII characters, so sorting by character code
            // gives the same order as the database.
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(names, sorted);
            emit grid->TitleClick(1);   // same title: same ascending order
            QCOMPARE(dlg->Query->SQL().filter(QStringLiteral("ORDER BY \"")).size(), 1);
            search(QStringLiteral("silva"), 2);
            // A new search replaces the condition in the middle of the text and must leave the
            // chosen order at its end.
            QVERIFY(dlg->Query->Text().endsWith(QStringLiteral("ORDER BY \"Nome\"")));
            QCOMPARE(rows(), 2);
            dlg->reject();
        });
        dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
    }

    void orderFieldOrders()
    {
        WhenShown(dlg, [&] {
            // The field name arrives with outer blanks and a quote inside. The blanks are trimmed,
            // the quote is doubled and the whole is quoted, so Nome"x becomes "Nome""x" and names
            // the column's alias.
            QCOMPARE(dlg->Query->SQL().last(), QStringLiteral("ORDER BY \"Nome\"\"x\""));
            QCOMPARE(dlg->DataSource1->Value(0, 0).toInt(), 8);   // "' OR 1=1 --" sorts first
            dlg->reject();
        });
        // The condition removes the row without a name, which would otherwise sort before code 8.
        dlg->Open(QStringLiteral("SELECT codigo, nome AS \"Nome\"\"x\" FROM pesquisa_item WHERE nome IS NOT NULL"),
                  1, 2, 3, pgWordSearch, QStringLiteral(" Nome\"x "));
    }

    void secondCallKeepsTextButListsAll()
    {
        WhenShown(dlg, [&] {
            search(QStringLiteral("silva"), 2);
            QCOMPARE(rows(), 2);
            dlg->reject();
        });
        dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString());
        // Both calls stand in one test because init would clear the text between two. The macro
        // names its objects by line, so two fit in one scope, and the first script does not run
        // again as its timer fires once.
        WhenShown(dlg, [&] {
            auto *word = child<QLineEdit>("Word_Search");
            QCOMPARE(word->text(), QStringLiteral("silva"));
            // The kept text is selected, so typing replaces it.
            QCOMPARE(word->selectedText(), QStringLiteral("silva"));
            QVERIFY(child<QToolButton>("B_Localiza")->isEnabled());
            QCOMPARE(rows(), fx->count());
            QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 0);
            // The operator falls back to the first entry although the previous call used Contendo,
            // and the field follows the new numbers: position 1 is index 0. Of the search settings
            // checked here, the text alone is kept.
            QCOMPARE(child<QComboBox>("ComboBox2")->currentText(), QStringLiteral("Iniciado"));
            dlg->reject();
        });
        dlg->Open(kItems, 1, 1, 1, pgWordSearch, QString());
    }

    void databaseErrorGoesToCaller()
    {
        // The query fails before the dialog is shown, so no script is needed and the exception
        // leaves Open itself.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 dlg->Open(QStringLiteral("SELECT nada FROM tabela_inexistente"), 1, 1, 1, pgSingle, {}));
        QVERIFY(!dlg->isVisible());
    }

    // Long names are shown whole, the grid has no empty band at its right, codes line up on the
    // right and the current row carries the indicator's mark.
    void gridFitsItsContent()
    {
        WhenShown(dlg, [&] {
            auto *grid = child<TDBGrid>("DBGrid1");
            QHeaderView *header = grid->horizontalHeader();
            // The cast is needed because QTableView makes sizeHintForColumn protected while the
            // base class has it public. The check waits, as the widths may be settled after the
            // dialog is shown.
            QTRY_VERIFY(grid->columnWidth(1) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(1));
            QVERIFY(grid->columnWidth(0) < grid->columnWidth(1));
            int total = 0;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c)) total += header->sectionSize(c);
            // The visible columns must add up to the viewport exactly: less would leave an empty
            // band, more would need a horizontal scroll bar.
            QCOMPARE(total, grid->viewport()->width());

            // The using declaration makes the protected initStyleOption public, so the alignment
            // can be read from the style option without painting a cell.
            struct Probe : TNumberAlignDelegate {
                using TNumberAlignDelegate::initStyleOption;
            } probe;
            QStyleOptionViewItem code, name;
            probe.initStyleOption(&code, grid->model()->index(0, 0));
            probe.initStyleOption(&name, grid->model()->index(0, 1));
            QVERIFY(code.displayAlignment & Qt::AlignRight);
            QVERIFY(!(name.displayAlignment & Qt::AlignRight));

            grid->SetCurrentRow(3);
            auto *indicator = dynamic_cast<TRowIndicator *>(grid->verticalHeader());
            QVERIFY(indicator);
            QCOMPARE(indicator->CurrentRow(), 3);
            Shoot(dlg, QStringLiteral("TF_PesquisaGlobal5_long_names"));
            dlg->reject();
        });
        // The dialog is shared with the other tests, so the size it has before it is widened for
        // the long names is stored and put back after the call.
        const QSize size = dlg->size();
        dlg->resize(900, dlg->height());
        dlg->Open(QStringLiteral("SELECT codigo AS \"Código\", nome || ' Wernersbach Comércio de Carnes e Derivados Ltda' AS \"Nome\", "
                                 "cidade AS \"Cidade\" FROM pesquisa_item"),
                  1, 2, 3, pgSingle, QStringLiteral("Código"));
        dlg->resize(size);
    }

    // A search that several rows pass lists exactly those rows and leaves the choice to the user.
    void containingSearchListsEveryMatch()
    {
        WhenShown(dlg, [&] {
            search(QStringLiteral("a"), 2);
            QVERIFY(dlg->isVisible());
            // rows() sees fetched rows alone, so the rest is loaded before it is compared with the
            // database's count.
            dlg->DataSource1->FetchAll();
            // SQLite's LIKE ignores the case of ASCII letters, as the search does.
            QCOMPARE(rows(), fx->count(QStringLiteral("WHERE nome LIKE '%a%'")));
            // Equal counts could still hide wrong rows, so each listed name is checked for the
            // letter too.
            for (int r = 0; r < rows(); ++r)
                QVERIFY2(dlg->DataSource1->Value(r, 1).toString().contains(QLatin1Char('a'), Qt::CaseInsensitive),
                         qPrintable(dlg->DataSource1->Value(r, 1).toString()));
            Shoot(dlg, QStringLiteral("TF_PesquisaGlobal5"));
            dlg->reject();
        });
        QVERIFY(dlg->Open(kItems, 1, 2, 3, pgWordSearch, QString()).isNull());
    }
};

QTEST_MAIN(LookupTest)
#include "tst_dialogs_lookup.moc"
