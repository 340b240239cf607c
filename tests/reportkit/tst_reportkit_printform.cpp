/*
 * Drives TF_Print_Form5 as a user would: through its buttons, its spreadsheet and PDF exports and
 * the modal windows it opens. Message boxes and the programs that open a spreadsheet are replaced
 * by hooks, which Boxes and Openers install on construction and remove on destruction, so a test
 * creates them before the export it watches. Rows from an in-memory pipeline go into files in a
 * temporary folder, which are then read back cell by cell or through an outside tool. Calls that
 * block on a modal window are answered by whenModal, which must be armed first. The active
 * language is shared by the whole program, so tests that change it put language 1 back at their
 * end.
 */
#include "../report/TestFiles.h"
#include "../report/XlsxReader.h"
#include "SampleReport.h"

#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/i18n/LangDispatcher.h"
#include "reportkit/C_Print_Form5.h"
#include "reportkit/U_Preview.h"
#include "reportkit/U_RelatorioExportar.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QtTest>

namespace {
// Stands in for the person at the message boxes and keeps a record of each one in the order shown.
// The hook holds this object's address, so an instance must stay where it was built, neither
// copied nor moved, while the hook is installed.
struct Boxes {
    QList<MessageBoxRecord> seen;
    int answer = mrYes;
    Boxes()
    {
        SetMessageBoxHook([this](const MessageBoxRecord &r) {
            seen << r;
            // Only a box offering Yes gets the chosen answer; others get mrOk. With answer set to
            // mrNo, a yes/no question returns mrNo while a plain notice still returns mrOk.
            return r.buttons & mbYes ? answer : int(mrOk);
        });
    }
    ~Boxes() { SetMessageBoxHook(nullptr); }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &r : seen) t << r.text;
        return t;
    }
};

// Takes the place of the two ways to open a spreadsheet: the desktop's handler for the file, and a
// program started with arguments. Nothing is launched; each attempt is recorded and the matching
// flag is returned as its result, so a test can make either way fail.
struct Openers {
    QStringList desktop, programs;
    bool desktopWorks = true, programWorks = true;
    Openers()
    {
        TF_Print_Form5::SetSpreadsheetOpeners(
            [this](const QString &f) { desktop << f; return desktopWorks; },
            [this](const QString &p, const QStringList &a) { programs << p + ' ' + a.join(' '); return programWorks; });
    }
    ~Openers() { TF_Print_Form5::SetSpreadsheetOpeners(nullptr, nullptr); }
};

// One column for each kind of value the exports must tell apart. Row i counts from 0, so the
// second row is "Linha 2", 11, 1235.5 and 16 March 2024, always with the same MOMENTO. Zero rows
// leaves the fields with no data. The day is 15 + i, so past 17 rows the date would no longer be
// valid.
TMemoryPipeline typedRows(int rows = 2)
{
    TMemoryPipeline p({{"NOME", TPipelineFieldType::String},
                       {"QTDE", TPipelineFieldType::Integer},
                       {"VALOR", TPipelineFieldType::Float},
                       {"DATA", TPipelineFieldType::Date},
                       {"MOMENTO", TPipelineFieldType::DateTime}});
    for (int i = 0; i < rows; ++i)
        p.AddRow({QString("Linha %1").arg(i + 1), i + 10, 1234.5 + i, QDate(2024, 3, 15 + i),
                  QDateTime(QDate(2024, 3, 15), QTime(12, 30, 0))});
    return p;
}

const QString kQuestion = QString::fromUtf8("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString kErroPlanilha = QString::fromUtf8(
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString kSobrescrever = QString::fromUtf8("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExportado = QString::fromUtf8("Relatório exportado com sucesso");

// Runs `fn` on the modal window of type T once it is up (forms pump messages while they are
// being created, so a plain zero timer could fire too early).
template <typename T>
void whenModal(QObject *context, std::function<void(T *)> fn)
{
    // The context owns the timer, so if no such window appears the timer goes away with it.
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, fn] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before fn runs, because fn may pump messages and a further tick would run it
            // a second time. The deletion is deferred, which keeps the timer and the captured fn
            // alive until this call has returned.
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start();
}
}

class TestReportkitPrintForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QDir().mkpath("/tmp/shots-report");
    }

    // The filter form opens in the middle of the screen, wherever its owner is. A window
    // manager adds its frame after the placing, so the centre may move by the frame's size.
    void opensCentred()
    {
        TF_Print_Form5 f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QPoint screen = f.screen()->availableGeometry().center();
        // The distance is the horizontal offset plus the vertical one: 12 pixels across and 25
        // down make 37 and pass. The check is retried because the window can still be moved after
        // it is first exposed.
        QTRY_VERIFY2((f.geometry().center() - screen).manhattanLength() <= 40,
                     qPrintable(QStringLiteral("form at %1,%2, screen centre %3,%4")
                                    .arg(f.geometry().center().x()).arg(f.geometry().center().y()).arg(screen.x()).arg(screen.y())));
    }

    // ------------------------------------------------------------ guard

    void secondPressIgnoredWhileRunning()
    {
        TF_Print_Form5 f;
        int runs = 0;
        f.B_VisualizaOnClick = [&](QObject *) {
            ++runs;
            QVERIFY(f.BotaoClicado);
            // click() calls the handler directly, so without the BotaoClicado guard this would
            // enter the handler again from within itself and runs would pass 1.
            f.B_Visualiza->click();      // delivered while the run pumps messages
            f.B_Imprime->click();
        };
        f.B_Visualiza->click();
        QCOMPARE(runs, 1);
        QVERIFY(!f.BotaoClicado);
        // A press after the run has ended must work again, which shows that the guard was released
        // and not merely that it blocked.
        f.B_Visualiza->click();
        QCOMPARE(runs, 2);
    }

    // The three ways a handler can end: by returning, by Abort and by an exception. BotaoClicado
    // has to be cleared in each of them, since a flag left set would make the form ignore the
    // presses that follow.
    void flagReleased_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("normal") << "normal";
        QTest::newRow("silent abort") << "abort";
        QTest::newRow("exception") << "error";
    }
    void flagReleased()
    {
        QFETCH(QString, outcome);
        QString handled;
        Application()->SetOnException([&](QObject *, const Exception &e) { handled = e.Message(); });
        TF_Print_Form5 f;
        int runs = 0;
        f.B_VisualizaOnClick = [&](QObject *) {
            ++runs;
            // Abort ends the run without a message reaching the application's handler, so handled
            // stays empty; the ordinary exception arrives there with its text "falhou". Neither
            // escapes from click().
            if (outcome == "abort") Abort();
            if (outcome == "error") throw Exception("falhou");
        };
        f.B_Visualiza->click();
        QVERIFY(!f.BotaoClicado);
        QCOMPARE(handled, outcome == "error" ? QString("falhou") : QString());
        // The second press ends the same way as the first. Had the flag stayed set, runs would
        // still be 1.
        f.B_Visualiza->click();
        QCOMPARE(runs, 2);
        Application()->ClearOnException();
    }

    // The handler receives the pressed button as its argument, which is what lets one function
    // serve both buttons. The order of the presses is the reverse of the assignments, so the last
    // one assigned cannot pass for the right one by chance.
    void handlersGetTheirButton()
    {
        TF_Print_Form5 f;
        QObject *seen = nullptr;
        const auto h = [&](QObject *s) { seen = s; };
        f.B_VisualizaOnClick = h;
        f.B_ImprimeOnClick = h;      // one handler for both, told apart by the sender
        f.B_Imprime->click();
        QCOMPARE(seen, f.B_Imprime);
        f.B_Visualiza->click();
        QCOMPARE(seen, f.B_Visualiza);
        QCOMPARE(f.EventoImprimeFilho ? 1 : 0, 1);
    }

    void printWithoutOwnHandler()
    {
        TF_Print_Form5 f;
        f.B_Imprime->click();        // the base's empty handler, through the guard
        QVERIFY(!f.BotaoClicado);
    }

    // Calling click() from code does not move the focus, so the form itself has to take it from
    // the edit before running the handler. That fires editingFinished, where a field may validate
    // or correct its text; a handler run earlier would read the raw input.
    void focusedControlLeftFirst()
    {
        TF_Print_Form5 f;
        auto *edit = new QLineEdit(f.ClientArea());
        edit->setGeometry(10, 10, 100, 22);
        bool exited = false, exitedBeforeRun = false;
        // The exit changes the text, so the handler can tell the corrected value from the "99"
        // that was typed.
        connect(edit, &QLineEdit::editingFinished, &f, [&] { exited = true; edit->setText("corrigido"); });
        QString textSeen;
        f.B_VisualizaOnClick = [&](QObject *) {
            exitedBeforeRun = exited;
            textSeen = edit->text();
        };
        f.show();
        // A widget gets the keyboard focus only in an active window, so being exposed would not be
        // enough here.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        edit->setFocus();
        QTest::keyClicks(edit, "99");
        f.B_Visualiza->click();
        QVERIFY(exitedBeforeRun);
        QCOMPARE(textSeen, QString("corrigido"));
        QVERIFY(!edit->hasFocus());
    }

    // Return moves on to the next control from a single-line edit, but in a multi-line one it must
    // stay an ordinary line break, or the user could not type a second line.
    void enterNavigation()
    {
        TF_Print_Form5 f;
        auto *lay = new QVBoxLayout(f.ClientArea());
        auto *e1 = new QLineEdit;
        auto *memo = new QPlainTextEdit;
        auto *e2 = new QLineEdit;
        lay->addWidget(e1);
        lay->addWidget(memo);
        lay->addWidget(e2);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        e1->setFocus();
        QTest::keyClick(e1, Qt::Key_Return);
        QVERIFY(memo->hasFocus());
        // The key was used up by the move and left nothing in the edit.
        QCOMPARE(e1->text(), QString());
        QTest::keyClicks(memo, "10");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "20");
        QCOMPARE(memo->toPlainText(), QString("10\n20"));
        QVERIFY(memo->hasFocus());
        QVERIFY(f.grab().save("/tmp/shots-report/print_form5.png"));
    }

    void translations()
    {
        TF_Print_Form5 f;
        // Qt posts the language change to the windows.
        LangDispatcher()->SetActiveLanguage(2);
        // The change waits in the event queue until it is delivered; without this the form would
        // still show the old captions. Each later switch needs the same.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.B_Visualiza->text(), QString("&Ver"));
        QCOMPARE(f.B_Sair->toolTip(), QString("Cierre la ventana"));
        QCOMPARE(f.windowTitle(), QString("Reporte"));
        QCOMPARE(MessageDlgTitle(TMsgDlgType::Warning), QString("Advertencia"));
        // QPlatformTheme is the context Qt uses for its own standard buttons, so this covers
        // dialogs whose texts do not come from the form.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
        LangDispatcher()->SetActiveLanguage(3);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.B_Imprime->text(), QString("&Print"));
        QCOMPARE(f.B_Sair->text(), QString("E&xit"));
        QCOMPARE(f.B_Visualiza->toolTip(), QString("View the report on video"));
        QCOMPARE(MessageDlgTitle(TMsgDlgType::Information), QString("Information"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
        // Back to Portuguese, checked like the others, because the tests that follow expect its
        // captions.
        LangDispatcher()->SetActiveLanguage(1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.B_Visualiza->text(), QString("&Visualiza"));
        QCOMPARE(f.windowTitle(), QString("Relatorio"));
        QCOMPARE(MessageDlgTitle(TMsgDlgType::Information), QString::fromUtf8("Informação"));
        // isVisibleTo tells whether a button would show if the form did. The form is never shown
        // here, so isVisible would be false for the other buttons as well and prove nothing.
        QVERIFY(!f.B_Exportar->isVisibleTo(&f));
        QVERIFY(!f.B_Envia->isVisibleTo(&f));
    }

    // The captions stand apart in every language: a gap between the buttons, and each caption
    // inside its own button with room to spare.
    void toolbarButtonsSpaced_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Português") << 1;
        QTest::newRow("Español") << 2;
        QTest::newRow("English") << 3;
    }
    void toolbarButtonsSpaced()
    {
        QFETCH(int, language);
        TF_Print_Form5 f;
        LangDispatcher()->SetActiveLanguage(language);
        QCoreApplication::sendPostedEvents();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QList<QToolButton *> shown;
        for (QToolButton *b : {f.B_Visualiza, f.B_Imprime, f.B_Exportar, f.B_Envia, f.B_Sair})
            if (b->isVisible()) shown << b;
        // B_Exportar and B_Envia are hidden by default, which leaves B_Visualiza, B_Imprime and
        // B_Sair to measure, in their order from left to right.
        QCOMPARE(shown.size(), 3);
        // Where each caption's ink begins and ends (centred in its button).
        auto caption = [](QToolButton *b) {
            // The "&" only marks the shortcut letter and is not drawn, so it must not count in the
            // width. A 50 pixel caption in an 80 pixel button at x = 0 runs from 15 to 65; if the
            // next caption begins at 99, the gap is 34 and passes the minimum of 10.
            const int w = QFontMetrics(b->font()).horizontalAdvance(QString(b->text()).remove('&'));
            return std::make_pair(b->x() + (b->width() - w) / 2, b->x() + (b->width() + w) / 2);
        };
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY2(caption(shown.at(i)).first - caption(shown.at(i - 1)).second >= 10,
                     qPrintable(shown.at(i - 1)->text() + " | " + shown.at(i)->text()));
        if (language == 1) QVERIFY(f.ToolBar1->grab().save("/tmp/shots-report/print_form5_toolbar.png"));
        // The language outlives this form and this data row, so it is set back for the tests that
        // follow.
        LangDispatcher()->SetActiveLanguage(1);
        QCoreApplication::sendPostedEvents();
    }

    // ------------------------------------------------------------ spreadsheet export

    void excel2Workbook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("export.xlsx");
        Boxes boxes;
        Openers openers;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        f.exportar_excel2(rows, path);
        QCOMPARE(boxes.texts(), QStringList{kQuestion});
        QCOMPARE(int(boxes.seen.at(0).type), int(TMsgDlgType::Confirmation));
        // The default answer is Yes, so the file goes to the desktop's handler, by its absolute
        // path.
        QCOMPARE(openers.desktop, QStringList{QFileInfo(path).absoluteFilePath()});
        QCOMPARE(xlsxSheetNames(path), QStringList({QString::fromUtf8("Relatório"), "Sheet2"}));
        const QStringList header{"NOME", "QTDE", "VALOR", "DATA", "MOMENTO"};
        for (int c = 0; c < header.size(); ++c) {
            // Sheets count from 1 and the letter comes from the column index: c = 2 gives "C1".
            // This works for the first 26 columns only.
            const XlsxCell cell = xlsxCell(path, 1, QString(QChar('A' + c)) + "1");
            QCOMPARE(cell.kind, QString("s"));
            QCOMPARE(cell.value, header.at(c));
        }
        QCOMPARE(xlsxCell(path, 1, "A2").kind, QString("s"));
        QCOMPARE(xlsxCell(path, 1, "A2").value, QString("Linha 1"));
        QCOMPARE(xlsxCell(path, 1, "B2").kind, QString("n"));
        QCOMPARE(xlsxCell(path, 1, "B2").value, QString("10"));
        // Titles fill row 1, so the second record is in row 3: 1234.5 + 1 = 1235.5.
        QCOMPARE(xlsxCell(path, 1, "C3").value.toDouble(), 1235.5);
        QCOMPARE(xlsxCell(path, 1, "D2").kind, QString("d"));
        // A date is stored as a count of days, with 1 January 2024 as 45292; 74 days later, 15
        // March is 45366.
        QCOMPARE(xlsxCell(path, 1, "D2").value.toDouble(), 45366.0);
        QCOMPARE(xlsxCell(path, 1, "E2").kind, QString("d"));
        QVERIFY(rows.Eof());      // left after the last row
    }

    void excel2EmptyAndRepeated()
    {
        QTemporaryDir dir;
        Boxes boxes;
        // Answering No to viewing the sheet must keep the file from being handed to an opener.
        boxes.answer = mrNo;
        Openers openers;
        TF_Print_Form5 f;
        TMemoryPipeline empty = typedRows(0);
        f.exportar_excel2(empty, dir.filePath("a.xlsx"));
        QCOMPARE(xlsxSheetNames(dir.filePath("a.xlsx")), QStringList({QString::fromUtf8("Relatório"), "Sheet2"}));
        QCOMPARE(xlsxCell(dir.filePath("a.xlsx"), 1, "A1").value, QString("NOME"));
        // An empty kind means the cell is absent: with no rows the titles are still written, and
        // nothing below them.
        QCOMPARE(xlsxCell(dir.filePath("a.xlsx"), 1, "A2").kind, QString());
        QVERIFY(openers.desktop.isEmpty());
        // The same form again: the first sheet is rewritten and one more sheet appended.
        TMemoryPipeline rows = typedRows(1);
        f.exportar_excel2(rows, dir.filePath("b.xlsx"));
        QCOMPARE(xlsxSheetNames(dir.filePath("b.xlsx")),
                 QStringList({QString::fromUtf8("Relatório"), "Sheet2", "Sheet3"}));
        QCOMPARE(xlsxCell(dir.filePath("b.xlsx"), 1, "A2").value, QString("Linha 1"));
    }

    void excel2Failure()
    {
        QTemporaryDir dir;
        Boxes boxes;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        // The folder does not exist, so the save fails. exportar_excel2 does not throw for this:
        // it shows a box and keeps the cause in ErroExportacao.
        f.exportar_excel2(rows, dir.filePath("missing/folder/x.xlsx"));
        QCOMPARE(boxes.texts(), QStringList{kErroPlanilha});
        QCOMPARE(int(boxes.seen.at(0).type), int(TMsgDlgType::Information));
        // The box blames the office suite; the cause is kept for a caller without a person.
        QVERIFY2(f.ErroExportacao.contains(dir.filePath("missing/folder/x.xlsx")), qPrintable(f.ErroExportacao));
        TMemoryPipeline again = typedRows();
        // A later export that succeeds must clear the kept cause, or a caller would take the old
        // failure for a new one.
        f.exportar_excel2(again, dir.filePath("x.xlsx"));
        QCOMPARE(f.ErroExportacao, QString());
    }

    // Unlike exportar_excel and exportar_pdf, this export overwrites an existing file without a
    // question. The No set here therefore answers only the offer to view the result, and the two
    // sheets show that the old contents are gone.
    void excel2ReplacesWithoutAsking()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.xlsx");
        QVERIFY(writeFile(path));
        Boxes boxes;
        boxes.answer = mrNo;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        f.exportar_excel2(rows, path);
        QCOMPARE(boxes.texts(), QStringList{kQuestion});
        QCOMPARE(xlsxSheetNames(path).size(), 2);
    }

    // The desktop's handler is tried first, the office suite only if that fails, and the warning
    // comes only when both have failed. The "programs" column is the number of attempts to start
    // the suite: 0 when the desktop took the file, otherwise 1 whether or not the start worked.
    void openingFallsBack_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("office");
        QTest::addColumn<int>("programs");
        QTest::addColumn<bool>("warned");
        QTest::newRow("desktop handler") << true << true << 0 << false;
        QTest::newRow("office suite") << false << true << 1 << false;
        QTest::newRow("neither") << false << false << 1 << true;
    }
    void openingFallsBack()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, office);
        QFETCH(int, programs);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        // The name begins with a dash, which a program could read as an option. Passed as an
        // absolute path, it begins with the folder instead.
        const QString path = dir.filePath("-abre.xlsx");
        Boxes boxes;
        Openers openers;
        openers.desktopWorks = desktop;
        openers.programWorks = office;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        f.exportar_excel2(rows, path);
        QCOMPARE(openers.programs.size(), programs);
        if (programs) QCOMPARE(openers.programs.at(0), "soffice --calc " + QFileInfo(path).absoluteFilePath());
        const QString warning = QString::fromUtf8("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                                  "Verifique se algum destes softwares estão instalado!");
        QCOMPARE(boxes.texts().contains(warning), warned);
        if (warned) QCOMPARE(boxes.seen.last().caption, QString::fromUtf8(".:: Advertência ::."));
        // Failing to open the spreadsheet does not undo the export; the file stays.
        QVERIFY(QFile::exists(path));
    }

    // ------------------------------------------------------------ automation export

    void excelByText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("auto.xlsx");
        Boxes boxes;
        TF_Print_Form5 f;
        // Here text is stored as if typed into a cell: what reads as a number or a date becomes
        // one, whatever the field's declared type. "00123" turns into 123 and "15/03/2024" into a
        // date, while "31/02/2024", a day that does not exist, stays text.
        TMemoryPipeline rows({{"CODIGO", TPipelineFieldType::String},
                              {"QUANDO", TPipelineFieldType::String},
                              {"DESCRICAO_LONGA_DO_ITEM", TPipelineFieldType::String},
                              {"VALOR", TPipelineFieldType::Float}});
        rows.AddRow({"00123", "15/03/2024", "texto", 2.5});
        rows.AddRow({"abc", "31/02/2024", QVariant(), -1.0});
        f.exportar_excel(rows, path, 0);
        QCOMPARE(boxes.texts(), QStringList{kExportado});
        QCOMPARE(xlsxSheetNames(path).size(), 1);
        QCOMPARE(xlsxCell(path, 1, "A1").value, QString("CODIGO"));
        QCOMPARE(xlsxCell(path, 1, "A2").kind, QString("n"));        // leading zeros lost
        QCOMPARE(xlsxCell(path, 1, "A2").value, QString("123"));
        QCOMPARE(xlsxCell(path, 1, "B2").kind, QString("d"));        // text that reads as a date
        QCOMPARE(xlsxCell(path, 1, "B3").kind, QString("s"));        // not a real date
        QCOMPARE(xlsxCell(path, 1, "C2").kind, QString("s"));
        QCOMPARE(xlsxCell(path, 1, "C3").kind, QString());           // null: nothing written
        QCOMPARE(xlsxCell(path, 1, "D3").value.toDouble(), -1.0);
        // Widths: title length + 3 where the title is longer than the default.
        const QString sheet = xlsxPart(path, "xl/worksheets/sheet1.xml");
        // The title has 23 characters, so the width is 23 + 3 = 26, with a fraction added in the
        // stored value.
        QVERIFY2(sheet.contains("min=\"3\" max=\"3\" width=\"26.7109375\""), qPrintable(sheet));
    }

    // The last argument limits how many columns are written, counted from the first, and 0 stands
    // for all of them. With 1, the title cell B1 must be absent.
    void excelColumnCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasB");
        QTest::newRow("0: all") << 0 << true;
        QTest::newRow("1: first only") << 1 << false;
    }
    void excelColumnCount()
    {
        QFETCH(int, count);
        QFETCH(bool, hasB);
        QTemporaryDir dir;
        Boxes boxes;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        f.exportar_excel(rows, dir.filePath("c.xlsx"), count);
        QCOMPARE(xlsxCell(dir.filePath("c.xlsx"), 1, "B1").kind.isEmpty(), !hasB);
    }

    void excelTooManyColumns()
    {
        QTemporaryDir dir;
        Boxes boxes;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        // Nine columns are asked of a source with five. The export throws and leaves no file
        // behind, not even a partial one.
        QVERIFY_THROWS_EXCEPTION(Exception, f.exportar_excel(rows, dir.filePath("c.xlsx"), 9));
        QVERIFY(!QFile::exists(dir.filePath("c.xlsx")));
    }

    // Both exports must ask before touching an existing file, so each kind is run with each
    // answer.
    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("answer");
        QTest::newRow("spreadsheet, no") << "xlsx" << int(mrNo);
        QTest::newRow("spreadsheet, yes") << "xlsx" << int(mrYes);
        QTest::newRow("pdf, no") << "pdf" << int(mrNo);
        QTest::newRow("pdf, yes") << "pdf" << int(mrYes);
    }
    void overwriteQuestion()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        QTemporaryDir dir;
        const QString path = dir.filePath("existing." + kind);
        QVERIFY(writeFile(path));
        Boxes boxes;
        boxes.answer = answer;
        TF_Print_Form5 f;
        TMemoryPipeline rows = typedRows();
        ScreenSample sample(10);
        if (kind == "xlsx") f.exportar_excel(rows, path, 0);
        else f.exportar_pdf(&sample.report, path);
        // The question has to be the first box, ahead of any writing.
        QCOMPARE(boxes.seen.at(0).text, kSobrescrever);
        QCOMPARE(int(boxes.seen.at(0).type), int(TMsgDlgType::Warning));
        if (answer == mrNo) {
            // "old" is what writeFile puts in the file. After a No it must be intact, and the
            // question must be the only box: no report of success.
            QCOMPARE(readFile(path), QByteArray("old"));
            QCOMPARE(boxes.seen.size(), 1);
        } else {
            // The old contents were 3 bytes long, so more than 100 means the file was really
            // replaced.
            QVERIFY(readFile(path).size() > 100);
            QCOMPARE(boxes.seen.last().text, kExportado);
        }
    }

    void pdfExport()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.pdf");
        Boxes boxes;
        TF_Print_Form5 f;
        ScreenSample sample(60);
        f.exportar_pdf(&sample.report, path);
        QCOMPARE(boxes.texts(), QStringList{kExportado});
        // The export sets the device and the file name on the report it is given, and they stay
        // set afterwards. Code that goes on to print the same report has to choose its device
        // again.
        QCOMPARE(sample.report.DeviceType(), QString("PDFFile"));
        QCOMPARE(sample.report.TextFileName(), path);
        QProcess p;
        p.start("pdftotext", {path, "-"});
        p.waitForFinished();
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QString::fromUtf8("Relatório de Amostra")));
    }

    // A PDF that cannot be written raises an exception to the caller, where exportar_excel2 would
    // show a box instead, and success must not be announced.
    void pdfUnwritableReachesHandler()
    {
        Boxes boxes;
        TF_Print_Form5 f;
        ScreenSample sample(5);
        QVERIFY_THROWS_EXCEPTION(Exception, f.exportar_pdf(&sample.report, "/nonexistent-dir/r.pdf"));
        QVERIFY(!boxes.texts().contains(kExportado));
    }

    // ------------------------------------------------------------ preview and export dialog

    void previewIsModalAndReleased()
    {
        TF_Print_Form5 f;
        ScreenSample sample(20);
        QPointer<TF_Preview> seen;
        bool opened = false;
        // Armed before Preview, which does not return until the window closes. Executed is read
        // inside, while the window still exists.
        whenModal<TF_Preview>(&f, [&](TF_Preview *w) {
            seen = w;
            opened = w->Executed;
            w->close();
        });
        f.Preview(f.B_Visualiza, &sample.report);
        QVERIFY(opened);
        QVERIFY(seen.isNull());      // released after the window closed
    }

    void exportDialogGetsTheValues()
    {
        TF_Print_Form5 f;
        ScreenSample sample(5);
        TReport *reportSeen = nullptr;
        int columnsSeen = -1;
        QPointer<TF_RelatorioExportar> dlg;
        // The values are copied out while the dialog is open, because it is destroyed by the time
        // exportar_relatorio returns; the QPointer turning null confirms that.
        whenModal<TF_RelatorioExportar>(&f, [&](TF_RelatorioExportar *w) {
            dlg = w;
            reportSeen = dlg->ppRelatorio;
            columnsSeen = dlg->NumeroTotalColunas;
            dlg->close();
        });
        f.exportar_relatorio(nullptr, &sample.report, 7);
        QCOMPARE(reportSeen, &sample.report);
        QCOMPARE(columnsSeen, 7);
        QVERIFY(dlg.isNull());
    }
};

QTEST_MAIN(TestReportkitPrintForm)
#include "tst_reportkit_printform.moc"
