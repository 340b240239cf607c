// The preview's find bar, group panel and line marks on report VEN111 as a user meets them:
// the screen opened through the module's exports, "Visualiza" pressed, keys typed into the
// preview that opens.
#include "dialogs/NumEdit.h"
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Dialogs.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/FindBar.h"
#include "reportkit/GroupPanel.h"
#include "reportkit/PageViewer.h"
#include "reportkit/ReportFinder.h"
#include "reportkit/U_Preview.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ViewerPoint.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {
// A picture of what the test met, in the folder VELMORA_SHOTS names (none without it).
void shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) w->grab().save(folder + '/' + name);
}
const QString kNoLine = QString::fromUtf8("Nenhuma linha marcada: clique numa linha do relatório para detalhar.");

void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); }
}

class TestPreviewVen111 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        SetMessageBoxHook([](const MessageBoxRecord &) { return int(mrOk); });
        ModuleStartup();
    }
    void cleanupTestCase() { LibExit(); }
    void init();
    void cleanup();

    void findWhileTheLastPageIsLaidOut();
    void findStepsThroughEveryPage();
    void escClosesTheBarThenThePreview();
    void detalharNeedsAMarkedLine();
    void groupPanelGoesWhereTheAgentStarts();

private:
    // Presses "Visualiza" and runs `body` in the preview that opens; the preview is closed
    // afterwards if the body left it open. False when no preview came.
    bool inPreview(const std::function<void(TF_Preview *)> &body);
    // Each detail row takes at least this long to lay out, so that a slice of the layout holds
    // a few rows only and the last page is still to come while the test types.
    void paceRows();

    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TF_RComissoesFaturamentoLiquidacao> form;
    bool m_pacing = true;
};

void TestPreviewVen111::init()
{
    erp = std::make_unique<ErpFixture>("ANA");
    NordaErp::SetServerClockFixed(QDateTime(QDate(2026, 8, 15), QTime(10, 30)));
    erp->exec("SELECT norda__pkg_norda__set_empresa(1)");
    DBSync(0, erp->handle(), 0);
    Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    form.reset(F_RComissoesFaturamentoLiquidacao);
    QVERIFY(form && form->isVisible());
    TF_RComissoesFaturamentoLiquidacao::SetDate(form->edtDataFatIni, QDate(2026, 7, 1));
    TF_RComissoesFaturamentoLiquidacao::SetDate(form->edtDataFatFim, QDate(2026, 9, 30));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestPreviewVen111::cleanup()
{
    form.reset();
    NordaErp::SetServerClockFixed(QDateTime());
    erp.reset();
}

bool TestPreviewVen111::inPreview(const std::function<void(TF_Preview *)> &body)
{
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<TF_Preview *>(QApplication::activeModalWidget()));
        auto *preview = qobject_cast<TF_Preview *>(QApplication::activeModalWidget());
        preview->resize(1200, 760);
        // The screen behind may still be handing over the activation: the keys go to the preview.
        preview->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), preview);
        seen = true;
        body(preview);
        if (preview->isVisible()) preview->close();
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    return seen;
}

void TestPreviewVen111::paceRows()
{
    TReportBand *detail = form->Design().Band(QStringLiteral("ppDetailBand1"));
    auto handler = detail->BeforePrint;
    // Longer than a slice of the layout: one row per turn of the event loop until the test
    // has typed, then at full speed.
    detail->BeforePrint = [handler, this] {
        if (m_pacing) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (handler) handler();
    };
}

// "Total Geral:" prints on the last page only, which is laid out last: typed while the layout
// runs, the bar looks on, and turns to that page when it comes.
void TestPreviewVen111::findWhileTheLastPageIsLaidOut()
{
    paceRows();
    m_pacing = true;
    QVERIFY(inPreview([this](TF_Preview *p) {
        TPageViewer *viewer = p->ppViewer1;
        QVERIFY2(p->NumEdit1->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none"));
        QVERIFY(viewer->Generating());
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(p->FindBar->E_Localizar->hasFocus());
        QTest::keyClicks(p->FindBar->E_Localizar, "total geral");
        QVERIFY(viewer->Generating());
        const int laidOut = viewer->PageCount();
        key(Qt::Key_Return);
        QCOMPARE(p->FindBar->L_Resultado->text(), QString::fromUtf8("procurando…"));
        QCOMPARE(p->FindBar->Current(), -1);
        m_pacing = false;
        QTRY_VERIFY_WITH_TIMEOUT(p->FindBar->Current() >= 0, 120000);
        const TReportFinder::Match m = p->FindBar->Finder().Matches().at(size_t(p->FindBar->Current()));
        QVERIFY(m.page >= laidOut);
        QCOMPARE(viewer->AbsolutePageNo(), m.page + 1);
        QCOMPARE(viewer->HighlightPage(), m.page);
        QVERIFY(viewer->viewport()->rect().contains(onScreen(viewer, m.box.center())));
        QVERIFY(viewer->Document()->PageTexts(m.page).contains("Total Geral:"));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->Generating(), 120000);
        QCOMPARE(m.page, viewer->PageCount() - 1);
        QTRY_COMPARE(p->FindBar->L_Resultado->text(), QString("1 de 1"));
        shoot(p, "ven111_find_total_geral.png");
    }));
}

