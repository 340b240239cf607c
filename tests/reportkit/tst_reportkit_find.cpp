// Finding a text in the preview and the group panel beside the pages, on the sample report:
// what matches (case and accents aside), where the match is shown, the keys of the find bar,
// a search that waits for pages still being laid out, and the groups as a tree.
#include "SampleReport.h"

#include "dialogs/NumEdit.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/FindBar.h"
#include "reportkit/GroupPanel.h"
#include "reportkit/PageViewer.h"
#include "reportkit/ReportFinder.h"
#include "reportkit/U_Preview.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <thread>

namespace {
// A picture of what the test met, in the folder VELMORA_SHOTS names (none without it).
void shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) w->grab().save(folder + '/' + name);
}

// Each row of a paced report takes at least this long to lay out, so that the layout is still
// under way while a test types, however fast the build: a slice holds at most its budget's rows.
void paceRow() { std::this_thread::sleep_for(std::chrono::microseconds(400)); }

struct Opened {
    ScreenSample sample;
    TF_Preview form;
    // paced: rows a sixth of a page tall, each laid out slowly (thousands of pages for seconds).
    explicit Opened(int rows = 150, bool paced = false) : sample(rows)
    {
        if (paced) {
            sample.report.Detail()->SetHeight(40);
            sample.report.Detail()->BeforePrint = [] { paceRow(); };
        }
        form.resize(1100, 720);
        form.AttachReport(&sample.report);
        form.show();
    }
    bool ready() { return QTest::qWaitForWindowActive(&form) && QTest::qWaitFor([&] { return !form.ppViewer1->Generating(); }); }
    TPageViewer *viewer() const { return form.ppViewer1; }
    // Keys go where the user's focus is.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); }
    void type(const QString &text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        key(Qt::Key_Return);
    }
    QString result() const { return form.FindBar->L_Resultado->text(); }
};

// The text printed where a match's box starts, on its page: the run of that line that starts
// nearest before it.
QString textAt(const TReportDocument &doc, const TReportFinder::Match &m)
{
    QString text;
    double x = -1;
    for (const auto &r : doc.PageTextRuns(m.page))
        if (std::abs(r.y - m.box.y()) < 1e-6 && r.x <= m.box.x() + 1e-6 && r.x > x) x = r.x, text = r.text;
    return text;
}

}

