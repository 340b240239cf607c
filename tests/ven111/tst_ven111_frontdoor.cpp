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
#include "reportkit/C_Print_Form5.h"
#include "reportkit/U_ConsultaDetalhe.h"
#include "reportkit/U_RelatorioExportar.h"
#include "platform/report/DisplayFormat.h"
#include "tests/report/XlsxReader.h"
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
#include <QProgressBar>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>
#include <functional>

namespace {

// A clerk's screen, 1366 × 768, where the test shows its windows offscreen (under X the
// display's own).
[[maybe_unused]] const bool g_clerksScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return false;
    static QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly)) return false;
    config.write(R"({"screens": [{"name": "clerk", "x": 0, "y": 0, "width": 1366, "height": 768,
                                 "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    return true;
}();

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

// The ERP's schema as it is: a team code, an item's rate and a price table's number may be
// NULL. Some are: every seventh order's item rates, the most used table's number, one team's code.
void makeKeysNullable(ErpFixture &erp)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
        db.setDatabaseName(erp.path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA schema_version")) && q.next());
        const int version = q.value(0).toInt();
        const QString nullable[] = {
            QStringLiteral("PRAGMA writable_schema = ON"),
            QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, 'numero_tabela INTEGER NOT NULL', 'numero_tabela INTEGER')"
                           " WHERE name = 'norda_ven__tabela_preco'"),
            QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, 'comissao REAL NOT NULL', 'comissao REAL')"
                           " WHERE name = 'norda_ven__item_pedido'"),
            QStringLiteral("PRAGMA schema_version = %1").arg(version + 1),
            QStringLiteral("PRAGMA writable_schema = OFF"),
        };
        for (const QString &sql : nullable) QVERIFY2(q.exec(sql), qPrintable(sql + q.lastError().text()));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    erp.exec(QStringLiteral("UPDATE norda_ven__tabela_preco SET numero_tabela = NULL WHERE sequencial_tabela_preco ="
                            " (SELECT sequencial_tabela_preco FROM norda_ven__pedido GROUP BY 1 ORDER BY count(*) DESC LIMIT 1)"));
    erp.exec(QStringLiteral("UPDATE norda_ven__item_pedido SET comissao = NULL WHERE sequencial_pedido % 7 = 0"));
}

// Every column of a list shows in its window without a horizontal scroll bar; a figure is never
// cut (its column is as wide as its widest text, the footer's included).
void allColumnsShow(QWidget *list)
{
    auto *grid = list->findChild<QTableView *>(QStringLiteral("Grade"));
    auto *foot = list->findChild<QTableView *>(QStringLiteral("Rodape"));
    QVERIFY(list->frameGeometry().width() <= list->screen()->availableGeometry().width());
    int columns = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) columns += grid->columnWidth(c);
    QVERIFY2(columns <= grid->viewport()->width(), qPrintable(QStringLiteral("%1 > %2 (window %3 of %4)").arg(columns).arg(grid->viewport()->width()).arg(list->width()).arg(list->screen()->availableGeometry().width())));
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    QFont bold = foot->font();
    bold.setBold(true);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!(grid->model()->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight)) continue;
        int widest = QFontMetrics(bold).horizontalAdvance(foot->model()->index(0, c).data().toString());
        for (int r = 0; r < std::min(grid->model()->rowCount(), 200); ++r)
            widest = std::max(widest, grid->fontMetrics().horizontalAdvance(grid->model()->index(r, c).data().toString()));
        QVERIFY2(grid->columnWidth(c) > widest, qPrintable(grid->model()->headerData(c, Qt::Horizontal).toString()));
    }
}

