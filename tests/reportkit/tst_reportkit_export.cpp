/*
 * Drives the export dialog the way a user does, with clicks, typed text and shortcut keys, then
 * checks the files written, the messages shown and where the focus lands. Tests that hold a Boxes
 * get their message boxes answered by a hook. The replace question and the confirmation width are
 * checked on a real QMessageBox, which a polling timer has to answer because the click that raised
 * it does not return before the box closes. Exports go to a temporary folder that each test makes
 * for itself.
 */
#include "../report/TestFiles.h"
#include "../report/XlsxReader.h"
#include "SampleReport.h"

#include "platform/core/Dialogs.h"
#include "reportkit/C_Print_Form5.h"
#include "reportkit/U_RelatorioExportar.h"

#include <QApplication>
#include <QComboBox>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Records the messages raised while it lives and answers them. The destructor clears the hook
// without putting an earlier one back, so two of these must not overlap. Tests declare it before
// Dialog, so that it outlives the form.
struct Boxes {
    QList<MessageBoxRecord> seen;
    // No is the default: the spreadsheet just written is not opened for viewing and an existing
    // file is not replaced.
    int answer = mrNo;
    Boxes()
    {
        // The hook keeps the address of this object, so a Boxes must stay where it was built and
        // not be copied.
        SetMessageBoxHook([this](const MessageBoxRecord &r) {
            seen << r;
            // A box that offers Yes is taken as a question and gets `answer`; one without it gets
            // mrOk.
            return r.buttons & mbYes ? answer : int(mrOk);
        });
    }
    ~Boxes() { SetMessageBoxHook(nullptr); }
};

// The form holds a plain pointer to the sample's report. Members are destroyed in reverse order,
// so `sample` must stay declared before `form` for the report to outlive it.
struct Dialog {
    ScreenSample sample{8};
    TF_RelatorioExportar form;
    Dialog()
    {
        form.ppRelatorio = &sample.report;
        form.show();
    }
};

const QString kEmpty = QString::fromUtf8("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
}

