// Report VEN111 opened as the host opens it: the module loaded on a running application, the
// session handed over with DBSync, the report asked for with Ex_F_RComissoesFaturamentoLiquidacao.
// From there on only what a user does: clicks, keys, and the real message boxes answered as a
// user answers them. No handler of the module is called by hand.
//
// VELMORA_SHOTS names a folder for screenshots of what the test met (none are written without it).
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "reportkit/PageViewer.h"
#include "platform/report/ReportDocument.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/PrintedFigures.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/ViewerPoint.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>
#include <functional>

namespace {

const QString kRepresentanteInvalido =
    QStringLiteral("Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!");

// A printed line of the report: where it lies and the figures it prints, left to right.
struct PrintedLine {
    int page = -1;
    double y = 0;
    QStringList texts, figures;
};

// The lines of a page, top to bottom; a figure is a number with decimals ("1.234,50").
QList<PrintedLine> printedLines(const TReportDocument &doc, int page)
{
    static const QRegularExpression figure(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d+$"));
    auto runs = doc.PageTextRuns(page);
    std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    QList<PrintedLine> lines;
    for (const auto &r : runs) {
        if (lines.isEmpty() || std::abs(lines.last().y - r.y) > 0.3) lines << PrintedLine{page, r.y, {}, {}};
        lines.last().texts << r.text;
        if (figure.match(r.text).hasMatch()) lines.last().figures << r.text;
    }
    return lines;
}

} // namespace

class Ven111FrontDoorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { LibExit(); }
    void cleanup();
    void opensWithTheSessionsDefaults_data();
    void opensWithTheSessionsDefaults();
    void agentCheck();
    void agentNameShowsWhole_data();
    void agentNameShowsWhole();
    void datesThatAreNoneAreNamed_data();
    void datesThatAreNoneAreNamed();
    void typedPeriodPreviewsTheBatchsTotals();
    void databaseErrorShowsTheErrorDialog();
    void refusedPostingShowsTheInconsistencyList();
    void linesOpenTheRowsBehindThem_data();
    void linesOpenTheRowsBehindThem();

private:
    // The host's side: a session for the user in the company, handed over.
    void handOver(const QString &user, int company, int language = 1, const QString &provoke = QString());
    QWidget *openModeless();
    // Opened modelessly, the third quarter of 2026 typed into the date boxes.
    QWidget *openForTheQuarter();
    static void typeDate(QWidget *form, const char *box, const QString &digits);

    std::unique_ptr<ErpFixture> erp;
    QTemporaryDir tmp;
};

void Ven111FrontDoorTest::initTestCase()
{
    // The host sets the user's locale for the whole process before it loads the module.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // What the library's constructor does when a host with a running application loads it.
    ModuleStartup();
}

void Ven111FrontDoorTest::cleanup()
{
    QList<QPointer<QWidget>> screens;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RComissoesFaturamentoLiquidacao")) screens << w;
    qDeleteAll(screens);
    erp.reset();
}

void Ven111FrontDoorTest::handOver(const QString &user, int company, int language, const QString &provoke)
{
    erp = std::make_unique<ErpFixture>(user);
    erp->exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(%1)").arg(company));
    NordaErp::WriteSessionRows(erp->db(), {{QStringLiteral("LANGUAGE"), QString::number(language)},
                                           {QStringLiteral("DEFAULT COMPANY"), QString::number(company)},
                                           {QStringLiteral("SERVER NAME"), erp->path()},
                                           {QStringLiteral("USER NAME"), user}});
    if (!provoke.isEmpty()) NordaErp::ProvokeError(erp->db(), provoke);
    DBSync(0, erp->handle(), 0);
}

QWidget *Ven111FrontDoorTest::openModeless()
{
    Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    QWidget *form = visibleWindow(QStringLiteral("F_RComissoesFaturamentoLiquidacao"));
    if (form && !QTest::qWaitForWindowActive(form)) return nullptr;
    return form;
}

QWidget *Ven111FrontDoorTest::openForTheQuarter()
{
    QWidget *form = openModeless();
    if (!form) return nullptr;
    typeDate(form, "edtDataFatIni", QStringLiteral("01072026"));
    typeDate(form, "edtDataFatFim", QStringLiteral("30092026"));
    return form;
}

// Clicks into a date box and types the digits, as a user does: the mask places the slashes.
void Ven111FrontDoorTest::typeDate(QWidget *form, const char *box, const QString &digits)
{
    auto *edit = child<QLineEdit>(form, box);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
    QTest::keyClicks(edit, digits);
}