// A code typed into the agent box over what it held, and the box left with Tab.
void typeAgent(QLineEdit *agent, const QString &code)
{
    QTest::mouseClick(agent, Qt::LeftButton);
    QTest::keyClick(agent, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(agent, code);
    QTest::keyClick(agent, Qt::Key_Tab);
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
    void escStopsTheListWhileItReads();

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

    typeAgent(agent, QStringLiteral("1"));
    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    QCOMPARE(name->text(),
             erp->scalar("SELECT razao_social FROM norda_fin__representante WHERE codigo_representante = 1").toString());

    typeAgent(agent, QStringLiteral("999"));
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
    typeAgent(agent, QStringLiteral("1"));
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
    // On the ERP's schema, where the report keeps lines whose keys are NULL.
    QTest::newRow("detail with a NULL rate, double click") << "detail, NULL rate" << "double click";
    QTest::newRow("summary with a NULL table, double click") << "summary, NULL table" << "double click";
}

// In the preview, on a page other than the first and at a zoom of the user's choice, a detail
// line, a summary line or the grand total opens the list of the rows behind it: its footer
// carries the very figures the line prints, and Esc goes back to the same page, zoom and
// scroll position. A subtotal opens nothing.
void Ven111FrontDoorTest::linesOpenTheRowsBehindThem()
{
    QFETCH(QString, line);
    QFETCH(QString, way);
    const bool nullKeys = line.contains(QStringLiteral("NULL"));
    handOver(QStringLiteral("ANA"), 1);
    if (nullKeys) makeKeysNullable(*erp);
    if (QTest::currentTestFailed()) return;
    Windows windows;
    QWidget *form = openForTheQuarter();
    QVERIFY(form);

    int lists = 0;
    QStringList footer, rates;
    QString caption;
    windows.on[QStringLiteral("F_ConsultaDetalhe")] = [&](QWidget *list) {
        ++lists;
        // A check that fails here returns at once: the list is closed all the same.
        const auto closer = std::shared_ptr<void>(nullptr, [window = QPointer<QWidget>(list)](void *) {
            if (window && window->isVisible()) window->close();
        });
        QTRY_VERIFY(list->isActiveWindow());
        caption = list->windowTitle();
        auto *grid = child<QTableView>(list, "Grade");
        auto *foot = child<QTableView>(list, "Rodape");
        // Up before its rows, with a sign that they are coming; then every row and the footer.
        QTRY_VERIFY(!child<QProgressBar>(list, "Progresso")->isVisible());
        QVERIFY(grid->model()->rowCount() > 0);
        static const QRegularExpression counted(QStringLiteral("^Total: (1 linha|\\d{1,3}(\\.\\d{3})* linhas)$"));
        const QString count = foot->model()->index(0, 0).data().toString();
        QVERIFY2(counted.match(count).hasMatch(), qPrintable(count));
        QCOMPARE(count.section(' ', 1, 1).remove('.').toInt(), grid->model()->rowCount());
        auto column = [&](const QString &title) {
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
            return -1;
        };
        for (const char *title : {"Qtde Fat.", "Peso Fat.", "Valor Fat.", "Qtde Rec.", "Peso Rec.", "Valor Rec.", "Comissão"})
            footer << foot->model()->index(0, column(QString::fromUtf8(title))).data().toString();
        // A summary line and the total gather many teams' and agents' rows: they say whose each is.
        const bool whose = !line.startsWith(QStringLiteral("detail"));
        QCOMPARE(column(QStringLiteral("Equipe")) >= 0, whose);
        QCOMPARE(column(QStringLiteral("Agente")) >= 0, whose);
        const int rate = column(QStringLiteral("% Com."));
        for (int r = 0; r < grid->model()->rowCount(); ++r) rates << grid->model()->index(r, rate).data().toString();
        rates.removeDuplicates();
        // Numbers stand right-aligned in their cells.
        const QModelIndex value = grid->model()->index(0, column(QStringLiteral("Valor Fat.")));
        QVERIFY(value.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        if (line == "summary") {
            // "Exportar": the rows in the list's words, read back from the file.
            TF_Print_Form5::SetSpreadsheetOpeners([](const QString &) { return true; },
                                                  [](const QString &, const QStringList &) { return true; });
            const QString file = tmp.filePath(QStringLiteral("linhas.xlsx"));
            QFile::remove(file);
            windows.on[QStringLiteral("TF_RelatorioExportar")] = [file](QWidget *window) {
                auto *dlg = qobject_cast<TF_RelatorioExportar *>(window);
                QVERIFY(dlg);
                dlg->caminho->setFocus();
                QTest::keyClicks(dlg->caminho, file);
                QTest::mouseClick(dlg->B_Localiza, Qt::LeftButton);
                dlg->close();
            };
            QTest::mouseClick(child<QToolButton>(list, "B_Exportar"), Qt::LeftButton);
            QTRY_VERIFY(QFile::exists(file));
            QTRY_VERIFY(!windows.boxes.isEmpty());
            QVERIFY(windows.boxes.takeLast().startsWith(QString::fromUtf8("Exportação concluída!")));
            const int rows = grid->model()->rowCount();
            const auto cell = [&](int c, int r) { return xlsxCell(file, 1, QString(QChar('A' + c)) + QString::number(r)); };
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                QCOMPARE(cell(c, 1).value, title);
                const bool figure = grid->model()->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
                if (title == QStringLiteral("Data")) QCOMPARE(cell(c, 2).kind, QStringLiteral("d"));
                if (!figure) continue;
                // Typed, in the list's decimals; the totals row prints as the footer does.
                const QString format = title.startsWith(QStringLiteral("Qtde")) ? QStringLiteral("#,##0.000")
                                                                                 : QStringLiteral("#,##0.00");
                QCOMPARE(cell(c, 2).kind, QStringLiteral("n"));
                QCOMPARE(cell(c, 2).format, format);
                const QString footerText = foot->model()->index(0, c).data().toString();
                if (footerText.isEmpty()) continue;
                QCOMPARE(cell(c, rows + 2).format, format);
                QCOMPARE(DisplayFormat::FormatDecimal(QString(format).replace("#,##0", "#,0"), TDecimal::FromText(cell(c, rows + 2).value)),
                         footerText);
            }
            QCOMPARE(cell(0, rows + 2).value, count);
            QVERIFY(xlsxPart(file, QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("state=\"frozen\"")));
        }
        // On a clerk's screen every column shows as the window opens.
        if (list->screen()->availableGeometry().width() >= 1366) allColumnsShow(list);
        shoot(list, QStringLiteral("VEN111_detalhe_%1").arg(QString(line).replace(QRegularExpression("\\W+"), "_")));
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
        // A line whose key is NULL prints it empty: a detail line its rate (7 figures and its
        // table number), a summary line its table number (figures only).
        static const QRegularExpression number(QStringLiteral("^\\d+$"));
        const auto only = [](const QList<PrintedLine> &from, const std::function<bool(const PrintedLine &)> &keep) {
            QList<PrintedLine> out;
            for (const PrintedLine &l : from)
                if (keep(l)) out << l;
            return out;
        };
        if (line == "detail") target = pick(body, 8);
        else if (line == "subtotal") target = pick(body, 7);
        else if (line == "summary") target = pick(summary, 8);
        else if (line == "detail, NULL rate")
            target = pick(only(body, [](const PrintedLine &l) { return l.figures.size() == 7 && !l.texts.filter(number).isEmpty(); }), 7);
        else if (line == "summary, NULL table")
            target = pick(only(summary, [](const PrintedLine &l) { return l.texts.size() == l.figures.size(); }), 8);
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
    if (line != "detail, NULL rate") printed.removeAt(6);
    QCOMPARE(footer, printed);
    if (line == "detail, NULL rate") QCOMPARE(rates, QStringList{QString()});
    if (line == "detail") {
        QCOMPARE(rates, QStringList{target.figures.at(6)});
        QVERIFY2(caption.contains(target.figures.at(6)), qPrintable(caption));
    }
    QVERIFY2(!caption.isEmpty(), qPrintable(caption));
}

// The grand total's list: Esc while its rows come in stops the reading (the footer is never
// summed) and goes back to the preview, without a word.
void Ven111FrontDoorTest::escStopsTheListWhileItReads()
{
    handOver(QStringLiteral("ANA"), 1);
    Windows windows;
    QWidget *form = openForTheQuarter();
    QVERIFY(form);
    bool readingAtEsc = false, stopped = false;
    int shownAtEsc = -1;
    windows.on[QStringLiteral("F_ConsultaDetalhe")] = [&](QWidget *window) {
        auto *list = qobject_cast<TF_ConsultaDetalhe *>(window);
        QVERIFY(list);
        QVERIFY(child<QProgressBar>(list, "Progresso")->isVisible());
        // Esc as the first rows show.
        auto *grid = child<QTableView>(list, "Grade");
        QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, list, [&, list, grid] {
            if (shownAtEsc >= 0) return;
            readingAtEsc = list->Lendo();
            shownAtEsc = grid->model()->rowCount();
            QObject::connect(list, &TF_ConsultaDetalhe::Lido, list,
                             [&, list] { stopped = list->TotalTexto(0).startsWith(QStringLiteral("Lendo")); });
            QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Escape);
        });
    };
    windows.on[QStringLiteral("TF_Preview")] = [&](QWidget *preview) {
        auto *viewer = child<TPageViewer>(preview, "ppViewer1");
        QTRY_VERIFY(preview->isActiveWindow());
        QTRY_VERIFY(viewer->Document() && !viewer->Generating());
        while (viewer->AbsolutePageNo() < viewer->PageCount())
            QTest::mouseClick(child<QToolButton>(preview, "SpeedButton5"), Qt::LeftButton);
        // The grand total is the last page's last line with figures: click it, then Ctrl+D.
        QList<PrintedLine> lines = printedLines(*viewer->Document(), viewer->PageCount() - 1);
        PrintedLine total;
        for (const PrintedLine &l : lines)
            if (l.texts.contains(QStringLiteral("Total Geral:"))) total = l;
        QVERIFY(total.page >= 0);
        const QPointF at(200, total.y + 1.5);
        viewer->VertScrollBar()->setValue(onScreen(viewer, at).y() - viewer->viewport()->height() / 2);
        viewer->HorzScrollBar()->setValue(onScreen(viewer, at).x() - viewer->viewport()->width() / 2);
        QVERIFY(viewer->viewport()->rect().contains(onScreen(viewer, at)));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, onScreen(viewer, at));
        QTest::keyClick(preview->focusWidget(), Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(!visibleWindow(QStringLiteral("F_ConsultaDetalhe")));
        QVERIFY(preview->isVisible());
        QTest::keyClick(preview, Qt::Key_Escape);
    };
    QTest::mouseClick(child<QToolButton>(form, "B_Visualiza"), Qt::LeftButton);
    QVERIFY2(windows.boxes.isEmpty(), qPrintable(windows.boxes.join('\n')));
    QVERIFY(readingAtEsc);
    QVERIFY(stopped);
    QVERIFY(shownAtEsc > 0);
}

QTEST_MAIN(Ven111FrontDoorTest)
#include "tst_ven111_frontdoor.moc"
