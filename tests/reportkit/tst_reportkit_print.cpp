// Printing a report where no printer is installed, by both roads a user takes: "Imprime" in the
// preview window and the report sent to the printer. Each offers the toolkit's print dialog with
// printing to a file chosen, proposing the same file: the document's name plus ".pdf" in the
// user's documents folder; printing writes it.
#include "SampleReport.h"

#include "platform/core/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/C_Print_Form5.h"
#include "reportkit/U_Preview.h"
#include "tests/support/PrintDialogDriver.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

namespace {
const QString kShots = QStringLiteral("/tmp/shots-report");

// Passing "-" as the output name makes pdftotext write to standard output, which is read here as
// UTF-8. A tool that cannot start or needs more than 30 seconds gives an empty string, so the
// caller's search for the title fails instead of hanging.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

class TestReportkitPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QDir().mkpath(kShots);
        // A skip in initTestCase skips the data rows too, because with a printer present the
        // dialog would have no reason to start on printing to a file.
        if (!QPrinterInfo::availablePrinters().isEmpty()) QSKIP("a printer is installed here");
    }

    void withoutPrinterPrintsToTheProposedFile_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("documentsFolder");
        QTest::addColumn<QString>("proposed");   // relative to the home folder
        QTest::newRow("preview") << "preview" << true << "Documents/Report.pdf";
        QTest::newRow("printer") << "printer" << true << "Documents/Report.pdf";
        // With no documents folder the proposal drops to the home folder itself, hence
        // "Report.pdf" with no folder before it.
        QTest::newRow("preview, no documents folder") << "preview" << false << "Report.pdf";
    }

    void withoutPrinterPrintsToTheProposedFile()
    {
        QFETCH(QString, road);
        QFETCH(bool, documentsFolder);
        QFETCH(QString, proposed);
        TestHomeFolder home(documentsFolder);
        const QString pdf = QDir(home.Path()).filePath(proposed);
        ScreenSample sample(60);
        QStringList errors;
        Application()->SetOnException([&](QObject *, const Exception &e) { errors << e.Message(); });
        PrintDialogSeen seen;
        const QString shot = kShots + QStringLiteral("/print_dialog_%1.png").arg(road);

        if (road == QLatin1String("preview")) {
            TF_Print_Form5 form;
            // Preview blocks in a modal loop, so the answers must come from a timer running inside
            // that loop. Until the preview is the active modal window and has set Executed, a tick
            // does nothing.
            auto *poll = new QTimer(&form);
            poll->setInterval(5);
            connect(poll, &QTimer::timeout, &form, [&, poll] {
                auto *preview = qobject_cast<TF_Preview *>(QApplication::activeModalWidget());
                if (!preview || !preview->Executed) return;
                // Stopped before the click, or further ticks would click "Imprime" again while the
                // print dialog runs its own loop.
                poll->stop();
                // Armed before the click, since the click may not return until the print dialog is
                // answered.
                AnswerPrintDialog(&form, seen, true, shot);
                QTest::mouseClick(preview->B_Imprime, Qt::LeftButton);
                preview->B_Sair->click();
            });
            poll->start();
            form.Preview(form.B_Visualiza, &sample.report);
        } else {
            sample.report.SetDeviceType(QStringLiteral("Printer"));
            AnswerPrintDialog(this, seen, true, shot);
            bool printed = false;
            Application()->Guard(nullptr, [&] { printed = sample.report.Print(); });
            // A failed print passes here if its error was collected, so that the check after the
            // branches can show the message itself.
            QVERIFY(printed || !errors.isEmpty());
        }
        Application()->ClearOnException();

        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(seen.shown, 1);
        QVERIFY2(seen.fileChosen, qPrintable(seen.choices.join('|')));
        QCOMPARE(seen.file, pdf);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QString::fromUtf8("Relatório de Amostra")), qPrintable(pdf));
        // pdftotext ends each page with a form feed, so their count is the number of pages in the
        // file.
        QCOMPARE(text.count(QChar('\f')), sample.report.Document()->PageCount());
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        // pdfinfo puts the paper's name in brackets after the page size when it recognises the
        // format.
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QLatin1String("(A4)")));
        // Renders page one at 50 dpi for a person to look at; the exit code is not tested.
        QProcess::execute(QStringLiteral("pdftoppm"), {"-png", "-r", "50", "-f", "1", "-l", "1", pdf,
                                                       kShots + QStringLiteral("/printed_%1").arg(road)});
    }
};

QTEST_MAIN(TestReportkitPrint)
#include "tst_reportkit_print.moc"
