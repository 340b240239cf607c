#include "TestFiles.h"
#include "FileSizeLimit.h"
#include "ReportFixture.h"

#include "platform/core/Exceptions.h"

#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
int pdfPages(const QString &file)
{
    const QString info = run("pdfinfo", {file});
    static const QRegularExpression re("Pages:\\s+(\\d+)");
    return re.match(info).captured(1).toInt();
}
}

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void pdfFile()
    {
        QTemporaryDir dir;
        SampleReport s;
        s.addGroup("A", 20);
        s.addGroup("B", 20);
        const QString path = dir.filePath("relatório.pdf");
        s.report.SetDeviceType("PDFFile");
        s.report.SetTextFileName(path);
        QVERIFY(s.report.Print());
        const int pages = s.report.Document()->PageCount();
        QCOMPARE(pdfPages(path), pages);
        const QString text = run("pdftotext", {"-layout", path, "-"});
        QVERIFY2(text.contains("A17"), qPrintable(text));
        QVERIFY(text.contains("210,00"));
        QVERIFY(text.contains(QString::fromUtf8("Página %1 de %1").arg(pages)));
        // Fonts embedded, as subsets, with a map back to the characters.
        const QString fonts = run("pdffonts", {path});
        static const QRegularExpression embedded("[A-Z]{6}\\+LiberationSans\\S*\\s+.*TrueType.*\\s+yes\\s+yes\\s+yes");
        QVERIFY2(embedded.match(fonts).hasMatch(), qPrintable(fonts));
        QVERIFY2(fonts.contains("LiberationSans-Bold"), qPrintable(fonts));
    }

    void pdfTextWhereTheScreenShowsIt()
    {
        // Every text run of the display list is in the PDF, on its page, where the screen
        // draws it: start and top of its first word within a quarter of a millimetre.
        QTemporaryDir dir;
        SampleReport s;
        s.addGroup("A", 15);
        s.addGroup(QString::fromUtf8("Ação"), 15);
        s.report.Summary()->AddLabel("acc", QString::fromUtf8("São João çÇ ãõ éÉ"), 0, 1, 38, 4, TRFont::Make(8));
        const QString path = dir.filePath("pos.pdf");
        s.report.PrintToPdf(path);
        const TReportDocument &doc = *s.report.Document();
        QCOMPARE(pdfPages(path), doc.PageCount());
        const QString html = run("pdftotext", {"-bbox", path, "-"});
        static const QRegularExpression pageRe("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">(.*?)</page>",
                                               QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression wordRe(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>");
        constexpr double mm = 25.4 / 72;
        int page = 0, checked = 0;
        auto pages = pageRe.globalMatch(html);
        while (pages.hasNext()) {
            const auto pm = pages.next();
            QVERIFY(qAbs(pm.captured(1).toDouble() * mm - doc.PageSize().width()) < 0.01);
            struct Word { QString text; double x, y; };
            QList<Word> words;
            auto it = wordRe.globalMatch(pm.captured(3));
            while (it.hasNext()) {
                const auto w = it.next();
                words << Word{w.captured(3), w.captured(1).toDouble() * mm, w.captured(2).toDouble() * mm};
            }
            for (const auto &r : doc.PageTextRuns(page)) {
                const QString first = r.text.section(' ', 0, 0, QString::SectionSkipEmpty).toHtmlEscaped();
                bool found = false;
                for (const Word &w : words)
                    found = found || (w.text == first && qAbs(w.x - r.x) < 0.25 && qAbs(w.y - r.y) < 0.25);
                QVERIFY2(found, qPrintable(QString("page %1: \"%2\" at %3, %4 mm").arg(page + 1).arg(r.text).arg(r.x).arg(r.y)));
                ++checked;
            }
            ++page;
        }
        QCOMPARE(page, doc.PageCount());
        QVERIFY(checked > 60);
        const QString text = run("pdftotext", {path, "-"});
        QVERIFY2(text.contains(QString::fromUtf8("São João çÇ ãõ éÉ")), qPrintable(text));
        QVERIFY(text.contains(QString::fromUtf8("Ação15")));
    }

    void pdfReplacesExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.pdf");
        QVERIFY(writeFile(path));
        SampleReport s;
        s.addGroup("A", 2);
        s.report.PrintToPdf(path);
        QCOMPARE(pdfPages(path), 1);
    }

    void pdfUnwritable_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "nofolder/r.pdf";
        QTest::newRow("read-only folder") << "ro/r.pdf";
    }
    void pdfUnwritable()
    {
        QFETCH(QString, relative);
        if (relative.startsWith("ro/") && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("ro");
        QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        SampleReport s;
        s.addGroup("A", 2);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(dir.filePath(relative)));
        QVERIFY(!QFile::exists(dir.filePath(relative)));
        QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void pdfExistingReadOnlyFileIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.pdf");
        QVERIFY(writeFile(path));
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        if (::geteuid() == 0)
            QSKIP("root writes read-only files");
        SampleReport s;
        s.addGroup("A", 2);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(path));
        QCOMPARE(readFile(path), QByteArray("old"));
    }

    void pdfFullDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.pdf");
        SampleReport s;
        s.addGroup("A", 200);
        {
            FileSizeLimit limit(8192);
            QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(path));
        }
        QVERIFY(!QFile::exists(path));
        QCOMPARE(filesIn(dir.path()), 0);
    }

    void pdfSpecialFileIsRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.pdf");
        QVERIFY(makeFifo(fifo));
        SampleReport s;
        s.addGroup("A", 1);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(fifo));
        QVERIFY(!QFileInfo(fifo).isFile());
    }

    void printerCancelPrintsNothing()
    {
        SampleReport s;
        s.addGroup("A", 2);
        s.report.SetDeviceType("Printer");
        int asked = 0;
        TReport::SetPrintDialogHook([&](QPrinter &) { ++asked; return false; });
        QVERIFY(!s.report.Print());
        QCOMPARE(asked, 1);
        TReport::SetPrintDialogHook(nullptr);
    }

    void printerPageRange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("printed.pdf");
        SampleReport s;
        s.addGroup("A", 40);
        s.report.SetDeviceType("Printer");
        TReport::SetPrintDialogHook([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(path);
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(2, 3);
            return true;
        });
        QVERIFY(s.report.Print());
        TReport::SetPrintDialogHook(nullptr);
        QCOMPARE(pdfPages(path), 2);
        const QString text = run("pdftotext", {path, "-"});
        QVERIFY(text.contains(QString::fromUtf8("Página 2 de")));
        QVERIFY(!text.contains(QString::fromUtf8("Página 1 de")));
    }

    void pageImage()
    {
        SampleReport s;
        s.addGroup("A", 3);
        auto doc = s.report.Generate();
        const QImage img = doc->PageImage(0, 96);
        QCOMPARE(img.width(), qRound(100 / 25.4 * 96));
        // Something dark was drawn where the header rule is (9.5 mm below the top margin).
        const int y = int((10 + 9.5) / 25.4 * 96);
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(img.pixel(img.width() / 2, y + dy)));
        QVERIFY2(darkest < 160, qPrintable(QString::number(darkest)));
        const QPicture pic = doc->PagePicture(0);
        QVERIFY(pic.size() > 0);
    }
};

QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