void Ven111FrontDoorTest::opensWithTheSessionsDefaults_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("language");
    for (const char *user : {"ANA", "BRUNO", "CARLOS"})
        for (int language = 1; language <= 3; ++language)
            QTest::addRow("%s, language %d", user, language)
                << QString::fromLatin1(user) << (QByteArray(user) == "ANA" ? 2 : 1) << language;
}

// Opened modally, as the host's default: the company list holds the user's companies with the
// current one chosen, both dates are the server's date, and the labels say "all".
void Ven111FrontDoorTest::opensWithTheSessionsDefaults()
{
    QFETCH(QString, user);
    QFETCH(int, company);
    QFETCH(int, language);
    handOver(user, company, language);
    QSqlQuery allowed(erp->db());
    QVERIFY(allowed.exec(QStringLiteral("SELECT e.codigo_empresa FROM norda_fis__empresa e WHERE "
                                        "norda__permissao_empresa(e.codigo_empresa) = 1 ORDER BY 1")));
    QList<int> expected;
    while (allowed.next()) expected << allowed.value(0).toInt();
    QVERIFY(expected.contains(company));

    Windows windows;
    QList<int> listed;
    int chosen = -1;
    QStringList dates, labels;
    windows.on[QStringLiteral("F_RComissoesFaturamentoLiquidacao")] = [&](QWidget *form) {
        auto *empresas = child<QComboBox>(form, "cmbEmpresa");
        for (int i = 0; i < empresas->count(); ++i) listed << empresas->itemData(i).toInt();
        chosen = empresas->currentData().toInt();
        dates << child<QLineEdit>(form, "edtDataFatIni")->displayText() << child<QLineEdit>(form, "edtDataFatFim")->displayText();
        labels << child<QLabel>(form, "lnlEquipeVenda")->text() << child<QLabel>(form, "lblRep")->text();
        shoot(form, QStringLiteral("VEN111_%1_language%2").arg(user).arg(language));
        child<QToolButton>(form, "B_Sair")->click();
    };
    const QDate before = QDate::currentDate();
    Ex_F_RComissoesFaturamentoLiquidacao(0, 1);
    const QDate after = QDate::currentDate();

    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, expected);
    QCOMPARE(chosen, company);
    QCOMPARE(dates.size(), 2);
    for (const QString &d : dates)
        QVERIFY2(d == before.toString("dd/MM/yyyy") || d == after.toString("dd/MM/yyyy"), qPrintable(d));
    QCOMPARE(labels, (QStringList{"< Todas >", "< Todos >"}));
    QVERIFY(!visibleWindow(QStringLiteral("F_RComissoesFaturamentoLiquidacao")));
}

