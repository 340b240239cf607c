// The multi-select lookup of report filters: marks held in memory, select/clear/invert, the
// one-row rule, the active-flag filter, red inactive rows, column sizing and the result list.
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "tests/dialogs/LookupFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// The constant 0 in front supplies the mark column, so every row starts unmarked. Model columns
// are then 0 for the mark, 1 for codigo, 2 for nome and 3 for ativo.
const QString kMulti = QStringLiteral("SELECT 0 AS SEL, codigo, nome, ativo FROM pesquisa_item");
}

// Runs one shared dialog through its multiple and single selection modes. A test fills
// parametrosPesquisa, registers its steps with WhenShown and calls Open(), which gives no list on
// cancel and a list of strings on confirmation. Open() puts the parameters back to their defaults
// when it ends, so every test has to set them again.
class LookupReportTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LookupFixture> fx;
    // Plain alias of the global pointer, which is the one deleted in cleanupTestCase(); it must
    // not be used after that.
    TF_PesquisaGlobal5Report *dlg = nullptr;
    QStringList messages;
    QStringList errors;

    template <typename T> T *child(const char *name) { return dlg->findChild<T *>(QLatin1String(name)); }
    TQueryModel *model() { return dlg->DataSource1; }
    int rows() { return model()->rowCount(); }
    // Sets the mark through the check state role of column 0, without needing a mouse position or
    // the current row.
    void mark(int row)
    {
        model()->setData(model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // Gives 1 for a marked row and 0 for any other, so tests compare with plain numbers and not
    // with the Qt::CheckState values.
    int markOf(int row) { return model()->data(model()->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked; }
    // Has to be called before each Open() in multiple selection mode, because the previous Open()
    // cleared both fields.
    void multi()
    {
        dlg->parametrosPesquisa.Sql = kMulti;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<LookupFixture>();
        F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(Application()->Owner());
        dlg = F_PesquisaGlobal5Report;
        // Returns mrOk straight away so that no message box waits for a user during the run.
        SetMessageBoxHook([this](const MessageBoxRecord &r) {
            messages << r.text;
            return int(mrOk);
        });
        Application()->SetOnException([this](QObject *, const Exception &e) { errors << e.Message(); });
    }
    void cleanupTestCase()
    {
        delete F_PesquisaGlobal5Report;
        F_PesquisaGlobal5Report = nullptr;
        SetMessageBoxHook(nullptr);
        Application()->ClearOnException();
        fx.reset();
    }
    void init()
    {
        // Open() searches with whatever is in this box, so a word left by one test would narrow
        // the list of the next.
        child<QLineEdit>("Word_Search")->clear();
        messages.clear();
        errors.clear();
    }
    void cleanup() { QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n')))); }

    // Looks at the dialog without opening it, so the parameters seen are the ones it holds at
    // rest. The title is compared with its trailing space.
    void designAndReset()
    {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Pesquisa "));
        QCOMPARE(child<QCheckBox>("chkAtivos")->text(), QStringLiteral("Ativos"));
        QCOMPARE(child<QToolButton>("b_InverterSelecao")->toolTip(), QStringLiteral("Inverter Seleção"));
        for (const char *name : {"b_SelecionarTodos", "b_DesmarcarTodos", "b_InverterSelecao"}) {
            auto *b = child<QToolButton>(name);
            QCOMPARE(b->text(), b->toolTip());   // the glyph alone does not say what it does
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        }
        const TParametrosPesquisa &p = dlg->parametrosPesquisa;
        QCOMPARE(p.ResultField.toInt(), 1);
        QCOMPARE(p.DefaultField.toInt(), 2);
        QCOMPARE(p.DefaultOperator.toInt(), 3);
        QCOMPARE(p.Style, pgWordSearch);
        QVERIFY(!p.utilizaMultiplasSelecao);
        QVERIFY(p.Sql.isEmpty() && p.nomeCampoAtivo.isEmpty());
    }

    // Cancelling must be distinguishable from confirming nothing, so the result itself is missing
    // here. The first list already leaves out inactive rows and rows without a nome.
    void cancelGivesNoListAndResets()
    {
        multi();
        WhenShown(dlg, [&] {
            QCOMPARE(rows(), fx->count(QStringLiteral("WHERE nome IS NOT NULL AND ativo = 1")));
            QTest::keyClick(child<QTableView>("cxGrid1"), Qt::Key_Escape);
        });
        QVERIFY(!dlg->Open());
        QVERIFY(dlg->parametrosPesquisa.Sql.isEmpty());
        QVERIFY(!dlg->parametrosPesquisa.utilizaMultiplasSelecao);
    }

    // Confirming with no marks gives a list that exists but has no entries; the current row is not
    // taken in its place.
    void okWithoutMarksGivesEmptyList()
    {
        multi();
        WhenShown(dlg, [&] { child<QToolButton>("B_OK")->click(); });
        const auto list = dlg->Open();
        QVERIFY(list);
        QVERIFY(list->isEmpty());
        QVERIFY(dlg->parametrosPesquisa.Sql.isEmpty());
    }

    // Row 3 is marked before row 0, yet the list gives "1" and then "6": the order follows the
    // rows, not the marking. The values come from codigo, as the default ResultField of 1 does not
    // count the mark column.
    void markedRowsInRowOrder()
    {
        multi();
        WhenShown(dlg, [&] {
            QVERIFY(child<QWidget>("pnlMultiplasSelecao")->isVisible());
            QVERIFY(!child<QTableView>("cxGrid1")->isColumnHidden(0));
            // The mark column shows an empty header, not its SQL name SEL.
            QVERIFY(model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());
            mark(3);
            mark(0);
            child<QToolButton>("B_OK")->click();
        });
        const auto list = dlg->Open();
        QVERIFY(list);
        QCOMPARE(*list, (QStringList{QStringLiteral("1"), QStringLiteral("6")}));
    }

    void clickOnTheBoxMarks()
    {
        multi();
        WhenShown(dlg, [&] {
            auto *grid = child<QTableView>("cxGrid1");
            // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to
            // the grid itself.
            const QRect cell = grid->visualRect(model()->index(2, 0));
            // Eleven pixels from the left edge of the cell lands on the box; the same click again
            // must remove the mark.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 11, cell.center().y()));
            QCOMPARE(markOf(2), 1);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 11, cell.center().y()));
            QCOMPARE(markOf(2), 0);
            dlg->reject();
        });
        dlg->Open();
    }

    // The model answers 1 for the marked row while the query still holds the 0 it fetched, so
    // marking writes nothing back to the query row.
    void marksStayInMemory()
    {
        multi();
        WhenShown(dlg, [&] {
            mark(1);
            QCOMPARE(model()->Value(1, 0).toInt(), 1);
            QCOMPARE(dlg->Query->RowValue(1, 0).toInt(), 0);   // the fetched row is untouched
            // A new search reopens the list: the marks go with the old rows.
            child<QLineEdit>("Word_Search")->setText(QStringLiteral("a"));
            child<QToolButton>("B_Localiza")->click();
            QCOMPARE(markOf(1), 0);
            dlg->reject();
        });
        dlg->Open();
    }

    // With rows 0 and 2 marked, inverting must leave row 1 marked and the other two clear. These
    // buttons go through all rows, and the grid must still stand on row 1 afterwards.
    void selectClearInvertKeepCurrentRow()
    {
        multi();
        WhenShown(dlg, [&] {
            auto *grid = child<QTableView>("cxGrid1");
            mark(0);
            mark(2);
            grid->setCurrentIndex(model()->index(1, 1));
            child<QToolButton>("b_InverterSelecao")->click();
            QCOMPARE(markOf(0), 0);
            QCOMPARE(markOf(1), 1);
            QCOMPARE(markOf(2), 0);
            QCOMPARE(grid->currentIndex().row(), 1);
            child<QToolButton>("b_SelecionarTodos")->click();
            for (int r = 0; r < rows(); ++r)
                QCOMPARE(markOf(r), 1);
            child<QToolButton>("b_DesmarcarTodos")->click();
            for (int r = 0; r < rows(); ++r)
                QCOMPARE(markOf(r), 0);
            QCOMPARE(grid->currentIndex().row(), 1);
            child<QToolButton>("b_SelecionarTodos")->click();
            child<QToolButton>("B_OK")->click();
        });
        const auto list = dlg->Open();
        QVERIFY(list);
        QCOMPARE(list->size(), fx->count(QStringLiteral("WHERE nome IS NOT NULL AND ativo = 1")));
    }

    // The double click adds the current row to the marks already set and confirms at once: row 0
    // gives "1" and row 2 gives "4".
    void doubleClickMarksAndConfirms()
    {
        multi();
        WhenShown(dlg, [&] {
            auto *grid = child<QTableView>("cxGrid1");
            mark(0);
            grid->setCurrentIndex(model()->index(2, 1));
            emit grid->doubleClicked(grid->currentIndex());
        });
        const auto list = dlg->Open();
        QVERIFY(list);
        QCOMPARE(*list, (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    }

    // Both modes follow the same rule, so one test body covers them and only the parameters
    // differ.
    void singleRowReturnsAtOnceEvenUnmarked_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::newRow("multiple selection") << true;
        QTest::newRow("single selection") << false;
    }
    // When the first search finds exactly one row, Open() returns it without waiting for the user,
    // even though nothing was marked. For that reason there is no WhenShown step here.
    void singleRowReturnsAtOnceEvenUnmarked()
    {
        QFETCH(bool, multiple);
        if (multiple) {
            multi();
            dlg->parametrosPesquisa.ResultField = 2;   // counted after the mark column: nome
        } else {
            dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT codigo, nome FROM pesquisa_item");
            dlg->parametrosPesquisa.ResultField = 2;
        }
        // Set before Open() so that the very first search already finds a single row.
        child<QLineEdit>("Word_Search")->setText(QStringLiteral("pedro"));
        QTimer guard;   // the dialog closes by itself; this only keeps a failure from hanging
        guard.setSingleShot(true);
        // If the timer has to close the dialog, Open() gives no list and the check below fails
        // instead of the run hanging.
        connect(&guard, &QTimer::timeout, dlg, &QDialog::reject);
        guard.start(5000);
        const auto list = dlg->Open();
        QVERIFY(list);
        QCOMPARE(*list, QStringList{QStringLiteral("Pedro Silva")});
    }

    // The condition in each row repeats in SQL what the boxes should do, so the expected count
    // comes from the table itself.
    void activeFilter_data()
    {
        QTest::addColumn<bool>("ativos");
        QTest::addColumn<bool>("inativos");
        QTest::addColumn<QString>("where");
        QTest::newRow("active only") << true << false << "WHERE nome IS NOT NULL AND ativo = 1";
        QTest::newRow("inactive only") << false << true << "WHERE nome IS NOT NULL AND ativo = 0";
        QTest::newRow("both") << true << true << "WHERE nome IS NOT NULL";
    }
    void activeFilter()
    {
        QFETCH(bool, ativos);
        QFETCH(bool, inativos);
        QFETCH(QString, where);
        multi();
        WhenShown(dlg, [&] {
            QVERIFY(child<QWidget>("pnlAtivo")->isVisible());
            auto *a = child<QCheckBox>("chkAtivos");
            auto *i = child<QCheckBox>("chkInativos");
            // The earlier data rows end with both boxes off, so this proves that showing the
            // dialog sets them again.
            QVERIFY(a->isChecked() && !i->isChecked());   // put back on show
            // Inativos is switched on before Ativos is switched off. In the other order "inactive
            // only" would pass through a moment with both off, which raises the message that the
            // last check forbids.
            if (inativos)
                i->click();
            if (!ativos)
                a->click();
            QCOMPARE(rows(), fx->count(where));
            // setChecked() does not emit clicked(), so both boxes can be turned off here without a
            // message.
            a->setChecked(false);
            i->setChecked(false);
            dlg->reject();
        });
        dlg->Open();
        QVERIFY(messages.isEmpty());
    }

    // With both boxes off there is nothing sensible to filter by, so the dialog asks for one of
    // them and leaves the query text and the listed rows as they were.
    void neitherActiveBoxKeepsRowsWithMessage()
    {
        multi();
        WhenShown(dlg, [&] {
            const int before = rows();
            const QString text = dlg->Query->Text();
            child<QCheckBox>("chkAtivos")->click();   // Inativos is unchecked too
            QCOMPARE(messages, QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
            QCOMPARE(rows(), before);
            QCOMPARE(dlg->Query->Text(), text);
            dlg->reject();
        });
        dlg->Open();
    }

    // The colour follows the value of ativo in column 3: 1 is black and anything else is red. Both
    // boxes are needed, since the default filter would list no inactive row.
    void inactiveRowsPaintRed()
    {
        multi();
        WhenShown(dlg, [&] {
            child<QCheckBox>("chkInativos")->click();   // both: every row
            for (int r = 0; r < rows(); ++r) {
                const bool active = model()->Value(r, 3).toInt() == 1;
                const QColor fg = model()->data(model()->index(r, 1), Qt::ForegroundRole).value<QColor>();
                QCOMPARE(fg, active ? QColor(Qt::black) : QColor(Qt::red));
            }
            const QPalette pal = child<QTableView>("cxGrid1")->palette();
            // Only the active colour group is checked, the one used while the window has the
            // focus.
            QCOMPARE(pal.color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
            QCOMPARE(pal.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));
            child<QTableView>("cxGrid1")->setCurrentIndex(model()->index(1, 1));
            dlg->grab().save(QStringLiteral("/tmp/shots-dialogs/TF_PesquisaGlobal5Report.png"));
            dlg->reject();
        });
        dlg->Open();
    }

    // Without an ativo column there is neither a filter panel nor a flag to colour by, so every
    // row is black. Rows with a NULL nome stay out even though the search box is empty.
    void noActiveColumnPaintsBlack()
    {
        dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT codigo, nome, cidade FROM pesquisa_item");
        WhenShown(dlg, [&] {
            QVERIFY(!child<QWidget>("pnlAtivo")->isVisible());
            QVERIFY(!child<QWidget>("pnlMultiplasSelecao")->isVisible());
            QCOMPARE(rows(), fx->count(QStringLiteral("WHERE nome IS NOT NULL")));
            for (int r = 0; r < rows(); ++r)
                QCOMPARE(model()->data(model()->index(r, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
            dlg->reject();
        });
        dlg->Open();
    }

    // The result column is called inativo_ok, which merely contains the letters of ativo, and that
    // is enough to show the filter panel and set the field name to ATIVO.
    void activeLettersInsideAnotherName()
    {
        dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT codigo, nome, ativo AS inativo_ok FROM pesquisa_item");
        WhenShown(dlg, [&] {
            QVERIFY(child<QWidget>("pnlAtivo")->isVisible());
            QCOMPARE(dlg->parametrosPesquisa.nomeCampoAtivo, QStringLiteral("ATIVO"));
            dlg->reject();
        });
        dlg->Open();
        errors.clear();   // the flag condition names a column the query does not have
    }

    // shownFrom and shownTo are grid columns counted from zero, both included. Column 0 is kept
    // for the mark, so in single selection the first data column is 1.
    void columnsAndSizing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<int>("shownFrom");
        QTest::addColumn<int>("shownTo");
        QTest::addColumn<bool>("fill");
        QTest::newRow("two columns fill the grid") << "SELECT codigo, nome FROM pesquisa_item" << false << 1 << 2 << true;
        QTest::newRow("four columns sized to content") << "SELECT codigo, nome, cidade, codigo * 2 AS dobro FROM pesquisa_item"
                                                       << false << 1 << 4 << false;
        // Grid columns are 0 for sel, 1 for codigo, 2 for nome and 3 for ativo; the last stays
        // hidden, which leaves 0 to 2 visible.
        QTest::newRow("mark and active columns left out") << "SELECT 0 AS sel, codigo, nome, ativo FROM pesquisa_item"
                                                          << true << 0 << 2 << true;
    }
    void columnsAndSizing()
    {
        QFETCH(QString, sql);
        QFETCH(bool, multiple);
        QFETCH(int, shownFrom);
        QFETCH(int, shownTo);
        QFETCH(bool, fill);
        dlg->parametrosPesquisa.Sql = sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = multiple;
        dlg->parametrosPesquisa.DefaultField = 1;
        WhenShown(dlg, [&] {
            auto *grid = child<QTableView>("cxGrid1");
            // Goes through all the columns the grid has, not just those of the query. With the
            // range 1 to 4, column 0 must be hidden and so must anything from 5 on.
            for (int c = 0; c < TF_PesquisaGlobal5Report::ColumnCount; ++c)
                QCOMPARE(grid->isColumnHidden(c), c < shownFrom || c > shownTo);
            QCOMPARE(grid->horizontalHeader()->sectionResizeMode(1) == QHeaderView::Stretch, fill);
            QVERIFY(grid->columnWidth(1) >= 50);
            if (!fill) {
                // Sized to content once the grid has its width, the last column taking the rest.
                QTRY_VERIFY(grid->columnWidth(2) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(2));
                QVERIFY(grid->horizontalHeader()->stretchLastSection());
            }
            auto *fields = child<QComboBox>("ComboBox1");
            // MatchFixedString ignores letter case, and findText() gives -1 when nothing matches.
            // The mark and the active flag must not be offered as search fields.
            QVERIFY(fields->findText(QStringLiteral("sel"), Qt::MatchFixedString) < 0);
            QVERIFY(fields->findText(QStringLiteral("ativo"), Qt::MatchFixedString) < 0);
            dlg->reject();
        });
        dlg->Open();
    }

    // In single selection the current row alone decides the result, so the list has one entry: the
    // nome of row 2.
    void singleSelectionReturnsCurrentRow()
    {
        dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT codigo, nome FROM pesquisa_item ORDER BY codigo");
        dlg->parametrosPesquisa.ResultField = 2;
        WhenShown(dlg, [&] {
            child<QTableView>("cxGrid1")->setCurrentIndex(model()->index(2, 1));
            QTest::keyClick(child<QTableView>("cxGrid1"), Qt::Key_Return);
        });
        const auto list = dlg->Open();
        QVERIFY(list);
        QCOMPARE(*list, QStringList{QStringLiteral("Pedro Silva")});
    }

    // The error must leave Open() as an exception for the caller, not end up in the application
    // handler, which cleanup() would report. The parameters are reset on this path too, so a
    // failed call does not affect the next one.
    void failureResetsAndReachesCaller()
    {
        dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT nada FROM tabela_inexistente");
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dlg->Open());
        QVERIFY(dlg->parametrosPesquisa.Sql.isEmpty());
        QVERIFY(!dlg->parametrosPesquisa.utilizaMultiplasSelecao);
    }
};

QTEST_MAIN(LookupReportTest)
#include "tst_dialogs_lookup_report.moc"
