#include "SampleReport.h"

#include "dialogs/NumEdit.h"
#include "platform/core/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/PageViewer.h"
#include "reportkit/U_Preview.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {
const QString kShots = QStringLiteral("/tmp/shots-report");

struct Opened {
    ScreenSample sample;
    TF_Preview form;
    explicit Opened(int rows = 150) : sample(rows)
    {
        form.resize(979, 692);
        form.AttachReport(&sample.report);
        form.show();
    }
    QScrollBar *v() const { return form.ppViewer1->VertScrollBar(); }
    int page() const { return form.ppViewer1->AbsolutePageNo(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(form.NumEdit1, Qt::Key(k), m); }
};
}

class TestReportkitPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QDir().mkpath(kShots);
        TNumEdit::SetBeepHook([] {});
    }

    void opensOnPageOneAtPageWidth()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        QVERIFY(o.form.Executed);
        QCOMPARE(o.page(), 1);
        QCOMPARE(o.form.NumEdit1->Value(), 1.0);
        QCOMPARE(o.form.ppViewer1->ZoomSetting(), TPageViewer::zsPageWidth);
        QCOMPARE(o.form.AdrockComboBox1->currentText(), QString::fromUtf8("Largura da Página"));
        const int pages = o.form.ppViewer1->PageCount();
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
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.form.AdrockComboBox1->setCurrentText(item);
        QCOMPARE(o.form.ppViewer1->Zoom(), zoom);
        QCOMPARE(o.form.ppViewer1->ZoomSetting(), TPageViewer::zsPercentage);
        QVERIFY(o.form.NumEdit1->hasFocus());
        if (item == "100%") QVERIFY(o.form.grab().save(kShots + "/preview_100.png"));
    }

    void wholePage()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.form.AdrockComboBox1->setCurrentIndex(1);
        QCOMPARE(o.form.ppViewer1->ZoomSetting(), TPageViewer::zsWholePage);
        QCOMPARE(o.v()->maximum(), 0);    // the whole page fits: nothing to scroll
    }

    void pageDownAtBottomGoesToNextPageTop()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        QVERIFY(o.v()->maximum() > 0);
        o.v()->setValue(o.v()->maximum());
        o.key(Qt::Key_PageDown);
        QCOMPARE(o.page(), 2);
        QCOMPARE(o.v()->value(), 0);
        QCOMPARE(o.form.NumEdit1->Value(), 2.0);
    }

    void pageDownInsidePageScrolls()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.key(Qt::Key_PageDown);
        QCOMPARE(o.page(), 1);
        QCOMPARE(o.v()->value(), std::min(o.v()->maximum(), 10 * o.v()->singleStep()));
        o.key(Qt::Key_Down);
        o.key(Qt::Key_Up);
        o.key(Qt::Key_Up);
        QCOMPARE(o.v()->value(), std::min(o.v()->maximum(), 9 * o.v()->singleStep()));
    }

    void pageUpAtTopGoesToPreviousBottom()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.form.ppViewer1->GotoPage(3);
        o.v()->setValue(0);
        o.key(Qt::Key_PageUp);
        QCOMPARE(o.page(), 2);
        QCOMPARE(o.v()->value(), o.v()->maximum());
    }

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
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.form.ppViewer1->GotoPage(2);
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
    void typedPage()
    {
        QFETCH(bool, byEnter);
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.form.NumEdit1->setText("3");
        if (byEnter) o.key(Qt::Key_Return);
        else o.form.AdrockComboBox1->setFocus();
        QCOMPARE(o.page(), 3);
    }

    void pageBeyondTheEnd()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        o.form.NumEdit1->setText("999");
        o.key(Qt::Key_Return);
        QCOMPARE(o.page(), o.form.ppViewer1->PageCount());
        QCOMPARE(o.form.NumEdit1->Value(), double(o.form.ppViewer1->PageCount()));
    }

    void navigationButtons()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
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
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        int asked = 0;
        TReport::SetPrintDialogHook([&](QPrinter &) { ++asked; return false; });
        QTest::keyClick(&o.form, Qt::Key_P, Qt::ControlModifier);
        o.form.B_Imprime->click();
        TReport::SetPrintDialogHook(nullptr);
        QCOMPARE(asked, 2);
    }

    // The menu's keys work whichever control has the focus (the page box has it at first).
    void menuKeysFromEveryControl_data()
    {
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
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        auto *start = o.form.findChild<QWidget *>(from);
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        o.form.NumEdit1->setText(QStringLiteral("2"));   // something the box could undo
        QTest::keyClick(start, Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(o.form.findChild<QWidget *>(to)->hasFocus());
        QCOMPARE(o.form.NumEdit1->text(), QStringLiteral("2"));
        QVERIFY(o.form.isVisible());
    }

    void escInTheOpenZoomListClosesOnlyTheList()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        QAbstractItemView *list = o.form.AdrockComboBox1->view();
        o.form.AdrockComboBox1->showPopup();
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(o.form.isVisible());
        QTest::keyClick(o.form.AdrockComboBox1, Qt::Key_Escape);
        QTRY_VERIFY(!o.form.isVisible());
    }

    void escCloses()
    {
        Opened o;
        QVERIFY(QTest::qWaitForWindowActive(&o.form));
        QTest::keyClick(o.form.NumEdit1, Qt::Key_Escape);
        QVERIFY(!o.form.isVisible());
    }

    void generationErrorReachesHandler()
    {
        ScreenSample s;
        s.report.Groups().front()->SetBreakField("NO_SUCH_FIELD");
        QString seen;
        Application()->SetOnException([&](QObject *, const Exception &e) { seen = e.Message(); });
        TF_Preview f;
        f.AttachReport(&s.report);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        Application()->ClearOnException();
        QVERIFY(seen.contains("NO_SUCH_FIELD"));
        QVERIFY(f.isVisible());
    }

    void screenDeviceOpensThePreview()
    {
        ScreenSample s(10);
        s.report.SetDeviceType("Screen");
        bool shown = false;
        QTimer *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (auto *w = qobject_cast<TF_Preview *>(QApplication::activeModalWidget())) {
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
        QTimer::singleShot(0, &f, [&] {
            sawPage = f.ppViewer1->AbsolutePageNo() == 1 && f.Executed;
            f.B_Sair->click();
        });
        f.Execute(&s.report);
        QVERIFY(sawPage);
        QVERIFY(f.windowState() & Qt::WindowMaximized);
    }
};

QTEST_MAIN(TestReportkitPreview)
#include "tst_reportkit_preview.moc"