// Typed into the agent box and left with Tab: a valid agent shows his name, an invalid one gets
// the warning, an emptied box and the focus back.
void Ven111FrontDoorTest::agentCheck()
{
    handOver(QStringLiteral("ANA"), 1);
    Windows windows;
    QWidget *form = openModeless();
    QVERIFY(form);
    auto *agent = child<QLineEdit>(form, "edtRep");
    auto *name = child<QLabel>(form, "lblRep");

    QTest::mouseClick(agent, Qt::LeftButton);
    QTest::keyClicks(agent, QStringLiteral("1"));
    QTest::keyClick(agent, Qt::Key_Tab);
    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    QCOMPARE(name->text(),
             erp->scalar("SELECT razao_social FROM norda_fin__representante WHERE codigo_representante = 1").toString());

    QTest::mouseClick(agent, Qt::LeftButton);
    QTest::keyClick(agent, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(agent, QStringLiteral("999"));
    QTest::keyClick(agent, Qt::Key_Tab);
    QCOMPARE(windows.boxes, QStringList{kRepresentanteInvalido});
    QCOMPARE(name->text(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), agent);
    QCOMPARE(agent->text(), QStringLiteral("0"));

    // Esc leaves the screen from the agent box as from any other control.
    QTest::keyClick(agent, Qt::Key_Escape);
    QTRY_VERIFY(!form->isVisible());
}

// The agent's name takes the room beside its box: whole while it fits there, else shortened with
// an ellipsis and whole in the tooltip; the report header gets it whole either way.
void Ven111FrontDoorTest::agentNameShowsWhole_data()
{
    QTest::addColumn<QString>("agentName");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("wider than the designed 222 pixels") << QString::fromUtf8("Alfa Representações Comerciais do Planalto Ltda") << false;
    QTest::newRow("wider than the room beside the box")
        << QString::fromUtf8("Alfa Representações Comerciais de Carnes, Embutidos e Derivados do Planalto Médio Ltda") << true;
}

void Ven111FrontDoorTest::agentNameShowsWhole()
{
    QFETCH(QString, agentName);
    QFETCH(bool, shortened);
    handOver(QStringLiteral("ANA"), 1);
    QSqlQuery rename(erp->db());
    rename.prepare(QStringLiteral("UPDATE norda_fin__representante SET razao_social = ? WHERE codigo_representante = 1"));
    rename.addBindValue(agentName);
    QVERIFY(rename.exec());
    Windows windows;
    QWidget *form = openModeless();
    QVERIFY(form);
    auto *agent = child<QLineEdit>(form, "edtRep");
    auto *name = child<QLabel>(form, "lblRep");
    QTest::mouseClick(agent, Qt::LeftButton);
    QTest::keyClicks(agent, QStringLiteral("1"));
    QTest::keyClick(agent, Qt::Key_Tab);
    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    QCOMPARE(name->text(), agentName);
    // The label reaches to the window's edge, and its text is drawn whole or shortened.
    QVERIFY(name->geometry().right() < form->width());
    QVERIFY(name->width() > 222);
    QCOMPARE(name->fontMetrics().horizontalAdvance(agentName) > name->contentsRect().width(), shortened);
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), name->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(name, &tip);
    if (shortened) QTRY_COMPARE(QToolTip::text(), agentName);
    else QVERIFY(!QToolTip::isVisible() || QToolTip::text() != agentName);
    QToolTip::hideText();
    shoot(form, shortened ? QStringLiteral("VEN111_agent_shortened") : QStringLiteral("VEN111_agent_whole"));
    QTest::keyClick(agent, Qt::Key_Escape);
    QTRY_VERIFY(!form->isVisible());
}

// A date box showing a date that is none is named when the report is asked for, and the box gets
// the focus; one typed over into a year before 1900 is flagged as soon as it is whole. An empty
// box keeps the screen's own message.
void Ven111FrontDoorTest::datesThatAreNoneAreNamed_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<int>("clickAt");      // the place clicked in the filled box; -1: select all
    QTest::addColumn<QString>("typed");    // empty: the box emptied
    QTest::addColumn<QString>("shows");    // {dm}: the day and month the box held
    QTest::addColumn<QString>("message");
    QTest::newRow("impossible day") << QByteArray("edtDataFatIni") << 0 << "31022026" << "31/02/2026"
                                    << QString::fromUtf8("Data Inicial do Faturamento inválida: 31/02/2026");
    QTest::newRow("year typed over to 1062") << QByteArray("edtDataFatFim") << 6 << "1062" << "{dm}1062"
                                             << QString::fromUtf8("Data Final do Faturamento inválida: {dm}1062");
    QTest::newRow("half typed") << QByteArray("edtDataFatFim") << -1 << "3012" << "30/12/____"
                                << QString::fromUtf8("Data Final do Faturamento inválida: 30/12/____");
    QTest::newRow("emptied") << QByteArray("edtDataFatIni") << -1 << "" << "__/__/____"
                             << QStringLiteral("Informe a Data do Faturamento!");
}

void Ven111FrontDoorTest::datesThatAreNoneAreNamed()
{
    QFETCH(QByteArray, box);
    QFETCH(int, clickAt);
    QFETCH(QString, typed);
    QFETCH(QString, shows);
    QFETCH(QString, message);
    handOver(QStringLiteral("ANA"), 1);
    Windows windows;
    QWidget *form = openModeless();
    QVERIFY(form);
    auto *edit = child<QLineEdit>(form, box.constData());
    const QString dm = edit->displayText().left(6);
    shows.replace(QLatin1String("{dm}"), dm);
    message.replace(QLatin1String("{dm}"), dm);
    if (clickAt < 0) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        // A click between two digits of the filled box, where the user aims.
        const QString text = edit->displayText();
        const int x = edit->textMargins().left() + 2 + edit->fontMetrics().horizontalAdvance(text.left(clickAt))
                      + edit->fontMetrics().horizontalAdvance(text.at(clickAt)) / 3;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
        QCOMPARE(edit->cursorPosition(), clickAt);
    }
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->displayText(), shows);
    const bool whole = !shows.contains(QLatin1Char('_'));
    QCOMPARE(edit->toolTip(), whole ? QString::fromUtf8("Data inválida") : QString());
    if (whole) shoot(form, QStringLiteral("VEN111_date_flagged"));

    QTest::mouseClick(child<QToolButton>(form, "B_Visualiza"), Qt::LeftButton);
    QTRY_COMPARE(windows.boxes, QStringList{message});
    QVERIFY(!visibleWindow(QStringLiteral("TF_Preview")));
    if (!typed.isEmpty()) QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTRY_VERIFY(!form->isVisible());
}