class TestReportkitFind : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        TNumEdit::SetBeepHook([] {});
    }

    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents and case") << QString::fromUtf8("JOÃO Conceição") << "joao conceicao";
        QTest::newRow("decomposed accents") << QString::fromUtf8("Joa\u0303o") << "joao";
        QTest::newRow("cedilla and tilde") << QString::fromUtf8("Ñandu AÇAÍ") << "nandu acai";
        QTest::newRow("figures stay") << "1.234,56-" << "1.234,56-";
        QTest::newRow("other scripts") << QString::fromUtf8("Ελλάδα 東京") << QString::fromUtf8("ελλαδα 東京");
    }
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        std::vector<int> origin;
        QCOMPARE(TReportFinder::Fold(text, &origin), folded);
        QCOMPARE(int(origin.size()), int(folded.size()));
        QVERIFY(std::is_sorted(origin.begin(), origin.end()));
    }

    // What a search finds on the whole sample, and that each box lies on the text it matched.
    void finds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");    // -1: once per page
        QTest::addColumn<QString>("printed");
        QTest::newRow("one agent, five rows") << "agente 103" << 5 << "103 - Agente 103";
        QTest::newRow("without accents, any case") << "RELATORIO DE" << -1 << QString::fromUtf8("Relatório de Amostra");
        QTest::newRow("a figure as printed") << "2.639,67" << 1 << "2.639,67";
        QTest::newRow("nothing") << "agente 999" << 0 << QString();
    }
    void finds()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, printed);
        ScreenSample s;
        const std::shared_ptr<TReportDocument> doc = s.report.Generate();
        TReportFinder f;
        f.Reset(doc, text);
        QVERIFY(f.Read(-1));
        QVERIFY(f.Finished());
        QCOMPARE(int(f.Matches().size()), count < 0 ? doc->PageCount() : count);
        for (const auto &m : f.Matches()) {
            QCOMPARE(textAt(*doc, m), printed);
            QVERIFY(m.box.width() > 0 && m.box.height() > 0);
        }
    }

    // Ctrl+F, typing and Enter: the page turns to the match, scrolled into view and marked in the
    // view only; F3 and Shift+F3 go on and back, "n de m" follows; Esc closes the bar, then the window.
    void findBarKeys()
    {
        Opened o;
        QVERIFY(o.ready());
        QVERIFY(o.form.NumEdit1->hasFocus());    // the page box stays the first focus
        QVERIFY(!o.form.FindBar->isVisible());
        QVERIFY(!o.form.GroupPanel->isVisible());
        o.form.AdrockComboBox1->setCurrentText("150%");
        o.key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(o.form.FindBar->isVisible());
        QVERIFY(o.form.FindBar->E_Localizar->hasFocus());
        o.type("agente 120");
        const TReportFinder &finder = o.form.FindBar->Finder();
        QCOMPARE(int(finder.Matches().size()), 5);
        const TReportFinder::Match first = finder.Matches().front();
        QVERIFY(first.page > 0);     // not on the page shown when the search began
        // The rest is counted from the event loop.
        QTRY_COMPARE(o.result(), QString("1 de 5"));
        QCOMPARE(o.viewer()->AbsolutePageNo(), first.page + 1);
        QCOMPARE(o.form.NumEdit1->Value(), double(first.page + 1));
        QCOMPARE(o.viewer()->HighlightPage(), first.page);
        QCOMPARE(o.viewer()->HighlightBox(), first.box);
        // In view, and drawn over the page on the screen only.
        const QPoint at = onScreenCentre(o.viewer(), first.box);
        QVERIFY(o.viewer()->viewport()->rect().contains(at));
        const QImage shown = o.viewer()->viewport()->grab().toImage();
        int marked = 0;
        for (int y = at.y() - 3; y <= at.y() + 3; ++y)
            for (int x = at.x() - 10; x <= at.x() + 10; ++x) {
                const QColor c = shown.pixelColor(x, y);
                marked += c.red() > 200 && c.green() > 150 && c.blue() < 190;
            }
        QVERIFY2(marked > 20, qPrintable(QString::number(marked)));
        shoot(&o.form, "find_bar_match.png");
        const QImage page = o.viewer()->Document()->PageImage(first.page, 96);
        QCOMPARE(page, o.sample.report.Generate()->PageImage(first.page, 96));

        o.key(Qt::Key_F3);
        QCOMPARE(o.result(), QString("2 de 5"));
        o.key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(o.result(), QString("1 de 5"));
        o.key(Qt::Key_F3, Qt::ShiftModifier);   // before the first: the last
        QCOMPARE(o.result(), QString("5 de 5"));
        o.key(Qt::Key_F3);                      // after the last: the first
        QCOMPARE(o.result(), QString("1 de 5"));
        o.key(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(o.result(), QString("5 de 5"));

        // Esc: the bar goes, its mark with it, the keys go back to the page box; then the window.
        o.key(Qt::Key_Escape);
        QVERIFY(!o.form.FindBar->isVisible());
        QCOMPARE(o.viewer()->HighlightPage(), -1);
        QVERIFY(o.form.isVisible());
        QVERIFY(o.form.NumEdit1->hasFocus());
        o.key(Qt::Key_Escape);
        QTRY_VERIFY(!o.form.isVisible());
    }

    void notFound()
    {
        Opened o;
        QVERIFY(o.ready());
        o.key(Qt::Key_F, Qt::ControlModifier);
        o.type(QString::fromUtf8("Agente 9999"));
        QCOMPARE(o.result(), QString::fromUtf8("não encontrado"));
        QCOMPARE(o.viewer()->AbsolutePageNo(), 1);
        QCOMPARE(o.viewer()->HighlightPage(), -1);
        // A new text clears the verdict until it is looked for.
        o.key(Qt::Key_Backspace);
        QCOMPARE(o.result(), QString());
    }

    // Typed while the report is still being laid out, for a text on a page not laid out yet:
    // the bar says it is looking, and shows the match as soon as its page arrives.
    void findsOnAPageStillBeingLaidOut()
    {
        Opened o(15000, true);
        TF_Preview &form = o.form;
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TPageViewer *viewer = form.ppViewer1;
        QVERIFY(viewer->Generating());
        QTest::keyClick(form.NumEdit1, Qt::Key_F, Qt::ControlModifier);
        // Agent 2000 prints from row 9500 on, past what the first slices lay out.
        QTest::keyClicks(form.FindBar->E_Localizar, "agente 2000");
        const int laidOut = viewer->PageCount();
        QVERIFY(viewer->Generating());
        QTest::keyClick(form.FindBar->E_Localizar, Qt::Key_Return);
        QCOMPARE(form.FindBar->L_Resultado->text(), QString::fromUtf8("procurando…"));
        QTRY_VERIFY_WITH_TIMEOUT(form.FindBar->Current() >= 0, 60000);
        const TReportFinder::Match m = form.FindBar->Finder().Matches().at(size_t(form.FindBar->Current()));
        QVERIFY2(m.page >= laidOut, qPrintable(QString("match on page %1, %2 pages laid out at Enter").arg(m.page + 1).arg(laidOut)));
        QCOMPARE(viewer->AbsolutePageNo(), m.page + 1);
        QCOMPARE(viewer->HighlightPage(), m.page);
        QVERIFY(form.FindBar->L_Resultado->text().startsWith("1 de "));
        // The count is final once the layout and the count are through.
        QTRY_COMPARE_WITH_TIMEOUT(form.FindBar->L_Resultado->text(), QString("1 de 5"), 60000);
        form.close();
    }

    // F4 or the tool-bar button shows the groups as a tree; a click shows the page and the
    // height where the group starts.
    void groupPanel()
    {
        Opened o;
        QVERIFY(o.ready());
        QTreeWidget *tree = o.form.GroupPanel->TV_Grupos;
        o.key(Qt::Key_F4);
        QVERIFY(o.form.GroupPanel->isVisible());
        QVERIFY(o.form.B_Grupos->isChecked());
        QVERIFY(o.form.NumEdit1->hasFocus());
        // Beside the pages, never over them: the page fits what is left of the window.
        const QRect panel(o.form.GroupPanel->mapTo(&o.form, QPoint()), o.form.GroupPanel->size());
        QTRY_VERIFY(o.viewer()->mapTo(&o.form, QPoint()).x() >= panel.right());
        QCOMPARE(tree->topLevelItemCount(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(tree->topLevelItem(i)->text(0), QString("Equipe %1").arg(i + 1));
            QCOMPARE(tree->topLevelItem(i)->childCount(), 5);
        }
        QTreeWidgetItem *team = tree->topLevelItem(4);
        QTreeWidgetItem *agent = team->child(2);
        for (QTreeWidgetItem *item : {team, agent}) {
            tree->scrollToItem(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
            const TGroupStart *g = nullptr;
            for (const auto &s : o.viewer()->Document()->GroupStarts())
                if (s.title == item->text(0)) g = &s;
            QVERIFY(g);
            QCOMPARE(o.viewer()->AbsolutePageNo(), g->page + 1);
            QCOMPARE(o.form.NumEdit1->Value(), double(g->page + 1));
            // The group's first line at the top of the view.
            const int top = o.viewer()->VertScrollBar()->value();
            QVERIFY(top == o.viewer()->VertScrollBar()->maximum()
                    || std::abs(top - g->y * 96 * o.viewer()->Zoom() / 25.4) <= 1);
        }
        shoot(&o.form, "group_panel.png");
        QTest::mouseClick(o.form.B_Grupos, Qt::LeftButton);
        QVERIFY(!o.form.GroupPanel->isVisible());
        QVERIFY(!o.form.B_Grupos->isChecked());
    }

    // Opened while the pages are being laid out, the tree grows with them.
    void groupPanelGrows()
    {
        Opened o(3000, true);
        TF_Preview &form = o.form;
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.ppViewer1->Generating());
        QTest::keyClick(form.NumEdit1, Qt::Key_F4);
        QTreeWidget *tree = form.GroupPanel->TV_Grupos;
        QVERIFY(tree->topLevelItemCount() < 120);
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 120, 60000);
        QTRY_VERIFY(!form.ppViewer1->Generating());
        QCOMPARE(tree->topLevelItem(119)->childCount(), 5);
        form.close();
    }

private:
    static QPoint onScreenCentre(const TPageViewer *v, const QRectF &mm)
    {
        const double px = 96.0 * v->Zoom() / 25.4;
        const int width = qRound(v->Document()->PageSize().width() * px);
        int x = TPageViewer::PageBorder - v->HorzScrollBar()->value();
        if (width + 2 * TPageViewer::PageBorder < v->viewport()->width()) x = (v->viewport()->width() - width) / 2;
        const int y = TPageViewer::PageBorder - v->VertScrollBar()->value();
        return QPoint(x + qRound(mm.center().x() * px), y + qRound(mm.center().y() * px));
    }
};

QTEST_MAIN(TestReportkitFind)
#include "tst_reportkit_find.moc"
