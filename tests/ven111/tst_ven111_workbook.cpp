// The printed report VEN111 as a workbook (velmora-ven111-batch --report-xlsx, and the preview's
// "Exportar planilha do relatório…"), read back from its zip parts: every figure is a number
// equal to the one the CSV and the PDF print, in the printed places, each line marked with its
// kind, totals folded by outline level under their team and agent, the headings frozen.
//
// VELMORA_SHOTS names a folder for screenshots of what the test met (none are written without it).
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Decimal.h"
#include "reportkit/C_Print_Form5.h"
#include "reportkit/PageViewer.h"
#include "reports/ven111/Ven111Workbook.h"
#include "tests/batch/BatchFixture.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/PrintedFigures.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/ViewerPoint.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>

namespace {

// ---------------------------------------------------------------- reading the workbook

QByteArray zipPart(const QString &file, const QString &part)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    if (!p.waitForFinished(60000)) return {};
    return p.readAllStandardOutput();
}

struct XCell {
    bool number = false;
    QString text;       // the text, or the number as the file holds it
    QString format;     // number format code of the cell's style
};

struct XSheet {
    QMap<int, QMap<int, XCell>> rows;   // 1-based row, 0-based column
    QMap<int, int> levels;              // outline level of a row
    QString paneState, topLeftCell;
    int ySplit = 0;
    QString autoFilter;
    QString cell(int row, int col) const { return rows.value(row).value(col).text; }
};

int columnOf(const QString &ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter()) break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    return c - 1;
}

XSheet readSheet(const QString &file)
{
    // Styles: the number format of each cell style.
    QMap<int, QString> codes{{0, QStringLiteral("General")}};
    QStringList styleFormats;
    {
        QXmlStreamReader x(zipPart(file, QStringLiteral("xl/styles.xml")));
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"numFmt")
                codes[x.attributes().value("numFmtId").toInt()] = x.attributes().value("formatCode").toString();
            if (x.isStartElement() && x.name() == u"cellXfs") inXfs = true;
            if (x.isEndElement() && x.name() == u"cellXfs") inXfs = false;
            if (inXfs && x.isStartElement() && x.name() == u"xf") styleFormats << QString::number(x.attributes().value("numFmtId").toInt());
        }
    }
    XSheet s;
    QXmlStreamReader x(zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    int row = 0, col = 0;
    XCell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) {
            if (x.isEndElement() && x.name() == u"c") s.rows[row][col] = cell;
            continue;
        }
        const auto a = x.attributes();
        if (x.name() == u"pane") {
            s.paneState = a.value("state").toString();
            s.topLeftCell = a.value("topLeftCell").toString();
            s.ySplit = a.value("ySplit").toInt();
        } else if (x.name() == u"autoFilter") {
            s.autoFilter = a.value("ref").toString();
        } else if (x.name() == u"row") {
            row = a.value("r").toInt();
            s.levels[row] = a.value("outlineLevel").toInt();
        } else if (x.name() == u"c") {
            col = columnOf(a.value("r").toString());
            cell = XCell();
            cell.number = !a.hasAttribute("t");
            const int style = a.value("s").toInt();
            cell.format = codes.value(styleFormats.value(style).toInt());
        } else if (x.name() == u"v" || x.name() == u"t") {
            cell.text = x.readElementText();
        }
    }
    return s;
}

// ---------------------------------------------------------------- comparing

// Columns of the sheet.
enum { ColTeam, ColAgent, ColKind, ColQtdFat, ColPesoFat, ColValorFat, ColQtdRec, ColPesoRec, ColValorRec, ColTabela,
       ColRate, ColComissao };
const int kFigureColumns[] = {ColQtdFat, ColPesoFat, ColValorFat, ColQtdRec, ColPesoRec, ColValorRec, ColComissao};
constexpr int kFirstLineRow = 8;

// A figure of the CSV, exactly.
QString exact(const QString &text)
{
    bool ok = false;
    const TDecimal d = TDecimal::FromText(text, &ok);
    return ok ? d.ToText(TDecimal::Places) : QStringLiteral("<%1>").arg(text);
}