// A period typed into the date boxes gives a preview whose "Total Geral:" line carries the very
// figures the unattended run writes for the same filters.
void Ven111FrontDoorTest::typedPeriodPreviewsTheBatchsTotals()
{
    handOver(QStringLiteral("ANA"), 1);
    Windows windows;
    QWidget *form = openForTheQuarter();
    QVERIFY(form);
    QCOMPARE(child<QLineEdit>(form, "edtDataFatIni")->displayText(), QStringLiteral("01/07/2026"));
    QCOMPARE(child<QLineEdit>(form, "edtDataFatFim")->displayText(), QStringLiteral("30/09/2026"));

    QStringList lastPage;
    int pages = 0;
    windows.on[QStringLiteral("TF_Preview")] = [&](QWidget *preview) {
        auto *viewer = child<TPageViewer>(preview, "ppViewer1");
        QTRY_VERIFY(viewer->Document() && !viewer->Generating());
        pages = viewer->PageCount();
        lastPage = viewer->Document()->PageTexts(pages - 1);
        shoot(preview, QStringLiteral("VEN111_preview"));
        QTest::keyClick(preview, Qt::Key_Escape);
    };
    QTest::mouseClick(child<QToolButton>(form, "B_Visualiza"), Qt::LeftButton);
    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    QVERIFY(pages > 0);
    QVERIFY(lastPage.contains(QStringLiteral("Total Geral:")));

    QProcess batch;
    batch.start(QStringLiteral(VELMORA_BATCH_PROGRAM),
                {"--database", erp->path(), "--user", "ANA", "--company", "1", "--from", "2026-07-01", "--to", "2026-09-30"});
    QVERIFY(batch.waitForFinished(120000));
    QCOMPARE(batch.exitCode(), 0);
    QStringList grand;
    for (const QByteArray &line : batch.readAllStandardOutput().split('\n'))
        if (line.startsWith("GRAND_TOTAL,")) grand = QString::fromUtf8(line).split(QLatin1Char(','));
    QCOMPARE(grand.size(), 16);
    // Rate, then invoiced quantity, weight, value, received quantity, weight, value, commission.
    for (int column : {5, 8, 9, 10, 11, 12, 13, 14})
        QVERIFY2(lastPage.contains(brazilian(grand.at(column))), qPrintable(grand.at(column) + " " + lastPage.join('|')));
}

// The database refuses the run: the error dialog shows the message the database words, closes
// with Enter, and the screen can run again.
void Ven111FrontDoorTest::databaseErrorShowsTheErrorDialog()
{
    handOver(QStringLiteral("ANA"), 1, 1, QStringLiteral("database"));
    Windows windows;
    QWidget *form = openModeless();
    QVERIFY(form);
    QStringList messages;
    windows.on[QStringLiteral("F_Erro")] = [&](QWidget *dialog) {
        auto *memo = child<QPlainTextEdit>(dialog, "Memo1");
        QTRY_VERIFY(memo->hasFocus());
        messages << memo->toPlainText();
        shoot(dialog, QStringLiteral("F_Erro_database"));
        QTest::keyClick(memo, Qt::Key_Return);     // "Fechar"
        QVERIFY(!dialog->isVisible());
    };
    auto *visualiza = child<QToolButton>(form, "B_Visualiza");
    QTest::mouseClick(visualiza, Qt::LeftButton);
    QCOMPARE(messages, QStringList{"O registro está sendo alterado por outro usuário. Aguarde alguns instantes e tente novamente."});
    QVERIFY(!visibleWindow(QStringLiteral("F_Erro")));
    QVERIFY(form->isVisible());
    QTest::mouseClick(visualiza, Qt::LeftButton);
    QCOMPARE(messages.size(), 2);
    QVERIFY(windows.boxes.isEmpty());
}