// Every page's heading says "Equipes:": typed in capitals, F3 visits each page in turn, and the
// count is the pages'.
void TestPreviewVen111::findStepsThroughEveryPage()
{
    QVERIFY(inPreview([](TF_Preview *p) {
        TPageViewer *viewer = p->ppViewer1;
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->Generating(), 120000);
        const int pages = viewer->PageCount();
        QVERIFY2(pages >= 2, "the report needs pages to step through");
        key(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(p->FindBar->E_Localizar, "EQUIPES:");
        key(Qt::Key_Return);
        QTRY_COMPARE(p->FindBar->L_Resultado->text(), QString("1 de %1").arg(pages));
        std::set<int> visited{viewer->AbsolutePageNo()};
        for (int i = 1; i < pages; ++i) {
            key(Qt::Key_F3);
            QCOMPARE(p->FindBar->L_Resultado->text(), QString("%1 de %2").arg(i + 1).arg(pages));
            QCOMPARE(viewer->HighlightPage() + 1, viewer->AbsolutePageNo());
            visited.insert(viewer->AbsolutePageNo());
        }
        QCOMPARE(int(visited.size()), pages);
        QCOMPARE(viewer->AbsolutePageNo(), pages);
        QCOMPARE(p->NumEdit1->Value(), double(pages));
    }));
}

void TestPreviewVen111::escClosesTheBarThenThePreview()
{
    QVERIFY(inPreview([](TF_Preview *p) {
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(p->FindBar->isVisible());
        QTest::keyClicks(p->FindBar->E_Localizar, "agente");
        key(Qt::Key_Escape);
        QVERIFY(!p->FindBar->isVisible());
        QVERIFY(p->isVisible());
        QVERIFY(p->NumEdit1->hasFocus());
        key(Qt::Key_Escape);
        QVERIFY(!p->isVisible());
    }));
    QVERIFY(!QApplication::activeModalWidget());
}

// Ctrl+D before any line is clicked says so; a click on a row marks it.
void TestPreviewVen111::detalharNeedsAMarkedLine()
{
    QVERIFY(inPreview([](TF_Preview *p) {
        TPageViewer *viewer = p->ppViewer1;
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->Generating(), 120000);
        QVERIFY(p->Detalhar1->isVisible());
        key(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(p->L_Status->text(), kNoLine);
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == p);
        // The first row of page 1 that stands for something.
        const TReportPage &page = viewer->Document()->Page(0);
        const TTaggedArea *row = nullptr;
        for (const TTaggedArea &t : page.tagged)
            if (t.tag.isValid() && (!row || t.rect.top() < row->rect.top())) row = &t;
        QVERIFY(row);
        const QPoint at = onScreen(viewer, row->rect.center());
        QVERIFY(viewer->viewport()->rect().contains(at));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(viewer->LineMarked());
        QCOMPARE(p->L_Status->text(), viewer->Status());
        shoot(p, "ven111_line_marked.png");
    }));
}

// The tree holds the teams and, under each, its agents, as the layout recorded where they
// start; a click on an agent shows the page on which that agent's first row prints, at its height.
void TestPreviewVen111::groupPanelGoesWhereTheAgentStarts()
{
    QVERIFY(inPreview([](TF_Preview *p) {
        TPageViewer *viewer = p->ppViewer1;
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->Generating(), 120000);
        const std::vector<TGroupStart> &starts = viewer->Document()->GroupStarts();
        QVERIFY2(!starts.empty(), "the layout records where each group starts");
        QVERIFY(!p->GroupPanel->isVisible());
        key(Qt::Key_F4);
        QVERIFY(p->GroupPanel->isVisible());
        QVERIFY(p->NumEdit1->hasFocus());
        QTreeWidget *tree = p->GroupPanel->TV_Grupos;
        QVERIFY(tree->topLevelItemCount() >= 2);     // the teams, and "Resumo"
        // An agent starting on a page other than the first, to see the page turn.
        QTreeWidgetItem *agent = nullptr;
        const TGroupStart *start = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !agent; ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount() && !agent; ++j) {
                QTreeWidgetItem *item = tree->topLevelItem(i)->child(j);
                for (const TGroupStart &s : starts)
                    if (s.level == 1 && s.title == item->text(0) && s.page > 0) agent = item, start = &s;
            }
        QVERIFY2(agent, "no agent starts past page 1");
        tree->scrollToItem(agent);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(agent).center());
        QCOMPARE(viewer->AbsolutePageNo(), start->page + 1);
        QCOMPARE(p->NumEdit1->Value(), double(start->page + 1));
        // The agent's name prints at that height of that page.
        bool named = false;
        for (const auto &r : viewer->Document()->PageTextRuns(start->page))
            named |= std::abs(r.y - start->y) < 1.0 && !r.text.isEmpty()
                     && TReportFinder::Fold(start->title).contains(TReportFinder::Fold(r.text));
        QVERIFY2(named, qPrintable(start->title));
        QVERIFY(viewer->viewport()->rect().contains(onScreen(viewer, QPointF(70, start->y + 1))));
        shoot(p, "ven111_group_panel.png");
    }));
}

QTEST_MAIN(TestPreviewVen111)
#include "tst_reportkit_preview_ven111.moc"