// A number of the workbook, exactly: the double a reader takes from the file, at its shortest
// decimal text (the file may spell the double with more digits than it needs).
QString exactNumber(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? TDecimal::FromDouble(d).ToText(TDecimal::Places) : QStringLiteral("<%1>").arg(text);
}

int placesOf(const QString &format)
{
    const int dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

// pt_BR text of a number of the workbook with `places` decimals.
QString printedText(const QString &number, int places)
{
    return brazilian(TDecimal::FromDouble(number.toDouble()).ToText(places));
}

// One line of the report as "kind|team|agent|table|rate|seven figures", from the CSV ...
QString csvLine(const QStringList &f)
{
    const QString kind = f.at(0);
    QStringList out{kind};
    const bool main = kind == "DETAIL" || kind == "AGENT_TOTAL" || kind == "TEAM_TOTAL";
    out << (main ? f.at(2) : QString()) << (kind == "DETAIL" || kind == "AGENT_TOTAL" ? f.at(4) : QString());
    out << f.at(7) << (f.at(5).isEmpty() ? QString() : exact(f.at(5)));
    for (int i = 8; i <= 14; ++i) out << exact(f.at(i));
    return out.join(QLatin1Char('|'));
}

// ... and from a row of the sheet.
QString sheetLine(const XSheet &s, int row)
{
    static const QMap<QString, QString> kinds{{TVen111Workbook::KindDetail, "DETAIL"},
                                               {TVen111Workbook::KindAgentTotal, "AGENT_TOTAL"},
                                               {TVen111Workbook::KindTeamTotal, "TEAM_TOTAL"},
                                               {TVen111Workbook::KindSummary, "SUMMARY"},
                                               {TVen111Workbook::KindGrandTotal, "GRAND_TOTAL"}};
    const QString kind = kinds.value(s.cell(row, ColKind));
    QStringList out{kind};
    out << (kind == "GRAND_TOTAL" ? QString() : s.cell(row, ColTeam)) << s.cell(row, ColAgent) << s.cell(row, ColTabela);
    out << (s.cell(row, ColRate).isEmpty() ? QString() : exactNumber(s.cell(row, ColRate)));
    for (int c : kFigureColumns) out << exactNumber(s.cell(row, c));
    return out.join(QLatin1Char('|'));
}

QList<QStringList> csvRecords(const QByteArray &csv)
{
    QList<QStringList> out;
    for (const QByteArray &line : csv.split('\n')) {
        if (line.isEmpty()) continue;
        // The fixtures' names carry commas inside quotes.
        QStringList fields;
        QString field;
        bool quoted = false;
        const QString text = QString::fromUtf8(line);
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (quoted) {
                if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') { field += '"'; ++i; }
                else if (c == '"') quoted = false;
                else field += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields << field;
                field.clear();
            } else {
                field += c;
            }
        }
        fields << field;
        out << fields;
    }
    return out;
}

// The figures a PDF prints, line by line top to bottom, as pdftotext lays its text out.
QStringList pdfFigures(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {QStringLiteral("pdftotext did not end")};
    static const QRegularExpression figure(QStringLiteral("(?<![\\d/])-?\\d{1,3}(?:\\.\\d{3})*,\\d+(?![\\d/])"));
    QStringList out;
    auto it = figure.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) out << it.next().captured(0);
    return out;
}

struct BatchResult {
    int status = -1;
    QByteArray csv, err;
};

BatchResult runBatch(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(VELMORA_BATCH_PROGRAM), arguments);
    BatchResult r;
    if (!p.waitForFinished(300000)) return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.csv = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class Ven111WorkbookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { LibExit(); }
    void holdsThePrintedFigures_data();
    void holdsThePrintedFigures();
    void noRowsWritesNoWorkbook();
    void previewWritesTheSameWorkbook();

private:
    QTemporaryDir m_tmp;
};

void Ven111WorkbookTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ModuleStartup();
}