// The online accounting posting refuses the run: the inconsistency list shows what it recorded,
// Esc closes it, and the recorded rows are gone.
void Ven111FrontDoorTest::refusedPostingShowsTheInconsistencyList()
{
    handOver(QStringLiteral("ANA"), 1, 1, QStringLiteral("ctb-online"));
    Windows windows;
    QWidget *form = openModeless();
    QVERIFY(form);
    int rows = -1;
    windows.on[QStringLiteral("F_ProcessarContabilizacaoInconsistencia")] = [&](QWidget *list) {
        QTRY_VERIFY(list->isActiveWindow());
        rows = child<QTableView>(list, "cxGrid1DBTableView1")->model()->rowCount();
        shoot(list, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
        QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Escape);
    };
    QTest::mouseClick(child<QToolButton>(form, "B_Visualiza"), Qt::LeftButton);
    QCOMPARE(rows, 3);
    QTRY_VERIFY(!visibleWindow(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")));
    QCOMPARE(erp->scalar("select count(*) from norda_fis__inconsistencia_contabilizacao").toInt(), 0);
    QVERIFY(form->isVisible());
    QVERIFY(windows.boxes.isEmpty());
}

void Ven111FrontDoorTest::linesOpenTheRowsBehindThem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("way");
    QTest::newRow("detail, double click") << "detail" << "double click";
    QTest::newRow("detail, menu") << "detail" << "menu";
    QTest::newRow("summary, double click") << "summary" << "double click";
    QTest::newRow("grand total, Ctrl+D") << "total" << "Ctrl+D";
    QTest::newRow("subtotal, double click") << "subtotal" << "double click";
    QTest::newRow("subtotal, menu") << "subtotal" << "menu";
}

// In the preview, on a page other than the first and at a zoom of the user's choice, a detail
// line, a summary line or the grand total opens the list of the rows behind it: its footer
// carries the very figures the line prints, and Esc goes back to the same page, zoom and
// scroll position. A subtotal opens nothing.
void Ven111FrontDoorTest::linesOpenTheRowsBehindThem()
{
    QFETCH(QString, line);
    QFETCH(QString, way);
    handOver(QStringLiteral("ANA"), 1);
    Windows windows;
    QWidget *form = openForTheQuarter();
    QVERIFY(form);

    int lists = 0;
    QStringList footer, rates;
    QString caption;
    windows.on[QStringLiteral("F_ConsultaDetalhe")] = [&](QWidget *list) {
        ++lists;
        QTRY_VERIFY(list->isActiveWindow());
        caption = list->windowTitle();
        auto *grid = child<QTableView>(list, "Grade");
        auto *foot = child<QTableView>(list, "Rodape");
        QVERIFY(grid->model()->rowCount() > 0);
        auto column = [&](const QString &title) {
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
            return -1;
        };
        for (const char *title : {"Qtde Fat.", "Peso Fat.", "Valor Fat.", "Qtde Rec.", "Peso Rec.", "Valor Rec.", "Comissão"})
            footer << foot->model()->index(0, column(QString::fromUtf8(title))).data().toString();
        // A summary line and the total gather many teams' and agents' rows: they say whose each is.
        const bool whose = line != QStringLiteral("detail");
        QCOMPARE(column(QStringLiteral("Equipe")) >= 0, whose);
        QCOMPARE(column(QStringLiteral("Agente")) >= 0, whose);
        const int rate = column(QStringLiteral("% Com."));
        for (int r = 0; r < grid->model()->rowCount(); ++r) rates << grid->model()->index(r, rate).data().toString();
        rates.removeDuplicates();
        // Numbers stand right-aligned in their cells.
        const QModelIndex value = grid->model()->index(0, column(QStringLiteral("Valor Fat.")));
        QVERIFY(value.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        // As on a 1280-pixel screen, where every column shows.
        if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS")) list->resize(std::max(list->width(), 1240), list->height());
        shoot(list, QStringLiteral("VEN111_detalhe_%1").arg(line));
        QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Escape);
    };

    PrintedLine target;
    bool menuEnabled = false;
    windows.on[QStringLiteral("TF_Preview")] = [&](QWidget *preview) {
        auto *viewer = child<TPageViewer>(preview, "ppViewer1");
        QTRY_VERIFY(preview->isActiveWindow());
        QTRY_VERIFY(viewer->Document() && !viewer->Generating());
        const TReportDocument &doc = *viewer->Document();
        // The lines of the body (detail rows and subtotals) and of the summary ("Resumo" on).
        QList<PrintedLine> body, summary, total;
        bool inSummary = false;
        for (int p = 0; p < doc.PageCount(); ++p)
            for (const PrintedLine &l : printedLines(doc, p)) {
                if (l.texts.contains(QStringLiteral("Resumo"))) inSummary = true;
                if (l.texts.contains(QStringLiteral("Total Geral:"))) total << l;
                else if (inSummary && l.figures.size() == 8) summary << l;
                else if (!inSummary && l.figures.size() >= 7) body << l;
            }
        auto pick = [&](const QList<PrintedLine> &from, int figures) {
            // On a page past the first where there is one.
            for (const PrintedLine &l : from)
                if (l.figures.size() == figures && l.page > 0) return l;
            for (const PrintedLine &l : from)
                if (l.figures.size() == figures) return l;
            return PrintedLine();
        };
        if (line == "detail") target = pick(body, 8);
        else if (line == "subtotal") target = pick(body, 7);
        else if (line == "summary") target = pick(summary, 8);
        else target = total.value(0);
        QVERIFY2(target.page >= 0, qPrintable(line));

        // The user pages to the line and zooms in.
        while (viewer->AbsolutePageNo() - 1 < target.page)
            QTest::mouseClick(child<QToolButton>(preview, "SpeedButton5"), Qt::LeftButton);
        child<QComboBox>(preview, "AdrockComboBox1")->setCurrentText(QStringLiteral("150%"));
        const QPointF at(200, target.y + 1.5);    // among the line's figures
        viewer->VertScrollBar()->setValue(onScreen(viewer, at).y() - viewer->viewport()->height() / 2);
        viewer->HorzScrollBar()->setValue(onScreen(viewer, at).x() - viewer->viewport()->width() / 2);
        const int page = viewer->AbsolutePageNo(), v = viewer->VertScrollBar()->value(), h = viewer->HorzScrollBar()->value();
        const QPoint point = onScreen(viewer, at);
        QVERIFY(viewer->viewport()->rect().contains(point));

        QWidget *vp = viewer->viewport();
        if (way == "double click") {
            QTest::mouseDClick(vp, Qt::LeftButton, {}, point);
        } else if (way == "Ctrl+D") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, point);
            QTest::keyClick(preview->focusWidget(), Qt::Key_D, Qt::ControlModifier);
        } else {
            auto *detalhar = preview->findChild<QAction *>(QStringLiteral("Detalhar1"));
            windows.on[QStringLiteral("PopupMenu1")] = [&, detalhar](QWidget *menu) {
                menuEnabled = detalhar->isEnabled();
                if (menuEnabled) static_cast<QMenu *>(menu)->setActiveAction(detalhar);
                QTest::keyClick(menu, menuEnabled ? Qt::Key_Return : Qt::Key_Escape);
            };
            QTest::mousePress(vp, Qt::RightButton, {}, point);
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, vp->mapToGlobal(point));
            QApplication::sendEvent(vp, &event);
            QTest::mouseRelease(vp, Qt::RightButton, {}, point);
        }
        QTRY_VERIFY(!visibleWindow(QStringLiteral("F_ConsultaDetalhe")));
        QVERIFY(preview->isVisible());
        QCOMPARE(viewer->AbsolutePageNo(), page);
        QCOMPARE(child<QLineEdit>(preview, "NumEdit1")->text(), QString::number(page));
        QCOMPARE(viewer->Zoom(), 1.5);
        QCOMPARE(viewer->VertScrollBar()->value(), v);
        QCOMPARE(viewer->HorzScrollBar()->value(), h);
        shoot(preview, QStringLiteral("VEN111_preview_after_%1").arg(line));
        QTest::keyClick(preview, Qt::Key_Escape);
    };
    QTest::mouseClick(child<QToolButton>(form, "B_Visualiza"), Qt::LeftButton);
    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    QVERIFY(!visibleWindow(QStringLiteral("TF_Preview")));
    if (way == "menu") QCOMPARE(menuEnabled, line != "subtotal");
    if (line == "subtotal") {
        QCOMPARE(lists, 0);
        return;
    }
    QCOMPARE(lists, 1);
    // Quantity, weight and value invoiced and received, and the commission, as the line prints
    // them (its rate comes between the received value and the commission).
    QStringList printed = target.figures;
    printed.removeAt(6);
    QCOMPARE(footer, printed);
    if (line == "detail") {
        QCOMPARE(rates, QStringList{target.figures.at(6)});
        QVERIFY2(caption.contains(target.figures.at(6)), qPrintable(caption));
    }
    QVERIFY2(!caption.isEmpty(), qPrintable(caption));
}

QTEST_MAIN(Ven111FrontDoorTest)
#include "tst_ven111_frontdoor.moc"
