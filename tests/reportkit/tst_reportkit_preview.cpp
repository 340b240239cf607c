/*
 * Drives the preview window with simulated keys, clicks and a running event loop, then checks
 * page, zoom, scroll position, status text and focus. Most tests build a short report together
 * with its window and wait until the layout has ended. The tests about a layout under way use a
 * far longer report with slowed rows and look at the window before the layout is over. The print
 * dialog hook and the exception handler belong to the whole program, so the tests that set them
 * clear them in the same function. Pictures go to one folder, created before the first test runs.
 */
#include "SampleReport.h"

#include "dialogs/NumEdit.h"
#include "platform/core/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/PageViewer.h"
#include "reportkit/U_Preview.h"
#include "tests/support/ViewerPoint.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <thread>

namespace {
// An absolute path. The tests check the result of each save, so a folder that can't be written
// makes them fail.
const QString kShots = QStringLiteral("/tmp/shots-report");

// A short report and the window showing it. Members are destroyed in reverse order, so the window
// goes before the report it was given; keep sample declared above form.
struct Opened {
    ScreenSample sample;
    TF_Preview form;
    explicit Opened(int rows = 150) : sample(rows)
    {
        // The scroll ranges the tests read depend on the window's size, hence a fixed one.
        form.resize(979, 692);
        form.AttachReport(&sample.report);
        form.show();
    }
    // Open, with every page laid out.
    bool ready() { return QTest::qWaitForWindowActive(&form) && QTest::qWaitFor([&] { return !form.ppViewer1->Generating(); }); }
    QScrollBar *v() const { return form.ppViewer1->VertScrollBar(); }
    int page() const { return form.ppViewer1->AbsolutePageNo(); }
    // Sends the key straight to the page box, whatever has the focus. The scrolling tests
    // therefore also check that the box hands page and arrow keys on to the viewer.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(form.NumEdit1, Qt::Key(k), m); }
};

// The sample with rows as tall as a sixth of the page: thousands of pages from a few
// thousand rows, laid out for seconds.
struct LongSample : ScreenSample {
    // With about six rows to a page at most, 15000 rows need some 2500 pages or more;
    // longReportShowsFirstPageAtOnce asks for over 2000.
    explicit LongSample(int rows = 15000) : ScreenSample(rows) { report.Detail()->SetHeight(40); }
    // Its page count, laid out in one go (once for all the tests).
    static int Pages()
    {
        // The temporary report lives until the end of this statement, so the count is read before
        // it is destroyed. It has no pacing handler, which only OpenedLong sets, so this layout
        // runs at full speed.
        static const int pages = LongSample().report.Generate()->PageCount();
        return pages;
    }
};

// Each row of the long report takes at least this long to lay out, so that the layout is
// still under way while a test looks at the window, however fast the build: a slice of the
// layout holds at most its budget's worth of rows.
void paceRow() { std::this_thread::sleep_for(std::chrono::microseconds(400)); }

// The long report in its window. It has no counterpart to ready(), because its tests need the
// window while the layout is still running.
struct OpenedLong {
    LongSample sample;
    TF_Preview form;
    OpenedLong()
    {
        // Set before the report is attached, so that no row is laid out unpaced. At 0.4 ms a row,
        // 15000 rows take at least 6 seconds.
        sample.report.Detail()->BeforePrint = [] { paceRow(); };
        form.resize(979, 692);
        form.AttachReport(&sample.report);
        form.show();
    }
    TPageViewer *viewer() const { return form.ppViewer1; }
    int count() const { return viewer()->PageCount(); }
    QString status() const { return form.L_Status->text(); }
};
}