void Ven111WorkbookTest::holdsThePrintedFigures_data()
{
    QTest::addColumn<QString>("database");      // "fixture...", or "demo"
    QTest::addColumn<QStringList>("filters");
    const QStringList march{"--user", "teste", "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31"};
    QTest::newRow("three teams, half cents, debits") << "fixture" << march;
    QTest::newRow("one agent") << "fixture" << march + QStringList{"--agent", "1"};
    QTest::newRow("a group laid out again on the next page") << "fixture+long" << march;
    QTest::newRow("grouped thousands, a tie in the summary") << "fixture+large" << march;
    QTest::newRow("demo quarter, sales manager")
        << "demo" << QStringList{"--user", "ANA", "--company", "1", "--from", "2026-07-01", "--to", "2026-09-30"};
    QTest::newRow("demo year, director")
        << "demo" << QStringList{"--user", "CARLOS", "--company", "1", "--from", "2026-01-01", "--to", "2026-12-31"};
}

// The unattended run's workbook against its CSV (the same lines, figure for figure, exactly)
// and its PDF (every figure the pages print, in the order they print them).
void Ven111WorkbookTest::holdsThePrintedFigures()
{
    QFETCH(QString, database);
    QFETCH(QStringList, filters);
    std::unique_ptr<ErpFixture> demo;
    QString db;
    if (database == "demo") {
        demo = std::make_unique<ErpFixture>(QStringLiteral("ANA"), QStringLiteral("workbook-demo"));
        db = demo->path();
    } else {
        db = m_tmp.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()).replace(' ', '_'));
        QFile::remove(db);
        createBatchFixture(db);
        if (database.endsWith("+long")) addLongGroups(db);
        if (database.endsWith("+large")) {
            addSummaryTie(db);
            execFixture(db, {kLargeSettlement});
        }
    }
    const QString xlsx = m_tmp.filePath("report.xlsx"), pdf = m_tmp.filePath("report.pdf");
    QFile::remove(xlsx);
    const BatchResult run = runBatch(QStringList{"--database", db, "--report-xlsx", xlsx, "--pdf", pdf} + filters);
    QVERIFY2(run.status == 0, run.err.constData());
    const XSheet s = readSheet(xlsx);

    // Header block and headings, as the page header prints them; the headings stay in view.
    const QList<QStringList> csv = csvRecords(run.csv);
    QCOMPARE(csv.first().first(), QStringLiteral("HEADER"));
    QCOMPARE(s.cell(1, 0), QStringLiteral("Relatório Análise Comissões Faturamento x Liquidação"));
    const QStringList captions{"Empresa:", "Agente:", "Período:", "Equipes:"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(s.cell(2 + i, 0), captions.at(i));
        QCOMPARE(s.cell(2 + i, 1), csv.first().at(1 + i));
    }
    QCOMPARE(s.cell(6, ColQtdFat), QStringLiteral("Faturado"));
    QCOMPARE(s.cell(6, ColQtdRec), QStringLiteral("Recebido"));
    QCOMPARE(s.cell(6, ColTabela), QStringLiteral("Comissão"));
    QStringList headings;
    for (int c = 0; c <= ColComissao; ++c) headings << s.cell(7, c);
    QCOMPARE(headings, (QStringList{"Equipe", "Agente", "Linha", "Qtde", "Peso", "Valor", "Qtde", "Peso", "Valor", "Tabela", "%", "Valor"}));
    QCOMPARE(s.paneState, QStringLiteral("frozen"));
    QCOMPARE(s.ySplit, kFirstLineRow - 1);
    QCOMPARE(s.topLeftCell, QStringLiteral("A%1").arg(kFirstLineRow));
    const int last = s.rows.lastKey();
    QCOMPARE(s.autoFilter, QStringLiteral("A7:L%1").arg(last));

    // The same lines as the CSV, figure for figure; the CSV orders rows tied in the statement
    // its own way, so lines are held against each other as sets, and in order against the PDF.
    QStringList fromCsv, fromSheet, printed, sheetPrinted;
    for (const QStringList &f : csv)
        if (f.first() != "HEADER") fromCsv << csvLine(f);
    int resumo = -1;
    for (int row = kFirstLineRow; row <= last; ++row) {
        if (s.cell(row, ColTeam) == QStringLiteral("Resumo") && s.cell(row, ColKind).isEmpty()) {
            resumo = row;
            continue;
        }
        fromSheet << sheetLine(s, row);
        // Typed numbers in the printed places and grouping.
        for (int c : kFigureColumns) {
            const XCell cell = s.rows.value(row).value(c);
            QVERIFY2(cell.number, qPrintable(QStringLiteral("row %1 column %2: %3").arg(row).arg(c).arg(cell.text)));
            const int places = c == ColQtdFat || c == ColQtdRec ? 3 : 2;
            QCOMPARE(cell.format, places == 3 ? QStringLiteral("#,##0.000") : QStringLiteral("#,##0.00"));
        }
        for (int c : {ColQtdFat, ColPesoFat, ColValorFat, ColQtdRec, ColPesoRec, ColValorRec, ColRate, ColComissao}) {
            const XCell cell = s.rows.value(row).value(c);
            if (!cell.text.isEmpty()) sheetPrinted << printedText(cell.text, placesOf(cell.format));
        }
    }
    QVERIFY(resumo > kFirstLineRow);
    QCOMPARE(fromSheet.size(), fromCsv.size());
    QStringList a = fromSheet, b = fromCsv;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    QCOMPARE(a, b);
    QCOMPARE(sheetPrinted, pdfFigures(pdf));

    // Every body line names its team and agent; a detail row folds into its agent's subtotal
    // where the page prints one (level 2), or stands as the agent's total (level 1); agent
    // subtotals fold into the team's total (level 0).
    for (int row = kFirstLineRow; row < resumo; ++row) {
        const QString kind = s.cell(row, ColKind);
        QVERIFY(!s.cell(row, ColTeam).isEmpty());
        if (kind == TVen111Workbook::KindTeamTotal) {
            QCOMPARE(s.levels.value(row), 0);
            continue;
        }
        QVERIFY(!s.cell(row, ColAgent).isEmpty());
        if (kind == TVen111Workbook::KindAgentTotal) {
            QCOMPARE(s.levels.value(row), 1);
            continue;
        }
        QCOMPARE(kind, QString::fromUtf8(TVen111Workbook::KindDetail));
        int next = row + 1;
        while (s.cell(next, ColKind) == TVen111Workbook::KindDetail && s.cell(next, ColAgent) == s.cell(row, ColAgent)
               && s.cell(next, ColTeam) == s.cell(row, ColTeam))
            ++next;
        const bool subtotal = s.cell(next, ColKind) == TVen111Workbook::KindAgentTotal;
        QCOMPARE(s.levels.value(row), subtotal ? 2 : 1);
    }
    for (int row = resumo; row <= last; ++row) QCOMPARE(s.levels.value(row), 0);
    QCOMPARE(s.cell(last, ColTeam), QStringLiteral("Total Geral:"));
}

