/*
 * Drives TWorkbook through sheet setup, cell writes and SaveAs, then reads the saved .xlsx back
 * through the helpers of XlsxReader.h to check what reached the disk. The tests with valid targets
 * check content, row order and how a save replaces a file; the others make SaveAs fail and check
 * that the target folder is as it was. Each test builds its own workbook and temporary folder, so
 * no state passes between them. Rows and columns count from 0 in TWorkbook, while the reader takes
 * sheets from 1 and cell names such as A1.
 */
#include "TestFiles.h"
#include "FileSizeLimit.h"
#include "XlsxReader.h"

#include "platform/core/Exceptions.h"
#include "platform/office/Workbook.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// that the slot of the same name fetches with QFETCH.
class TestReportWorkbook : public QObject {
    Q_OBJECT
private slots:
    void cellsReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("planilha.xlsx");
        TWorkbook wb;
        QCOMPARE(wb.SheetName(0), QString("Sheet1"));
        wb.AddSheet();
        wb.SetSheetName(0, QString::fromUtf8("Relatório"));
        wb.WriteText(0, 0, 1, "VALOR");     // cells of one row in any order
        wb.WriteText(0, 0, 0, "NOME");
        wb.WriteText(0, 1, 0, QString::fromUtf8("Ação & <cia>"));
        wb.WriteNumber(0, 1, 1, 1234.5);
        // Dates are stored as day serials: 2024-01-01 is 45292, and 29 February comes 59 days
        // later, giving the 45351 expected in C2. A time is a fraction of a day, so noon makes D2
        // 45292.5.
        wb.WriteDate(0, 1, 2, QDate(2024, 2, 29));
        wb.WriteDateTime(0, 1, 3, QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        // Nulls stay empty cells.
        wb.WriteDate(0, 1, 4, QDate());
        wb.WriteDateTime(0, 1, 5, QDateTime());
        wb.WriteText(0, 1, 6, QString());
        wb.WriteNumber(0, 1, 7, -0.25);
        QCOMPARE(wb.RowCount(0), 2);
        wb.SaveAs(path);
        // Saving hands the rows over to the file, so the sheet counts none afterwards.
        QCOMPARE(wb.RowCount(0), 0);
        QCOMPARE(xlsxSheetNames(path), QStringList({QString::fromUtf8("Relatório"), "Sheet2"}));
        QCOMPARE(xlsxCell(path, 1, "A1").kind, QString("s"));
        QCOMPARE(xlsxCell(path, 1, "A1").value, QString("NOME"));
        QCOMPARE(xlsxCell(path, 1, "B1").value, QString("VALOR"));
        // The reader returns the cell's raw XML, so this checks the escaping itself: the entities
        // have not been turned back into characters.
        QCOMPARE(xlsxCell(path, 1, "A2").value, QString::fromUtf8("Ação &amp; &lt;cia&gt;"));
        QCOMPARE(xlsxCell(path, 1, "B2").kind, QString("n"));
        QCOMPARE(xlsxCell(path, 1, "B2").value.toDouble(), 1234.5);
        QCOMPARE(xlsxCell(path, 1, "C2").kind, QString("d"));
        QCOMPARE(xlsxCell(path, 1, "C2").value.toDouble(), 45351.0);
        QCOMPARE(xlsxCell(path, 1, "D2").kind, QString("d"));
        QCOMPARE(xlsxCell(path, 1, "D2").value.toDouble(), 45292.5);
        const QString sheet = xlsxPart(path, "xl/worksheets/sheet1.xml");
        // A null must leave no cell element at all, so the search is for the reference in the
        // sheet's XML rather than for a blank value.
        for (const char *empty : {"E2", "F2", "G2"}) QVERIFY2(!sheet.contains(QString("r=\"%1\"").arg(empty)), empty);
        QCOMPARE(xlsxCell(path, 1, "H2").value.toDouble(), -0.25);
        // The range runs to the last written cell, column 7 of row 1, which is H2; the skipped
        // nulls before it do not shorten it.
        QVERIFY(sheet.contains("<dimension ref=\"A1:H2\"/>"));
        QVERIFY(xlsxPart(path, "xl/worksheets/sheet2.xml").contains("<sheetData/>"));
        // Strings are written in their cells: no table of them that grows with the sheet.
        QVERIFY(xlsxPart(path, "xl/sharedStrings.xml").isEmpty());
    }