// Each private slot is a test, and a slot ending in _data supplies the rows for the test it is
// named after. Every test opens its own window, so they can run alone or in any order.
class TestReportkitPreview : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the tests. A default locale reaches only the QLocale objects made after it
    // is set, so it must come before any window is created.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QDir().mkpath(kShots);
        TNumEdit::SetBeepHook([] {});
    }

    void opensOnPageOneAtPageWidth()
    {
        Opened o;
        QVERIFY(o.ready());
        QVERIFY(o.form.Executed);
        QCOMPARE(o.page(), 1);
        QCOMPARE(o.form.NumEdit1->Value(), 1.0);
        QCOMPARE(o.form.ppViewer1->ZoomSetting(), TPageViewer::zsPageWidth);
        QCOMPARE(o.form.AdrockComboBox1->currentText(), QString::fromUtf8("Largura da Página"));
        const int pages = o.form.ppViewer1->PageCount();
        // Other tests go to page 3 of this same 150-row sample, so they depend on this minimum
        // too.
        QVERIFY(pages >= 3);
        QCOMPARE(o.form.L_Status->text(), QString::fromUtf8("Página 1 de %1").arg(pages));
        QCOMPARE(o.form.windowTitle(), QString::fromUtf8("Visualização"));
        QVERIFY(o.form.grab().save(kShots + "/preview_page_width.png"));
        // A page of the sample report on its own.
        QVERIFY(o.form.ppViewer1->Document()->PageImage(0, 110).save(kShots + "/sample_page1.png"));
    }

    void zoomList_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("zoom");
        QTest::newRow("Tamanho Normal") << QString::fromUtf8("Tamanho Normal") << 1.0;
        QTest::newRow("100%") << "100%" << 1.0;
        QTest::newRow("50%") << "50%" << 0.5;
        QTest::newRow("150%") << "150%" << 1.5;
        QTest::newRow("10%") << "10%" << 0.1;
    }
    void zoomList()
    {
        QFETCH(QString, item);
        QFETCH(double, zoom);
        Opened o;
        QVERIFY(o.ready());
        // The entry is picked by its exact text, so the data rows must spell the entries as the
        // list does.
        o.form.AdrockComboBox1->setCurrentText(item);
        // QCOMPARE compares doubles with a tolerance, so 0.1 need not match to the last bit.
        QCOMPARE(o.form.ppViewer1->Zoom(), zoom);
        QCOMPARE(o.form.ppViewer1->ZoomSetting(), TPageViewer::zsPercentage);
        // Choosing a zoom gives the focus back to the page box, where the paging keys are typed.
        QVERIFY(o.form.NumEdit1->hasFocus());
        if (item == "100%") QVERIFY(o.form.grab().save(kShots + "/preview_100.png"));
    }

    void wholePage()
    {
        Opened o;
        QVERIFY(o.ready());
        // Chosen by position: the next check fails if the order of the list changes.
        o.form.AdrockComboBox1->setCurrentIndex(1);
        QCOMPARE(o.form.ppViewer1->ZoomSetting(), TPageViewer::zsWholePage);
        QCOMPARE(o.v()->maximum(), 0);    // the whole page fits: nothing to scroll
    }

    void pageDownAtBottomGoesToNextPageTop()
    {
        Opened o;
        QVERIFY(o.ready());
        // Without something to scroll, the top and the bottom of the page would be the same
        // position and the test would prove nothing.
        QVERIFY(o.v()->maximum() > 0);
        // Nothing is left to scroll from here, so Page Down has to turn the page, and page 2 must
        // then show from its top.
        o.v()->setValue(o.v()->maximum());
        o.key(Qt::Key_PageDown);
        QCOMPARE(o.page(), 2);
        QCOMPARE(o.v()->value(), 0);
        QCOMPARE(o.form.NumEdit1->Value(), 2.0);
    }

    void pageDownInsidePageScrolls()
    {
        Opened o;
        QVERIFY(o.ready());
        o.key(Qt::Key_PageDown);
        QCOMPARE(o.page(), 1);
        // Page Down moves ten single steps, or to the end of the range if that is nearer. With a
        // step of 20 and a range of 220 or more, the bar goes to 200 here, and Down, Up, Up then
        // take it to 220, 200 and 180, which is nine steps.
        QCOMPARE(o.v()->value(), std::min(o.v()->maximum(), 10 * o.v()->singleStep()));
        o.key(Qt::Key_Down);
        o.key(Qt::Key_Up);
        o.key(Qt::Key_Up);
        QCOMPARE(o.v()->value(), std::min(o.v()->maximum(), 9 * o.v()->singleStep()));
    }

    void pageUpAtTopGoesToPreviousBottom()
    {
        Opened o;
        QVERIFY(o.ready());
        o.form.ppViewer1->GotoPage(3);
        // Set explicitly, so that the start doesn't depend on where GotoPage leaves the scroll
        // bar.
        o.v()->setValue(0);
        o.key(Qt::Key_PageUp);
        QCOMPARE(o.page(), 2);
        // Going back lands at the bottom of the previous page, the mirror of Page Down, so that
        // reading backwards is continuous.
        QCOMPARE(o.v()->value(), o.v()->maximum());
    }

    // The page count isn't known when these rows are made, so -1 stands for the last page. "any"
    // leaves the scroll position unchecked.
    void homeAndEnd_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("scroll");
        QTest::newRow("Ctrl+Home: first page") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << "any";
        QTest::newRow("Ctrl+Shift+Home: top of this page") << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::ShiftModifier) << 2 << "top";
        QTest::newRow("Home: top of this page") << int(Qt::Key_Home) << 0 << 2 << "top";
        QTest::newRow("Ctrl+End: last page") << int(Qt::Key_End) << int(Qt::ControlModifier) << -1 << "any";
        QTest::newRow("End: bottom of this page") << int(Qt::Key_End) << 0 << 2 << "bottom";
    }
    void homeAndEnd()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, page);
        QFETCH(QString, scroll);
        Opened o;
        QVERIFY(o.ready());
        o.form.ppViewer1->GotoPage(2);
        // Half-way down, so that both "top" and "bottom" differ from the starting position and a
        // key that does nothing is noticed.
        o.v()->setValue(o.v()->maximum() / 2);
        o.key(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(o.page(), page == -1 ? o.form.ppViewer1->PageCount() : page);
        if (scroll == "top") QCOMPARE(o.v()->value(), 0);
        if (scroll == "bottom") QCOMPARE(o.v()->value(), o.v()->maximum());
    }

    void typedPage_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter") << true;
        QTest::newRow("leaving the box") << false;
    }
    // A typed number takes effect on Enter and also when the focus leaves the box; both ways must
    // end on the same page.
    void typedPage()
    {
        QFETCH(bool, byEnter);
        Opened o;
        QVERIFY(o.ready());
        o.form.NumEdit1->setText("3");
        if (byEnter) o.key(Qt::Key_Return);
        else o.form.AdrockComboBox1->setFocus();
        QCOMPARE(o.page(), 3);
    }

    void pageBeyondTheEnd()
    {
        Opened o;
        QVERIFY(o.ready());
        // Must stay above the sample's page count. The number is brought down to the last page,
        // and the box is rewritten to show the page really reached.
        o.form.NumEdit1->setText("999");
        o.key(Qt::Key_Return);
        QCOMPARE(o.page(), o.form.ppViewer1->PageCount());
        QCOMPARE(o.form.NumEdit1->Value(), double(o.form.ppViewer1->PageCount()));
    }

    void navigationButtons()
    {
        // Each click starts from the page the one before it left: next, last, previous, then
        // first.
        Opened o;
        QVERIFY(o.ready());
        o.form.SpeedButton5->click();
        QCOMPARE(o.page(), 2);
        o.form.SpeedButton6->click();
        QCOMPARE(o.page(), o.form.ppViewer1->PageCount());
        o.form.SpeedButton4->click();
        QCOMPARE(o.page(), o.form.ppViewer1->PageCount() - 1);
        o.form.SpeedButton3->click();
        QCOMPARE(o.page(), 1);
    }

    void generatedOncePerShowing()
    {
        Opened o;
        int runs = 0;
        o.sample.report.BeforePrint = [&] { ++runs; };
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        // The report was generated when the box first had the focus (before the counter was
        // set); visiting the box again does not generate it again.
        o.form.AdrockComboBox1->setFocus();
        o.form.NumEdit1->setFocus();
        QCOMPARE(runs, 0);
        QVERIFY(o.form.Executed);
    }

    void printShortcutAndCancel()
    {
        Opened o;
        QVERIFY(o.ready());
        int asked = 0;
        // Takes the place of the print dialog. Returning false is the user cancelling, so the test
        // only counts the requests: one from Ctrl+P and one from the button.
        TReport::SetPrintDialogHook([&](QPrinter &) { ++asked; return false; });
        QTest::keyClick(&o.form, Qt::Key_P, Qt::ControlModifier);
        o.form.B_Imprime->click();
        // The hook outlives this function but refers to its local counter, so it must be off
        // before the function returns.
        TReport::SetPrintDialogHook(nullptr);
        QCOMPARE(asked, 2);
    }

    // The menu's keys work whichever control has the focus (the page box has it at first).
    void menuKeysFromEveryControl_data()
    {
        // Controls are given by object name, which the test looks up with findChild. The four rows
        // try both keys from both controls, including the one that already is the key's target.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Ctrl+Z in the page box") << "NumEdit1" << int(Qt::Key_Z) << "AdrockComboBox1";
        QTest::newRow("Ctrl+G in the zoom list") << "AdrockComboBox1" << int(Qt::Key_G) << "NumEdit1";
        QTest::newRow("Ctrl+Z in the zoom list") << "AdrockComboBox1" << int(Qt::Key_Z) << "AdrockComboBox1";
        QTest::newRow("Ctrl+G in the page box") << "NumEdit1" << int(Qt::Key_G) << "NumEdit1";
    }
    void menuKeysFromEveryControl()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        Opened o;
        QVERIFY(o.ready());
        auto *start = o.form.findChild<QWidget *>(from);
        start->setFocus();
        // The focus may arrive only after some turns of the event loop, hence a check that is
        // retried.
        QTRY_VERIFY(start->hasFocus());
        o.form.NumEdit1->setText(QStringLiteral("2"));   // something the box could undo
        QTest::keyClick(start, Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(o.form.findChild<QWidget *>(to)->hasFocus());
        // The key must only move the focus: the box neither takes Ctrl+Z as an undo nor loses its
        // number.
        QCOMPARE(o.form.NumEdit1->text(), QStringLiteral("2"));
        QVERIFY(o.form.isVisible());
    }

    void escInTheOpenZoomListClosesOnlyTheList()
    {
        Opened o;
        QVERIFY(o.ready());
        QAbstractItemView *list = o.form.AdrockComboBox1->view();
        o.form.AdrockComboBox1->showPopup();
        QTRY_VERIFY(list->isVisible());
        // While the list is open, Esc belongs to it. Only the second Esc, sent to the closed combo
        // box, reaches the window and closes it.
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(o.form.isVisible());
        QTest::keyClick(o.form.AdrockComboBox1, Qt::Key_Escape);
        QTRY_VERIFY(!o.form.isVisible());
    }

    void escCloses()
    {
        Opened o;
        QVERIFY(o.ready());
        QTest::keyClick(o.form.NumEdit1, Qt::Key_Escape);
        QVERIFY(!o.form.isVisible());
    }

    void generationErrorReachesHandler()
    {
        ScreenSample s;
        // Grouping by a field the data doesn't have makes the generation fail.
        s.report.Groups().front()->SetBreakField("NO_SUCH_FIELD");
        QString seen;
        // Installed before the window is shown, because showing it is what starts the generation.
        // The error must come here instead of leaving show().
        Application()->SetOnException([&](QObject *, const Exception &e) { seen = e.Message(); });
        TF_Preview f;
        f.AttachReport(&s.report);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The handler writes to a local string, so it is removed as soon as the error has had its
        // chance to arrive.
        Application()->ClearOnException();
        QVERIFY(seen.contains("NO_SUCH_FIELD"));
        QVERIFY(f.isVisible());
    }

    // ------------------------------------------------------------ a long report

    // The first page shows while the rest is laid out; the user pages and zooms meanwhile,
    // and the count is final when the layout ends.
    void longReportShowsFirstPageAtOnce()
    {
        // Worked out before the window opens, as a layout in one go blocks the event loop for its
        // whole length.
        const int expected = LongSample::Pages();
        QVERIFY(expected > 2000);
        OpenedLong o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        QVERIFY(o.form.Executed);
        QVERIFY(o.viewer()->Generating());
        QVERIFY(!o.viewer()->Document()->Complete());
        QCOMPARE(o.viewer()->AbsolutePageNo(), 1);
        QVERIFY(o.count() >= 1);
        QVERIFY(o.status().startsWith(QString::fromUtf8("Página 1 de ")));
        // What stands between the two ends is left unchecked, since the count is still rising.
        QVERIFY(o.status().endsWith(QString::fromUtf8("…")));
        // The page's own "page n of m" waits for the end too.
        QVERIFY(o.viewer()->Document()->PageTexts(0).contains(QString::fromUtf8("Página 1 de …")));

        // The count grows while the window answers.
        const int first = o.count();
        // The first count is at least 1, so there are four pages or more once this holds, and
        // going to page 2 below is sure to work.
        QTRY_VERIFY(o.count() > first + 2);
        o.form.SpeedButton5->click();
        QCOMPARE(o.viewer()->AbsolutePageNo(), 2);
        QCOMPARE(o.form.NumEdit1->Value(), 2.0);
        o.form.AdrockComboBox1->setCurrentText("50%");
        QCOMPARE(o.viewer()->Zoom(), 0.5);
        // Neither turning the page nor zooming may stop or finish the layout.
        QVERIFY(o.viewer()->Generating());
        QTRY_VERIFY(o.status().startsWith(QString::fromUtf8("Página 2 de ")) && o.count() > first + 4);
        // Last page: the last one laid out so far.
        o.form.SpeedButton6->click();
        // Kept for the end of the test: when the layout finishes, the user must still be on this
        // page, although it is no longer the last.
        const int last = o.viewer()->AbsolutePageNo();
        QVERIFY(last > 2 && last <= o.count());
        QVERIFY(o.viewer()->Generating());
        // A layout longer than half a second shows the busy cursor over the pages.
        QTRY_COMPARE(o.viewer()->cursor().shape(), Qt::BusyCursor);
        // Confirms that the cursor was seen during the layout and not left over from it.
        QVERIFY(o.viewer()->Generating());
        QVERIFY(o.form.grab().save(kShots + "/preview_long_layout.png"));

        // The pacing alone takes at least 6 seconds, longer than the 5 seconds QTRY_VERIFY waits
        // by default.
        QTRY_VERIFY_WITH_TIMEOUT(!o.viewer()->Generating(), 120000);
        QCOMPARE(o.count(), expected);
        QVERIFY(o.viewer()->Document()->Complete());
        QCOMPARE(o.viewer()->AbsolutePageNo(), last);
        QCOMPARE(o.status(), QString::fromUtf8("Página %1 de %2").arg(last).arg(expected));
        QVERIFY(o.viewer()->Document()->PageTexts(0).contains(QString::fromUtf8("Página 1 de %1").arg(expected)));
        // Qt clears this attribute when a widget's own cursor is unset, so the busy cursor has
        // been removed and not just replaced by another shape.
        QVERIFY(!o.viewer()->testAttribute(Qt::WA_SetCursor));
        o.form.SpeedButton6->click();
        QCOMPARE(o.viewer()->AbsolutePageNo(), expected);
        QVERIFY(o.form.grab().save(kShots + "/preview_long_done.png"));
    }

    // Closing mid-layout stops it; the window and its pages go without a trace.
    void closingStopsTheLayout()
    {
        // Declared outside the block because the row handler refers to it and must not outlive it.
        int rowsLaidOut = 0;
        {
            OpenedLong o;
            // This replaces the handler the constructor set, so it has to do the pacing itself.
            o.sample.report.Detail()->BeforePrint = [&] {
                ++rowsLaidOut;
                paceRow();
            };
            QVERIFY(QTest::qWaitForWindowActive(&o.form));
            QTRY_VERIFY(o.count() > 3);
            QVERIFY(o.viewer()->Generating());
            o.form.B_Sair->click();
            QVERIFY(!o.form.isVisible());
            QVERIFY(!o.viewer()->Generating());
            const int seen = rowsLaidOut;
            // Gives a slice of layout still waiting in the event queue the chance to run. If one
            // did, the row counter would move past the value just noted.
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            QCOMPARE(rowsLaidOut, seen);
            // The unfinished document must not pass for a whole one.
            QVERIFY(!o.viewer()->Document()->Complete());
        }
        // Destroyed in the middle of a layout: nothing runs on.
        auto *o = new OpenedLong;
        // On the heap, so that the test chooses the moment of destruction, with the layout under
        // way.
        QVERIFY(QTest::qWaitForWindowActive(&o->form));
        QVERIFY(o->viewer()->Generating());
        delete o;
        // A timer or queued call left behind would now run against the destroyed window.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }

    // Printing mid-layout prints every page: the layout ends first.
    void printDuringLayoutSeesEveryPage()
    {
        const int expected = LongSample::Pages();
        OpenedLong o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        QVERIFY(o.viewer()->Generating());
        // Tells three outcomes apart: -1 if the dialog was never asked for, 0 if it came before
        // the document was complete, otherwise the number of pages ready to print.
        int pagesAtDialog = -1;
        TReport::SetPrintDialogHook([&](QPrinter &) {
            const auto doc = o.sample.report.Document();
            pagesAtDialog = doc && doc->Complete() ? doc->PageCount() : 0;
            return false;
        });
        o.form.B_Imprime->click();
        TReport::SetPrintDialogHook(nullptr);
        QCOMPARE(pagesAtDialog, expected);
        QVERIFY(!o.viewer()->Generating());
        // Finishing the layout for the printer also brings the status line up to date, without
        // leaving page 1.
        QCOMPARE(o.status(), QString::fromUtf8("Página 1 de %1").arg(expected));
    }

    // An error after the first page reaches the module's handler from the event loop; the
    // pages laid out so far stay and the window stays open.
    void errorDuringLayoutReachesHandler()
    {
        OpenedLong o;
        int row = 0;
        o.sample.report.Detail()->BeforePrint = [&] {
            paceRow();
            // Well inside the 15000 rows, so the error falls in the middle of the layout. Some
            // 9000 paced rows take at least 3.6 seconds, which leaves time for the window to open
            // first.
            if (++row == 9000) throw Exception(QStringLiteral("linha 9000 ilegível"));
        };
        QString seen;
        Application()->SetOnException([&](QObject *, const Exception &e) { seen = e.Message(); });
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        // The layout counts as over after an error just as after a normal end, so only the message
        // caught tells the two apart.
        QTRY_VERIFY_WITH_TIMEOUT(!o.viewer()->Generating(), 120000);
        Application()->ClearOnException();
        QCOMPARE(seen, QStringLiteral("linha 9000 ilegível"));
        QVERIFY(o.form.isVisible());
        QVERIFY(o.count() > 100);
        // "Last page" must still work on a document that was cut short.
        o.form.SpeedButton6->click();
        QCOMPARE(o.viewer()->AbsolutePageNo(), o.count());
    }

    // ------------------------------------------------------------ explaining a line

    // A double click on a row, "Detalhar" in the menu opened on it, or Ctrl+D after a click on
    // it ask the owner once for that row; on a team total they ask nothing. Whatever the owner
    // shows meanwhile, the page, zoom and scroll position are the same afterwards.
    void detalharAsksForTheLineClicked_data()
    {
        // Three ways of asking, each on a row and on a total, make six runs.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("onRow");
        for (const char *way : {"double click", "menu", "Ctrl+D"}) {
            QTest::addRow("%s on a row", way) << way << true;
            QTest::addRow("%s on a total", way) << way << false;
        }
    }
    void detalharAsksForTheLineClicked()
    {
        QFETCH(QString, way);
        QFETCH(bool, onRow);
        ScreenSample s;
        TF_Preview form;
        QList<QVariant> asked;
        // With a receiver connected to this signal the menu action is visible, as checked below;
        // noDetalharWithoutAnOwner connects none and finds it hidden.
        connect(&form, &TF_Preview::Detalhar, &form, [&](const QVariant &tag) {
            asked << tag;
            // The owner's list: modal, closed with Esc.
            QDialog list(&form);
            // Queued before exec(), which doesn't return until the dialog closes. The timer fires
            // inside the dialog's own event loop; without it the test would hang there.
            QTimer::singleShot(0, &list, [&] { QTest::keyClick(&list, Qt::Key_Escape); });
            list.exec();
        });
        form.resize(979, 692);
        form.AttachReport(&s.report);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TPageViewer *viewer = form.ppViewer1;
        QTRY_VERIFY(viewer->Document() && !viewer->Generating());
        QVERIFY(form.Detalhar1->isVisible());
        // Large enough for the page to exceed the view both ways, so that both scroll bars have a
        // position to keep.
        form.AdrockComboBox1->setCurrentText("150%");
        viewer->GotoPage(2);

        // A row's date, or a team total (a figure on a line without a date), half-way down page 2.
        const auto runs = viewer->Document()->PageTextRuns(1);
        // The viewer counts pages from 1 and the document from 0, so index 1 above is the page 2
        // just shown.
        QList<QPointF> targets;
        QVariant expected;
        for (const auto &r : runs) {
            // The whole text must fit the pattern; otherwise the date is invalid and the text
            // isn't taken for a row's date.
            const QDate date = QDate::fromString(r.text, "dd/MM/yyyy");
            // A figure to the right of 150 with a decimal comma counts as a total only if no date
            // stands at the same height. "1.234,56" beside "03/07/2026" belongs to a row and is
            // passed over.
            const bool total = r.x > 150 && r.text.contains(',') && std::none_of(runs.begin(), runs.end(), [&](const auto &o) {
                return std::abs(o.y - r.y) < 0.01 && QDate::fromString(o.text, "dd/MM/yyyy").isValid();
            });
            // The small offset puts the point inside the text instead of on its corner.
            if (onRow ? date.isValid() : total) targets << QPointF(r.x + 1, r.y + 1.5);
        }
        QVERIFY(!targets.isEmpty());
        const QPointF target = targets.at(targets.size() / 2);
        if (onRow) {
            // Undoes the offset to find the text again: one at height 100 gave a target at 101.5,
            // and 100 + 1.5 matches it. The row's tag is expected to be this date, held as a
            // QDate.
            for (const auto &r : runs)
                if (std::abs(r.y + 1.5 - target.y()) < 0.01 && std::abs(r.x + 1 - target.x()) < 0.01)
                    expected = QDate::fromString(r.text, "dd/MM/yyyy");
        }
        // Scrolled so that the line is in the middle of the view.
        viewer->VertScrollBar()->setValue(onScreen(viewer, target).y() - viewer->viewport()->height() / 2);
        viewer->HorzScrollBar()->setValue(onScreen(viewer, target).x() - viewer->viewport()->width() / 2);
        const int page = viewer->AbsolutePageNo(), vpos = viewer->VertScrollBar()->value();
        const int hpos = viewer->HorzScrollBar()->value();
        // Both positions must differ from 0, or a view thrown back to its corner would go
        // unnoticed at the end.
        QVERIFY(vpos > 0 && hpos > 0);
        // Asked for again after the scrolling, which has moved the line within the view.
        const QPoint at = onScreen(viewer, target);
        QVERIFY(viewer->viewport()->rect().contains(at));

        QWidget *vp = viewer->viewport();
        if (way == "double click") {
            QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        } else if (way == "Ctrl+D") {
            // Before any click Ctrl+D says in the status line what it needs.
            QTest::keyClick(form.NumEdit1, Qt::Key_D, Qt::ControlModifier);
            QCOMPARE(form.L_Status->text(), QString::fromUtf8("Nenhuma linha marcada: clique numa linha do relatório para detalhar."));
            QTest::mouseClick(vp, Qt::LeftButton, {}, at);
            // The line clicked is marked when it stands for something.
            QCOMPARE(viewer->LineMarked(), onRow);
            if (onRow) QVERIFY(form.grab().save(kShots + "/preview_line_marked.png"));
            QTest::keyClick(form.NumEdit1, Qt::Key_D, Qt::ControlModifier);
            // The click on a total left no mark, so Ctrl+D has nothing to ask about and says the
            // same as before any click.
            if (!onRow) QCOMPARE(form.L_Status->text(), QString::fromUtf8("Nenhuma linha marcada: clique numa linha do relatório para detalhar."));
        } else {
            // shown starts as false, so the test fails if the timer below never finds the menu
            // open.
            bool enabled = true, shown = false;
            // Queued before the menu is asked for, so that it runs once the menu is up, even if
            // handling the event blocks until the menu closes.
            QTimer::singleShot(0, &form, [&] {
                shown = form.PopupMenu1->isVisible();
                enabled = form.Detalhar1->isEnabled();
                if (enabled) form.PopupMenu1->setActiveAction(form.Detalhar1);
                // Return triggers the active action. On a total the action is disabled, so Esc
                // closes the menu instead.
                QTest::keyClick(form.PopupMenu1, enabled ? Qt::Key_Return : Qt::Key_Escape);
            });
            QTest::mousePress(vp, Qt::RightButton, {}, at);
            // A right press simulated on a widget doesn't bring a context menu event with it, so
            // one is sent by hand with both the local and the global position.
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
            QApplication::sendEvent(vp, &menu);
            QTest::mouseRelease(vp, Qt::RightButton, {}, at);
            QVERIFY(shown);
            QCOMPARE(enabled, onRow);
        }
        // Comparing the whole list also catches a row asked for twice, which could happen if a
        // double click counted as two requests.
        QCOMPARE(asked, onRow ? QList<QVariant>{expected} : QList<QVariant>{});
        QVERIFY(form.isVisible());
        QCOMPARE(viewer->AbsolutePageNo(), page);
        QCOMPARE(form.NumEdit1->Value(), double(page));
        QCOMPARE(viewer->Zoom(), 1.5);
        QCOMPARE(viewer->VertScrollBar()->value(), vpos);
        QCOMPARE(viewer->HorzScrollBar()->value(), hpos);
    }

    // A window nobody asks to explain lines offers no "Detalhar"; Ctrl+D does nothing there.
    void noDetalharWithoutAnOwner()
    {
        Opened o;
        QVERIFY(o.ready());
        QVERIFY(!o.form.Detalhar1->isVisible());
        QTest::keyClick(o.form.NumEdit1, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(o.form.isVisible());
    }

    void screenDeviceOpensThePreview()
    {
        ScreenSample s(10);
        s.report.SetDeviceType("Screen");
        bool shown = false;
        // Print() returns only after the preview is closed, so the window has to be found and
        // closed from inside its event loop. The timer looks for it every 5 ms.
        QTimer *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (auto *w = qobject_cast<TF_Preview *>(QApplication::activeModalWidget())) {
                // Stopped first, so that a further tick doesn't handle the same window again.
                poll->stop();
                shown = w->Executed;
                w->close();
            }
        });
        poll->start(5);
        QVERIFY(s.report.Print());
        delete poll;
        QVERIFY(shown);
    }

    void executeIsModal()
    {
        ScreenSample s(10);
        TF_Preview f;
        bool sawPage = false;
        // Execute() blocks until the window closes; this runs in its event loop, notes what is
        // shown and ends it.
        QTimer::singleShot(0, &f, [&] {
            sawPage = f.ppViewer1->AbsolutePageNo() == 1 && f.Executed;
            f.B_Sair->click();
        });
        f.Execute(&s.report);
        // Also proves that the timer ran while Execute() was waiting, since nothing else sets the
        // flag.
        QVERIFY(sawPage);
        QVERIFY(f.windowState() & Qt::WindowMaximized);
    }
};

// Supplies main() with a QApplication. The class is declared in a .cpp file, so the code moc makes
// for it has to be included below it.
QTEST_MAIN(TestReportkitPreview)
#include "tst_reportkit_preview.moc"