// A run with no rows writes no workbook, as it writes no other file.
void Ven111WorkbookTest::noRowsWritesNoWorkbook()
{
    const QString db = m_tmp.filePath(QStringLiteral("empty-period.db"));
    QFile::remove(db);
    createBatchFixture(db);
    const QString xlsx = m_tmp.filePath(QStringLiteral("nothing.xlsx"));
    const BatchResult run = runBatch({"--database", db, "--user", "teste", "--company", "1", "--from", "2020-01-01", "--to",
                                      "2020-01-31", "--report-xlsx", xlsx, "--output", m_tmp.filePath("nothing.csv")});
    QCOMPARE(run.status, 3);
    QVERIFY(!QFileInfo::exists(xlsx));
    QCOMPARE(QDir(m_tmp.path()).entryList({"*nothing*", ".*nothing*"}, QDir::Files | QDir::Hidden), QStringList());
}

// In the preview the user right-clicks the page, picks "Exportar planilha do relatório…" (after
// "Detalhar"), names the file in the file dialog and declines to open it: the file holds the very
// sheet the unattended run writes for the same filters.
void Ven111WorkbookTest::previewWritesTheSameWorkbook()
{
    ErpFixture erp(QStringLiteral("ANA"));
    erp.exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(1)"));
    NordaErp::WriteSessionRows(erp.db(), {{"LANGUAGE", "1"}, {"DEFAULT COMPANY", "1"}, {"SERVER NAME", erp.path()}, {"USER NAME", "ANA"}});
    DBSync(0, erp.handle(), 0);
    QStringList opened;
    TF_Print_Form5::SetSpreadsheetOpeners([&](const QString &f) { opened << f; return true; },
                                          [&](const QString &, const QStringList &a) { opened << a; return true; });

    Windows windows;
    windows.answer[QStringLiteral("Exportação concluída!")] = QMessageBox::No;
    Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    QWidget *form = visibleWindow(QStringLiteral("F_RComissoesFaturamentoLiquidacao"));
    QVERIFY(form && QTest::qWaitForWindowActive(form));
    for (const auto &[box, digits] : {std::pair{"edtDataFatIni", "01072026"}, std::pair{"edtDataFatFim", "30092026"}}) {
        auto *edit = child<QLineEdit>(form, box);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
        QTest::keyClicks(edit, QLatin1String(digits));
    }

    const QString xlsx = m_tmp.filePath(QStringLiteral("preview.xlsx"));
    QStringList menuEntries;
    bool dialogShown = false;
    windows.on[QStringLiteral("SaveDialog")] = [&](QWidget *dialog) {
        dialogShown = true;
        QVERIFY(qobject_cast<QFileDialog *>(dialog));
        auto *name = child<QLineEdit>(dialog, "fileNameEdit");
        QTRY_VERIFY(name->isVisible());
        shoot(dialog, QStringLiteral("VEN111_workbook_dialog"));
        // Pasted rather than typed: the dialog's completer would take the Enter of a typed path.
        name->setText(xlsx);
        auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    };
    windows.on[QStringLiteral("TF_Preview")] = [&](QWidget *preview) {
        auto *viewer = child<TPageViewer>(preview, "ppViewer1");
        QTRY_VERIFY(preview->isActiveWindow());
        QTRY_VERIFY(viewer->Document() && viewer->PageCount() > 0);
        auto *entry = preview->findChild<QAction *>(QStringLiteral("ExportarPlanilha1"));
        QVERIFY(entry);
        windows.on[QStringLiteral("PopupMenu1")] = [&, entry](QWidget *menu) {
            for (QAction *a : static_cast<QMenu *>(menu)->actions())
                if (a->isVisible() && !a->isSeparator()) menuEntries << a->text();
            shoot(menu, QStringLiteral("VEN111_workbook_menu"));
            static_cast<QMenu *>(menu)->setActiveAction(entry);
            QTest::keyClick(menu, Qt::Key_Return);
        };
        QWidget *vp = viewer->viewport();
        const QPoint point = onScreen(viewer, QPointF(100, 60));
        QTest::mousePress(vp, Qt::RightButton, {}, point);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, vp->mapToGlobal(point));
        QApplication::sendEvent(vp, &event);
        QTest::mouseRelease(vp, Qt::RightButton, {}, point);
        QTRY_VERIFY(!visibleWindow(QStringLiteral("SaveDialog")));
        QVERIFY(preview->isVisible());
        QTest::keyClick(preview, Qt::Key_Escape);
    };
    QTest::mouseClick(child<QToolButton>(form, "B_Visualiza"), Qt::LeftButton);
    QVERIFY(!visibleWindow(QStringLiteral("TF_Preview")));
    QVERIFY(dialogShown);
    QCOMPARE(menuEntries.mid(0, 2), (QStringList{"Detalhar", "Exportar planilha do relatório…"}));
    QCOMPARE(windows.boxes, QStringList{"Exportação concluída! \r\nDeseja visualizar a planilha?"});
    QCOMPARE(opened, QStringList());
    delete form;

    // The unattended run of the same filters writes the same sheet.
    const QString batchXlsx = m_tmp.filePath(QStringLiteral("batch.xlsx"));
    const BatchResult run = runBatch({"--database", erp.path(), "--user", "ANA", "--company", "1", "--from", "2026-07-01",
                                      "--to", "2026-09-30", "--report-xlsx", batchXlsx});
    QVERIFY2(run.status == 0, run.err.constData());
    const QByteArray sheet = zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains("Total Geral:"));
    QCOMPARE(sheet, zipPart(batchXlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(zipPart(xlsx, QStringLiteral("xl/styles.xml")), zipPart(batchXlsx, QStringLiteral("xl/styles.xml")));
}

QTEST_MAIN(Ven111WorkbookTest)
#include "tst_ven111_workbook.moc"
