#include "TestFiles.h"
#include "FileSizeLimit.h"
#include "XlsxReader.h"

#include "platform/core/Exceptions.h"
#include "platform/office/Workbook.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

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
        wb.WriteText(0, 0, 0, "NOME");
        wb.WriteText(0, 0, 1, "VALOR");
        wb.WriteText(0, 1, 0, QString::fromUtf8("Ação & <cia>"));
        wb.WriteNumber(0, 1, 1, 1234.5);
        wb.WriteDate(0, 1, 2, QDate(2024, 2, 29));
        wb.WriteDateTime(0, 1, 3, QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        wb.SaveAs(path);
        QCOMPARE(xlsxSheetNames(path), QStringList({QString::fromUtf8("Relatório"), "Sheet2"}));
        QCOMPARE(xlsxCell(path, 1, "A1").kind, QString("s"));
        QCOMPARE(xlsxCell(path, 1, "A1").value, QString("NOME"));
        QCOMPARE(xlsxCell(path, 1, "A2").value, QString::fromUtf8("Ação &amp; &lt;cia&gt;"));
        QCOMPARE(xlsxCell(path, 1, "B2").kind, QString("n"));
        QCOMPARE(xlsxCell(path, 1, "B2").value.toDouble(), 1234.5);
        QCOMPARE(xlsxCell(path, 1, "C2").kind, QString("d"));
        QCOMPARE(xlsxCell(path, 1, "C2").value.toDouble(), 45351.0);
        QCOMPARE(xlsxCell(path, 1, "D2").value.toDouble(), 45292.5);
        QVERIFY(xlsxPart(path, "xl/worksheets/sheet2.xml").contains("<sheetData/>"));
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
        wb.SaveAs(path);
        QVERIFY(xlsxPart(path, "xl/worksheets/sheet1.xml").contains("width=\"20.7109375\""));
    }

    void clearSheet()
    {
        TWorkbook wb;
        wb.WriteText(0, 5, 5, "x");
        wb.ClearSheet(0);
        QCOMPARE(wb.RowCount(0), 0);
        QCOMPARE(int(wb.CellAt(0, 5, 5).type), int(TWorkbook::CellType::Empty));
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

    void fullDisk()
    {
        // A file size limit stands in for a full disk: writes past it fail.
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        TWorkbook wb;
        for (int r = 0; r < 2000; ++r) wb.WriteText(0, r, 0, QString::number(r).repeated(50));
        {
            FileSizeLimit limit(4096);
            QVERIFY_THROWS_EXCEPTION(Exception, wb.SaveAs(path));
        }
        QVERIFY(!QFile::exists(path));
        QCOMPARE(filesIn(dir.path()), 0);
    }

    void specialFileIsRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.xlsx");
        QVERIFY(makeFifo(fifo));
        TWorkbook wb;
        QVERIFY_THROWS_EXCEPTION(Exception, wb.SaveAs(fifo));
        QVERIFY(!QFileInfo(fifo).isFile());
    }
};

QTEST_GUILESS_MAIN(TestReportWorkbook)
#include "tst_report_workbook.moc"