class TestReportkitExport : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests. It sets the locale only; standard button captions need the
    // translator that replaceQuestionInPortuguese installs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void design()
    {
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        QCOMPARE(d.form.windowTitle(), QString("Exportar"));
        QCOMPARE(d.form.B_Localiza->text(), QString("&Salvar"));
        QCOMPARE(d.form.B_Localiza->toolTip(), QString("Salvar"));
        QVERIFY(!d.form.b_detalhe->isVisible());
        QVERIFY(!d.form.b_imprime->isVisible());
        QVERIFY(!d.form.b_grafico->isVisible());
        QCOMPARE(d.form.cxComboFormaExportar->currentText(), QString("Excel"));
        QCOMPARE(d.form.cxComboFormaExportar->count(), 2);
        QCOMPARE(d.form.caminho->text(), QString());
        QVERIFY(d.form.F_Print_Form5 && !d.form.F_Print_Form5->isVisible());
        QCOMPARE(d.form.SaveDialog1->defaultSuffix(), QString("xlsx"));
        // QPixmap::save does not create folders, so /tmp/shots-report must exist by now or this
        // check fails.
        QVERIFY(d.form.grab().save("/tmp/shots-report/export_dialog.png"));
    }

    void emptyPath()
    {
        Boxes boxes;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.B_Localiza->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0).text, kEmpty);
        QCOMPARE(int(boxes.seen.at(0).type), int(TMsgDlgType::Information));
        // After the message the focus is back on the path, ready for typing; altSSaves relies on
        // the same.
        QVERIFY(d.form.caminho->hasFocus());
    }

    void pdfGetsExtensionAppended_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The PDF suffix is added even to a name that already has one: "relatorio.xlsx" becomes
        // "relatorio.xlsx.pdf", not "relatorio.pdf".
        QTest::newRow("with an extension") << "relatorio.xlsx" << "relatorio.xlsx.pdf";
        QTest::newRow("without") << "relatorio" << "relatorio.pdf";
    }
    void pdfGetsExtensionAppended()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        Boxes boxes;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        // Index 1 is PDF, index 0 Excel. It has to be chosen after the form is shown, because
        // showing it goes back to Excel.
        d.form.cxComboFormaExportar->setCurrentIndex(1);
        d.form.caminho->setText(dir.filePath(typed));
        d.form.B_Localiza->click();
        QVERIFY(QFile::exists(dir.filePath(written)));
        QCOMPARE(boxes.seen.last().text, QString::fromUtf8("Relatório exportado com sucesso"));
        QVERIFY(d.form.isVisible());     // stays open
        // Again: the same file, asked before it is replaced.
        d.form.B_Localiza->click();
        // Boxes answers No, so this question stays the last message recorded.
        QCOMPARE(boxes.seen.last().text,
                 QString::fromUtf8("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
    }

    void excelPathUnchanged()
    {
        QTemporaryDir dir;
        Boxes boxes;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.caminho->setFocus();
        QTest::keyClicks(d.form.caminho, dir.filePath("planilha"));
        d.form.B_Localiza->click();
        // Excel takes the name as typed: no "xlsx" is added, although that is the save dialog's
        // default suffix.
        QVERIFY(QFile::exists(dir.filePath("planilha")));
        QCOMPARE(xlsxSheetNames(dir.filePath("planilha")).first(), QString::fromUtf8("Relatório"));
        QCOMPARE(boxes.seen.last().text, QString::fromUtf8("Exportação concluída! \r\nDeseja visualizar a planilha?"));
        QCOMPARE(boxes.seen.last().caption, QString::fromUtf8(".:: Processo Concluído ::."));
    }

    void saveDialogFillsPath()
    {
        QTemporaryDir dir;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.cxComboFormaExportar->setCurrentIndex(1);
        // Queued before the click below, which stays inside the file dialog until Enter closes it.
        // The locals captured by reference are still alive then for the same reason.
        QTimer::singleShot(50, &d.form, [&] {
            // As the user does it: type the name and press Enter.
            d.form.SaveDialog1->setDirectory(dir.path());
            // "fileNameEdit" is the object name inside Qt's own file dialog; a native one has no
            // such child.
            auto *name = d.form.SaveDialog1->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText("escolhido.xlsx");
            QTest::keyClick(name, Qt::Key_Return);
        });
        d.form.b_arquivo->click();
        // The chosen name arrives unchanged even with PDF selected; a suffix is added only on
        // saving.
        QCOMPARE(d.form.caminho->text(), dir.filePath("escolhido.xlsx"));
    }

    // Tab walks the dialog's own controls in order, the folder button included, then the tool
    // bar's, and comes round.
    void tabReachesEveryControl()
    {
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.cxComboFormaExportar->setFocus();
        QTRY_VERIFY(d.form.cxComboFormaExportar->hasFocus());
        QWidgetList visited;
        // On the first pass the list is empty and value(-1) gives a null pointer, which differs
        // from the combo box, so the loop starts. The limit of 8 ends a Tab chain that never comes
        // back to it.
        for (int i = 0; i < 8 && visited.value(visited.size() - 1) != d.form.cxComboFormaExportar; ++i) {
            QWidget *before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            QTRY_VERIFY(QApplication::focusWidget() != before);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited.value(0), d.form.caminho);
        QCOMPARE(visited.value(1), d.form.b_arquivo);
        QCOMPARE(visited.last(), d.form.cxComboFormaExportar);
        QVERIFY(visited.contains(d.form.B_Localiza));
    }

    // The question before a file is replaced, in Portuguese with the toolkit's buttons as the
    // host shows them (its own translation of the standard buttons installed).
    void replaceQuestionInPortuguese()
    {
        QTranslator toolkit;
        QVERIFY(toolkit.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&toolkit);
        QTemporaryDir dir;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.cxComboFormaExportar->setCurrentIndex(1);
        d.form.caminho->setText(dir.filePath(QStringLiteral("relatorio")));
        // The file must exist before the click for the question to come up. Its content, "old", is
        // what the last check expects to find after No.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("relatorio.pdf"))));
        QStringList buttons;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            // Stopped first, so that a later tick cannot handle the same box again.
            poll.stop();
            for (QAbstractButton *b : box->buttons()) buttons << b->text();
            box->grab().save(QStringLiteral("/tmp/shots-report/export_replace_question_pt.png"));
            d.form.grab().save(QStringLiteral("/tmp/shots-report/export_dialog_pt.png"));
            // Closes the box, which lets the click on B_Localiza return.
            box->button(QMessageBox::No)->click();
        });
        poll.start(5);
        d.form.B_Localiza->click();
        QCoreApplication::removeTranslator(&toolkit);
        QVERIFY2(buttons.contains(QStringLiteral("&Sim")) && buttons.contains(QString::fromUtf8("&Não")),
                 qPrintable(buttons.join(QLatin1Char(' '))));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("relatorio.pdf"))), QByteArray("old"));
    }

    // Opened the way a report screen opens it, the dialog has the keyboard on its first choice,
    // the format: the arrow keys choose it, Tab goes on to the path.
    void opensWithTheFocusOnTheFormat()
    {
        TF_Print_Form5 screen;
        ScreenSample sample(5);
        QString focused, afterTab;   // object names: the dialog is gone when they are compared
        // Stays -1 if no key could be sent, which tells that case from a Down key that left the
        // format at 0.
        int chosen = -1;
        QPointer<TF_RelatorioExportar> dlg;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            dlg = qobject_cast<TF_RelatorioExportar *>(QApplication::activeModalWidget());
            if (!dlg) return;
            poll.stop();
            // This wait runs the event loop, so the timer must already be stopped or the lambda
            // would be entered again.
            if (QTest::qWaitForWindowActive(dlg)) {
                QWidget *w = QApplication::focusWidget();
                focused = w ? w->objectName() : QString();
                dlg->grab().save(QStringLiteral("/tmp/shots-report/export_dialog_opened.png"));
                if (w) {
                    QTest::keyClick(w, Qt::Key_Down);
                    chosen = dlg->cxComboFormaExportar->currentIndex();
                    QTest::keyClick(w, Qt::Key_Tab);
                    afterTab = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                }
            }
            // Outside the condition on purpose: even if the window never became active, the dialog
            // must close for exportar_relatorio to return.
            dlg->close();
        });
        poll.start(5);
        screen.exportar_relatorio(nullptr, &sample.report, 0);
        // The timer stops only once the dialog has been found, so an active one means it never
        // appeared.
        QVERIFY(!poll.isActive());
        QCOMPARE(focused, QString("cxComboFormaExportar"));
        QCOMPARE(chosen, 1);
        QCOMPARE(afterTab, QString("caminho"));
    }

    // "&Sair" and "&Salvar" both underline S. Alt+S saves, every time it is pressed, wherever the
    // focus is; the dialog stays open, and both captions keep their letter.
    void altSSaves()
    {
        QTemporaryDir dir;
        Boxes boxes;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        QCOMPARE(d.form.B_Sair->text(), QString("&Sair"));
        QCOMPARE(d.form.B_Localiza->text(), QString("&Salvar"));
        d.form.caminho->setFocus();
        QTRY_VERIFY(d.form.caminho->hasFocus());
        QTest::keyClick(d.form.caminho, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0).text, kEmpty);    // "Salvar" ran: no path yet
        QTRY_VERIFY(d.form.caminho->hasFocus());
        QTest::keyClicks(d.form.caminho, dir.filePath("planilha"));
        // A second press matters because Qt, when two widgets share a shortcut, moves from one to
        // the other instead of clicking.
        QTest::keyClick(d.form.caminho, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen.at(1).caption, QString::fromUtf8(".:: Processo Concluído ::."));
        QVERIFY(QFile::exists(dir.filePath("planilha")));
        QVERIFY(d.form.isVisible());
    }

    // The confirmation after an export is wide enough for its whole title beside the frame's
    // icon and buttons, however short its text.
    void confirmationShowsItsWholeTitle()
    {
        QTemporaryDir dir;
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.caminho->setText(dir.filePath("planilha"));
        QString title;
        int width = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The width is read only once the box is visible, when its layout has been applied.
            if (!box || !box->isVisible()) return;
            poll.stop();
            title = box->windowTitle();
            width = box->width();
            // Pictures are taken only when VELMORA_SHOTS names a folder; the width check does not
            // depend on them.
            if (const QString folder = qEnvironmentVariable("VELMORA_SHOTS"); !folder.isEmpty()) {
                QVERIFY(QTest::qWaitForWindowExposed(box));
                QDir().mkpath(folder);
                // The frame is the window manager's: the screen around the box, where there is one.
                const QRect frame = box->frameGeometry().adjusted(-8, -8, 8, 8);
                // Window 0 is the whole screen, hence the frame's position. Where the platform
                // gives no screen picture the result is null and the box is grabbed without its
                // frame.
                QPixmap shot = box->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
                (shot.isNull() ? box->grab() : shot).save(folder + QStringLiteral("/export_confirmation.png"));
            }
            box->button(QMessageBox::No)->click();
        });
        poll.start(5);
        d.form.B_Localiza->click();
        QCOMPARE(title, QString::fromUtf8(".:: Processo Concluído ::."));
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        // The 120 pixels are the room kept for the frame's icon and buttons: a title 200 pixels
        // wide in bold needs a box of at least 320.
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 120, qPrintable(QString::number(width)));
    }

    void escCloses()
    {
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        QTest::keyClick(&d.form, Qt::Key_Escape);
        // The form is a member of `d`, so it can still be asked after Esc has closed it.
        QVERIFY(!d.form.isVisible());
    }

    void showSelectsExcel()
    {
        Dialog d;
        QVERIFY(QTest::qWaitForWindowActive(&d.form));
        d.form.cxComboFormaExportar->setCurrentIndex(1);
        d.form.hide();
        d.form.show();
        // The format is not remembered between two showings: PDF was chosen before hide(), yet
        // show() puts index 0 back.
        QCOMPARE(d.form.cxComboFormaExportar->currentIndex(), 0);
    }
};

QTEST_MAIN(TestReportkitExport)
#include "tst_reportkit_export.moc"