    void columnWidths()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("w.xlsx");
        TWorkbook wb;
        QCOMPARE(wb.ColumnWidth(0, 3), TWorkbook::DefaultColumnWidth);
        wb.SetColumnWidth(0, 1, 20);
        QCOMPARE(wb.ColumnWidth(0, 1), 20.0);
        wb.WriteText(0, 0, 1, "x");
        wb.WriteText(0, 1, 1, "y");
        // Widths may still change once rows are written, as the widest text is found.
        wb.SetColumnWidth(0, 2, 30);
        wb.SaveAs(path);
        const QString sheet = xlsxPart(path, "xl/worksheets/sheet1.xml");
        // The file holds the set width plus 0.7109375, so 20 becomes 20.7109375, while ColumnWidth
        // goes on returning the plain 20.
        QVERIFY(sheet.contains("width=\"20.7109375\""));
        QVERIFY(sheet.contains("width=\"30.7109375\""));
        QCOMPARE(wb.ColumnWidth(0, 2), 30.0);    // kept for the next save
    }

    void rowsInOrder()
    {
        QTemporaryDir dir;
        TWorkbook wb;
        wb.AddSheet();
        // Sheets may be filled side by side, each in its own row order.
        wb.WriteText(0, 0, 0, "a");
        wb.WriteText(1, 5, 0, "b");
        wb.WriteText(0, 3, 0, "c");
        wb.WriteText(1, 6, 0, "d");
        // Row 2 comes after row 3 was written on this sheet, so it is refused, although sheet 1 is
        // already at row 6.
        QVERIFY_THROWS_EXCEPTION(Exception, wb.WriteNumber(0, 2, 0, 1));
        QVERIFY_THROWS_EXCEPTION(Exception, wb.WriteNumber(0, -1, 0, 1));
        // Row 4 would be in order, so the column alone causes the refusal: a sheet has 16384
        // columns, numbered here 0 to 16383.
        QVERIFY_THROWS_EXCEPTION(Exception, wb.WriteNumber(0, 4, 16384, 1));
        // Names are in the file being built.
        QVERIFY_THROWS_EXCEPTION(Exception, wb.SetSheetName(0, "Outra"));
        // Rows of one sheet cannot be taken out while another sheet has rows too.
        QVERIFY_THROWS_EXCEPTION(Exception, wb.ClearSheet(0));
        const QString path = dir.filePath("o.xlsx");
        wb.SaveAs(path);
        QCOMPARE(xlsxCell(path, 1, "A4").value, QString("c"));
        QCOMPARE(xlsxCell(path, 2, "A7").value, QString("d"));
    }

    void clearSheet()
    {
        QTemporaryDir dir;
        TWorkbook wb;
        wb.SetColumnWidth(0, 0, 40);
        wb.WriteText(0, 5, 5, "x");
        wb.ClearSheet(0);
        QCOMPARE(wb.RowCount(0), 0);
        QCOMPARE(wb.ColumnWidth(0, 0), TWorkbook::DefaultColumnWidth);
        // A cleared sheet starts over: earlier rows and a new name are allowed again.
        wb.SetSheetName(0, "Nova");
        wb.WriteText(0, 0, 0, "y");
        const QString path = dir.filePath("c.xlsx");
        wb.SaveAs(path);
        QCOMPARE(xlsxSheetNames(path), QStringList{"Nova"});
        QCOMPARE(xlsxCell(path, 1, "A1").value, QString("y"));
        // F6 is where the cleared "x" stood; an empty kind means the cell is absent.
        QCOMPARE(xlsxCell(path, 1, "F6").kind, QString());
    }

    void invalidSheetName()
    {
        TWorkbook wb;
        wb.SetSheetName(0, "a/b");
        // SetSheetName accepts the bad name without complaint; it is the first write that checks
        // it and throws.
        QVERIFY_THROWS_EXCEPTION(Exception, wb.WriteText(0, 0, 0, "x"));
        // The workbook is usable again once the name is right.
        wb.SetSheetName(0, "ab");
        wb.WriteText(0, 0, 0, "x");
        QCOMPARE(wb.RowCount(0), 1);
    }

    void unwritableTargets_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "nope/x.xlsx";
        QTest::newRow("a folder") << "sub";
        QTest::newRow("empty") << "";
    }
    void unwritableTargets()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        TWorkbook wb;
        wb.WriteText(0, 0, 0, "x");
        // An empty path is passed on as it is, because dir.filePath("") would name the temporary
        // folder instead.
        const QString path = relative.isEmpty() ? QString() : dir.filePath(relative);
        QVERIFY_THROWS_EXCEPTION(Exception, wb.SaveAs(path));
        // Nothing left behind.
        QCOMPARE(filesIn(dir.path()), 0);
    }

    void replacesExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.xlsx");
        QVERIFY(writeFile(path));
        TWorkbook wb;
        wb.WriteNumber(0, 0, 0, 7);
        wb.SaveAs(path);
        QCOMPARE(xlsxCell(path, 1, "A1").value, QString("7"));
        QCOMPARE(filesIn(dir.path()), 1);
    }

    void builtOnAnotherFileSystem()
    {
        // The file is built in the temporary folder; a target elsewhere gets a copy that
        // replaces it in one step.
        QTemporaryDir dir;
        QTemporaryDir shm("/dev/shm/velmora-XXXXXX");
        if (!shm.isValid() || QStorageInfo(shm.path()).device() == QStorageInfo(dir.path()).device())
            QSKIP("no second file system here");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Qt reads TMPDIR for its temporary folder on Unix, so this puts the build on the other
        // file system, and a plain rename to the target cannot work.
        qputenv("TMPDIR", QFile::encodeName(shm.path()));
        const QString path = dir.filePath("x.xlsx");
        QVERIFY(writeFile(path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TWorkbook wb;
        wb.WriteText(0, 0, 0, "longe");
        wb.SaveAs(path);
        qputenv("TMPDIR", oldTmp);
        QCOMPARE(xlsxCell(path, 1, "A1").value, QString("longe"));
        // The old file's permissions are kept.
        const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // The mask drops the user bits that Qt also reports for the current user, and keeps group
        // and other reading so that a wider mode would show.
        QCOMPARE(QFile::permissions(path) & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(filesIn(dir.path()), 1);
        QCOMPARE(filesIn(shm.path()), 0);
    }

    void fullDisk()
    {
        // A file size limit stands in for a full disk: writes past it fail.
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        TWorkbook wb;
        // The rows hold about 344,500 characters before any compression, with few repeats between
        // rows, against a limit of 4096 bytes.
        for (int r = 0; r < 2000; ++r) wb.WriteText(0, r, 0, QString::number(r).repeated(50));
        {
            FileSizeLimit limit(4096);
            QVERIFY_THROWS_EXCEPTION(Exception, wb.SaveAs(path));
        }
        QVERIFY(!QFile::exists(path));
        QCOMPARE(filesIn(dir.path()), 0);
    }

    // The named path is the output: a link there is refused, and neither it nor what it points
    // to is touched.
    void symbolicLinkIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("to a file") << "file";
        QTest::newRow("dangling") << "dangling";
        QTest::newRow("to a folder") << "folder";
    }
    void symbolicLinkIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const LinkAtOutput at(QDir(dir.path()), "sheet.xlsx", kind);
        TWorkbook wb;
        wb.WriteText(0, 0, 0, "x");
        // Caught by hand rather than with the macro because the message matters too: the refusal
        // must name the symbolic link.
        try {
            wb.SaveAs(at.link);
            QFAIL("a link was written through");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QString::fromUtf8("link simbólico")), qPrintable(e.Message()));
        }
        QVERIFY2(at.Changed().isEmpty(), qPrintable(at.Changed()));
        // QDir::System is needed for a dangling link to be listed. That case leaves the link
        // alone, the others the link and its target, so any extra entry is a leftover.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), kind == "dangling" ? 1 : 2);
    }

    void specialFileIsRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.xlsx");
        QVERIFY(makeFifo(fifo));
        TWorkbook wb;
        QVERIFY_THROWS_EXCEPTION(Exception, wb.SaveAs(fifo));
        // A regular file here would mean that the save had replaced the pipe.
        QVERIFY(!QFileInfo(fifo).isFile());
    }
};

QTEST_GUILESS_MAIN(TestReportWorkbook)
#include "tst_report_workbook.moc"
