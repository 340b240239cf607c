// Report VEN111 as a user meets it: the filter screen on the demo database (user ANA), its
// checks and messages, the run to the preview and to the printer, and the printed form.
#include "data/Utilities.h"
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/U_Preview.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"
#include "dialogs/DateEdit.h"
#include "dialogs/NumEdit.h"
#include "tests/support/ErpFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// These two dates serve every test that needs a quarter with rows, and runChecks swaps them to get
// a final date before the initial one. printedFormReadsRight spells the period out as "01/07/2026
// a 30/09/2026", so a change here has to be made there too.
const QDate kFirst(2026, 7, 1), kLast(2026, 9, 30);

// The "-" sends the text to standard output and -layout keeps figures of one printed line
// together. If the tool cannot be started the result is an empty string, and the callers' searches
// then find nothing.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

class Ven111ScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { LibExit(); }
    void init();
    void cleanup();
    void opensWithTheSessionsDefaults();
    void runChecks_data();
    void runChecks();
    void agentCheck_data();
    void agentCheck();
    void teamList_data();
    void teamList();
    void lastDayCountsWhole_data();
    void lastDayCountsWhole();
    void previewShowsTheReport();
    void previewWithAFailingAgentInTheBox();
    void logoOfTheCurrentCompany();
    void printButtonPrints();
    void printedFormReadsRight();
    void everyDigitAndWhoseFigureItIs();
    void namesAndTotalsAcrossPages();

private:
    TF_RComissoesFaturamentoLiquidacao *form() { return m_form.get(); }
    // Writes the dates straight into the two boxes, with no typing or focus change. A null QDate
    // is how runChecks asks for a missing date.
    void setPeriod(const QDate &a, const QDate &b)
    {
        TF_RComissoesFaturamentoLiquidacao::SetDate(form()->edtDataFatIni, a);
        TF_RComissoesFaturamentoLiquidacao::SetDate(form()->edtDataFatFim, b);
    }
    bool previewAndClose(const QString &shot = QString());
    // Counts the rows under key 10, where the run writes one row per team code typed in the memo.
    int scratchRows() { return erp->scalar("SELECT COUNT(*) FROM norda__clausula_in WHERE chave = 10").toInt(); }

    // Declared before m_form so that, if cleanup did not run, the form would still be destroyed
    // before the database it reads.
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TF_RComissoesFaturamentoLiquidacao> m_form;
    // Every message box since the last init, in order; tests check both how many came and what
    // they said.
    QList<MessageBoxRecord> boxes;
    // Holds the PDFs and goes away with the test object, while the pictures under
    // /tmp/shots-ven111 stay for a person to look at.
    QTemporaryDir tmp;
};

void Ven111ScreenTest::initTestCase()
{
    // Set before ModuleStartup, because only default QLocale objects built after this call take
    // the new default.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Answering each box with mrOk lets a test run on without a person; the record is kept for the
    // checks.
    SetMessageBoxHook([this](const MessageBoxRecord &r) { boxes << r; return int(mrOk); });
    // Saving an image does not create its folder, so the folder has to exist before the first
    // screenshot.
    QDir().mkpath(QStringLiteral("/tmp/shots-ven111"));
    ModuleStartup();
}

// Runs before each test and each data row, so every case gets its own database and a newly opened
// form. The clock, the current company and the connection are all set before the form opens, since
// its defaults come from them.
void Ven111ScreenTest::init()
{
    erp = std::make_unique<ErpFixture>("ANA");
    // opensWithTheSessionsDefaults expects this day, 15 August 2026, in both date boxes.
    NordaErp::SetServerClockFixed(QDateTime(QDate(2026, 8, 15), QTime(10, 30)));
    // Makes company 1 current; logoOfTheCurrentCompany relies on it when it chooses company 2 on
    // the screen.
    erp->exec("SELECT norda__pkg_norda__set_empresa(1)");
    DBSync(0, erp->handle(), 0);
    boxes.clear();
    // Opened as the host opens it (modelessly, so the test goes on): showing fills the filters.
    Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    // Takes ownership of the form that the call above left in the global pointer, so the reset in
    // cleanup deletes it.
    m_form.reset(F_RComissoesFaturamentoLiquidacao);
    QVERIFY(m_form && m_form->isVisible());
}

// Undoes init in reverse: the form goes first, while the database behind its queries is still
// there, and the fixture last.
void Ven111ScreenTest::cleanup()
{
    m_form.reset();
    NordaErp::SetServerClockFixed(QDateTime());
    erp.reset();
}

void Ven111ScreenTest::opensWithTheSessionsDefaults()
{
    QCOMPARE(form()->cmbEmpresa->count(), 2);                      // ANA's companies
    QCOMPARE(form()->cmbEmpresa->currentData().toInt(), EmpresaAtual().toInt());
    // Only the start is compared, which keeps the company's name out of the test.
    QVERIFY(form()->cmbEmpresa->currentText().startsWith(QStringLiteral("( 0")));
    QCOMPARE(TF_RComissoesFaturamentoLiquidacao::DateOf(form()->edtDataFatIni), QDate(2026, 8, 15));
    QCOMPARE(TF_RComissoesFaturamentoLiquidacao::DateOf(form()->edtDataFatFim), QDate(2026, 8, 15));
    QCOMPARE(form()->lnlEquipeVenda->text(), QStringLiteral("< Todas >"));
    QCOMPARE(form()->lblRep->text(), QStringLiteral("< Todos >"));
    QCOMPARE(form()->windowTitle(), QStringLiteral("VEN111 - Relatório Análise Comissões Faturamento x Liquidação"));
    QCOMPARE(form()->size(), QSize(652, 234));
    QCOMPARE(form()->edtRep->geometry(), QRect(130, 146, 90, 21));
    // Tab order of the filters.
    QList<QWidget *> order;
    // Walks the focus chain from the company box and keeps the first five tab stops. Labels are
    // passed over, and so is a widget inside the one just taken, so an editor made of several
    // widgets counts once. The chain is a ring: with fewer than five stops the walk would come
    // round to cmbEmpresa again and the comparison below would fail.
    for (QWidget *w = form()->cmbEmpresa; order.size() < 5; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && !qobject_cast<QLabel *>(w)
            && (order.isEmpty() || !order.last()->isAncestorOf(w)))
            order << w;
    QCOMPARE(order, (QList<QWidget *>{form()->cmbEmpresa, form()->mmEquipe, form()->edtRep, form()->edtDataFatIni,
                                      form()->edtDataFatFim}));
    form()->show();
    // The window has to be on screen before it is grabbed for the picture.
    QVERIFY(QTest::qWaitForWindowExposed(form()));
    form()->grab().save(QStringLiteral("/tmp/shots-ven111/TF_RComissoesFaturamentoLiquidacao.png"));
}

void Ven111ScreenTest::runChecks_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("message");
    // -1 means the two rows put in beforehand must still be there; any other value is the exact
    // count expected after the run.
    QTest::addColumn<int>("scratchRowsAfter");
    QTest::newRow("no initial date") << QDate() << kLast << "Informe a Data do Faturamento!" << -1;
    QTest::newRow("no final date") << kFirst << QDate() << "Informe a Data do Faturamento!" << -1;
    QTest::newRow("final before initial") << kLast << kFirst << "Data Inicial do Faturamento não pode ser maior que a final!" << -1;
    // The dates are valid, so this run gets as far as writing the team list and only then finds no
    // rows. The memo holds one code, hence 1.
    QTest::newRow("nothing in the period") << QDate(2020, 1, 1) << QDate(2020, 1, 31) << "Não Existe Dados para Exibição" << 1;
}

void Ven111ScreenTest::runChecks()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, message);
    QFETCH(int, scratchRowsAfter);
    // Two old rows against one typed team make the outcomes distinct: 2 left means the list was
    // not touched, 1 means the old rows were replaced, and 3 would mean the new one was merely
    // added.
    erp->exec("INSERT INTO norda__clausula_in (chave, caracter) VALUES (10, 'old'), (10, 'older')");
    form()->mmEquipe->setPlainText(QStringLiteral("2"));
    setPeriod(from, to);
    form()->show();
    // Goes through the button, so the handler that shows the message and resets BotaoClicado is
    // tested along with the checks.
    QTest::mouseClick(form()->B_Visualiza, Qt::LeftButton);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, message);
    QCOMPARE(boxes.at(0).type, TMsgDlgType::Information);
    // The date checks stop before the scratch list is touched; the empty run writes it.
    QCOMPARE(scratchRows(), scratchRowsAfter < 0 ? 2 : scratchRowsAfter);
    // The flag has to be down again after a run that stopped early, as it is after one that
    // reached the preview.
    QVERIFY(!form()->BotaoClicado);
}

void Ven111ScreenTest::agentCheck_data()
{
    QTest::addColumn<int>("agent");
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("valid");
    QTest::newRow("agent of ANA's teams with orders") << 3 << 1 << QString() << true;
    QTest::newRow("unknown agent") << 999 << 1 << QString() << false;
    QTest::newRow("agent of another team") << 6 << 1 << QString() << false;
    // Agent 3 passes for company 1 in the first row; with his orders in company 2 deleted he must
    // fail there, which shows that the check looks at the chosen company's orders.
    QTest::newRow("agent of ANA's teams without orders in the company")
        << 3 << 2 << "DELETE FROM norda_ven__pedido WHERE codigo_representante = 3 AND codigo_empresa = 2" << false;
}

void Ven111ScreenTest::agentCheck()
{
    QFETCH(int, agent);
    QFETCH(int, company);
    QFETCH(QString, setup);
    QFETCH(bool, valid);
    // The orders must be gone before the focus leaves the agent box, because that is when they are
    // looked up.
    if (!setup.isEmpty()) erp->exec(setup);
    // Selects by the code stored as item data, so the order of the list does not matter; the next
    // line catches a company missing from it.
    form()->cmbEmpresa->setCurrentIndex(form()->cmbEmpresa->findData(company));
    QCOMPARE(form()->cmbEmpresa->currentData().toInt(), company);
    form()->show();
    // Focus changes reach the widgets only in an active window; without this wait, leaving the box
    // might not run the check.
    QVERIFY(QTest::qWaitForWindowActive(form()));
    form()->edtRep->setFocus();
    form()->edtRep->setValue(agent);
    form()->mmEquipe->setFocus();     // leaving the box runs the check
    if (valid) {
        QVERIFY(boxes.isEmpty());
        // The expected name is read from the same database, so a change in the demo data does not
        // break the test.
        QCOMPARE(form()->lblRep->text(),
                 erp->scalar(QString("SELECT razao_social FROM norda_fin__representante WHERE codigo_representante = %1").arg(agent)).toString());
        QCOMPARE(form()->edtRep->Value(), double(agent));
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text, QStringLiteral("Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!"));
        QCOMPARE(boxes.at(0).type, TMsgDlgType::Warning);
        QCOMPARE(form()->lblRep->text(), QString());
        QCOMPARE(form()->edtRep->Value(), 0.0);
        // Polled, because the focus may come back to the box only once pending events are handled.
        QTRY_COMPARE(QApplication::focusWidget(), form()->edtRep);
        // Compared a second time because the events handled during the wait could have changed the
        // label.
        QCOMPARE(form()->lblRep->text(), QString());
    }
}

void Ven111ScreenTest::teamList_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << "" << "< Todas >" << 0;
    QTest::newRow("blank lines only") << "  \n \n" << "< Todas >" << 0;
    // The typed order is kept rather than sorted: the lines " 2", "" and "1 " give "2, 1" and two
    // rows.
    QTest::newRow("codes trimmed, blanks skipped") << " 2\n\n1 " << "2, 1" << 2;
    // A repeated code is written twice, in the header and in the scratch list alike.
    QTest::newRow("duplicates kept") << "10\n10" << "10, 10" << 2;
}

void Ven111ScreenTest::teamList()
{
    QFETCH(QString, memo);
    QFETCH(QString, header);
    QFETCH(int, rows);
    form()->mmEquipe->setPlainText(memo);
    setPeriod(QDate(2020, 1, 1), QDate(2020, 1, 1));       // no rows: the run stops after the list
    // PreparaRelatorio ends a run without rows by throwing EAbort. The header text, its label, the
    // scratch list and the parameter are already set by then, which is what the lines below read.
    QVERIFY_THROWS_EXCEPTION(EAbort, form()->PreparaRelatorio());
    QCOMPARE(form()->v_equipes_cabecalho, header);
    QCOMPARE(form()->Design().Get<TRLabel>("ppEquipes")->Caption(), header);
    QCOMPARE(scratchRows(), rows);
    // With no codes the filter is switched off, so a blank memo stands for all teams and not for
    // none.
    QCOMPARE(form()->Q_Relatorio->ParamByName("filtrar_equipe").Value().toInt(), rows > 0 ? 1 : 0);
}

// Rows of the last (and the first) day count whatever their time of day.
void Ven111ScreenTest::lastDayCountsWhole_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::newRow("last day, midnight") << "2026-09-30 00:00:00";
    QTest::newRow("last day, midday") << "2026-09-30 12:00:00";
    QTest::newRow("last day, 23:59:59") << "2026-09-30 23:59:59";
    // The stamp goes into the SQL as quoted text, so this row stores a value with no time part at
    // all.
    QTest::newRow("last day, date only") << "2026-09-30";
    QTest::newRow("first day, midnight") << "2026-09-01 00:00:00";
    QTest::newRow("first day, 23:59:59") << "2026-09-01 23:59:59";
}

void Ven111ScreenTest::lastDayCountsWhole()
{
    QFETCH(QString, stamp);
    // Every invoiced order of company 1 moves to that moment; nothing else is in September.
    erp->exec("UPDATE norda_ven__pedido SET data_faturamento = '2026-06-01' WHERE codigo_empresa = 1");
    // The agents' account entries leave September as well; otherwise one of them could bring rows
    // into the report and hide an invoiced order that was missed.
    erp->exec("UPDATE norda_fin__conta_corrente_agente SET data = '2026-06-01'");
    erp->exec(QString("UPDATE norda_ven__pedido SET data_faturamento = '%1' WHERE codigo_empresa = 1").arg(stamp));
    // The period is given as plain dates, so reaching 23:59:59 of the last day is left to the
    // form.
    setPeriod(QDate(2026, 9, 1), QDate(2026, 9, 30));
    form()->PreparaRelatorio();
    QVERIFY(!form()->Q_Relatorio->IsEmpty());
    // And a day later, nothing.
    setPeriod(QDate(2026, 10, 1), QDate(2026, 10, 31));
    // The other side of the limit: an order at 23:59:59 on 30 September must not slip into a
    // period that starts on 1 October.
    QVERIFY_THROWS_EXCEPTION(EAbort, form()->PreparaRelatorio());
}

// Presses preview and closes the preview window once it shows the report; false when none came.
bool Ven111ScreenTest::previewAndClose(const QString &shot)
{
    bool seen = false;
    // Queued before the click, because the click does not return while the preview is open; the
    // modal window's own event loop runs this. A check that fails in here leaves only the lambda,
    // so seen stays false and the caller's QVERIFY reports it.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<TF_Preview *>(QApplication::activeModalWidget()));
        auto *preview = qobject_cast<TF_Preview *>(QApplication::activeModalWidget());
        // Waits until the report is shown, so the picture is not taken of a window still being
        // filled.
        QTRY_VERIFY(preview->Executed);
        seen = true;
        if (!shot.isEmpty()) preview->grab().save(shot);
        // Ends the modal loop, which lets the click below return.
        preview->close();
    });
    QTest::mouseClick(form()->B_Visualiza, Qt::LeftButton);
    return seen;
}

void Ven111ScreenTest::previewShowsTheReport()
{
    setPeriod(kFirst, kLast);
    form()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form()));
    QVERIFY(previewAndClose(QStringLiteral("/tmp/shots-ven111/TF_Preview_VEN111.png")));
    QVERIFY(boxes.isEmpty());
    QVERIFY(!form()->BotaoClicado);
    // The counterpart of printButtonPrints, which expects "Printer" from the same report object.
    QCOMPARE(form()->ppRelatorio.DeviceType(), QStringLiteral("Screen"));
    QVERIFY(form()->ppRelatorio.AllowPrintToFile());
}

// Preview pressed while the agent box still holds a code that fails the check: the check runs
// as the focus leaves the box, warns, empties the box, and the run goes on for every agent.
void Ven111ScreenTest::previewWithAFailingAgentInTheBox()
{
    setPeriod(kFirst, kLast);
    form()->show();
    // The agent check hangs on a focus change, so the window has to be active first.
    QVERIFY(QTest::qWaitForWindowActive(form()));
    form()->edtRep->setFocus();
    form()->edtRep->setValue(999);
    QVERIFY(previewAndClose());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, QStringLiteral("Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!"));
    QCOMPARE(form()->edtRep->Value(), 0.0);
    QCOMPARE(form()->Q_Relatorio->ParamByName("codigo_representante").Value().toDouble(), 0.0);
    QCOMPARE(form()->Design().Get<TRLabel>("ppAgenteRelatorio")->Caption(), QStringLiteral("0 "));
    QVERIFY(!form()->Q_Relatorio->IsEmpty());
}

// The header's logo is the connection's current company's (1), whichever company is chosen.
void Ven111ScreenTest::logoOfTheCurrentCompany()
{
    auto logoOf = [&](int company) {
        return QImage::fromData(
            erp->scalar(QString("SELECT logotipo FROM norda_fis__empresa WHERE codigo_empresa = %1").arg(company)).toByteArray());
    };
    const QImage current = logoOf(1), chosen = logoOf(2);
    // If the two logos were missing or equal, the last comparison could pass whichever company was
    // used.
    QVERIFY(!current.isNull() && !chosen.isNull() && current != chosen);
    form()->cmbEmpresa->setCurrentIndex(form()->cmbEmpresa->findData(2));
    setPeriod(kFirst, kLast);
    form()->PreparaRelatorio();
    form()->ppRelatorio.Generate();
    QVERIFY(form()->Design().Get<TRImage>("ppImage1")->Picture() == current);
}

void Ven111ScreenTest::printButtonPrints()
{
    int asked = 0;
    // Takes the place of the print dialog, counts the call and returns false, so the test needs
    // neither a person nor a printer.
    TReport::SetPrintDialogHook([&](QPrinter &) { ++asked; return false; });
    setPeriod(kFirst, kLast);
    form()->show();
    QTest::mouseClick(form()->B_Imprime, Qt::LeftButton);
    // Removed before the checks: a failing QCOMPARE returns at once and would leave a hook that
    // refers to the local counter.
    TReport::SetPrintDialogHook(nullptr);
    QCOMPARE(asked, 1);
    QCOMPARE(form()->ppRelatorio.DeviceType(), QStringLiteral("Printer"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!form()->BotaoClicado);
}

void Ven111ScreenTest::printedFormReadsRight()
{
    setPeriod(kFirst, kLast);
    form()->PreparaRelatorio();
    const QString pdf = tmp.filePath(QStringLiteral("ven111.pdf"));
    form()->ppRelatorio.PrintToPdf(pdf);
    const QString text = pdfText(pdf);
    for (const QString &s : {QStringLiteral("Relatório Análise Comissões Faturamento x Liquidação"),
                             QStringLiteral("Empresa: ") + form()->cmbEmpresa->currentText(),
                             QStringLiteral("Agente: 0 < Todos >"), QStringLiteral("Período: 01/07/2026 a 30/09/2026"),
                             QStringLiteral("Equipes: < Todas >"), QStringLiteral("VEN111"), QStringLiteral("Faturado"),
                             QStringLiteral("Recebido"), QStringLiteral("Comissão"), QStringLiteral("Resumo"),
                             QStringLiteral("Total Geral:"), QStringLiteral("VELMORA - Software"), QStringLiteral("Usuário:")})
        QVERIFY2(text.contains(s), qPrintable(s));
    // The overall rate is the summary rule's: commission over received, half away from zero.
    const auto *rate = form()->Design().Get<TRLabel>("ppVariableAliquotaComissaoGeral");
    const TDecimal comissao = form()->Design().Get<TRDBCalc>("ppDBCalcTotalComissao")->DecimalValue();
    const TDecimal recebido = form()->Design().Get<TRDBCalc>("ppDBCalcTotalRecebido")->DecimalValue();
    // The received total is the divisor in the next line.
    QVERIFY(!recebido.IsZero());
    // The rate is worked out again from the two totals: a commission of 25 on 1000 received is 25
    // × 100 / 1000, that is 2.50, printed as "2,50".
    QCOMPARE(rate->Caption(), QString(TDecimal::MulDiv(comissao, 100, recebido, 2).ToText(2)).replace('.', ','));
    QVERIFY(text.contains(rate->Caption()));

    // Page 1 at 100 % for a person to hold against the design.
    auto doc = form()->ppRelatorio.Document();
    // An A4 page lying on its side at 96 dpi: 297 mm / 25.4 × 96 is about 1123 pixels and 210 mm
    // gives about 794. The same 96 goes to RenderPage.
    QImage page(QSize(1123, 794), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    doc->RenderPage(0, painter, 96);
    painter.end();
    page.save(QStringLiteral("/tmp/shots-ven111/ppRelatorio_page1.png"));
    QCOMPARE(doc->ImageCount() <= 1, true);      // the logo once, however many pages
}

// January 2027 holds only two orders of agent 3, who ends team 1 (he is its last agent then)
// and starts team 2, each order invoiced and settled at two rates with figures of 10^9 in
// every column: detail rows, agent subtotals, team totals, summary and "Total Geral:" are all
// wider than their boxes, and the agent must be named in both teams.
void Ven111ScreenTest::everyDigitAndWhoseFigureItIs()
{
    for (int team : {1, 2}) {
        // Orders 900001 and 900002, with the number reused as the key of the invoice and the
        // receivable. The account entries below take twice the number and the one after it,
        // 1800002 to 1800005, so the two rounds never share a key.
        const int order = 900000 + team;
        erp->exec(QString("INSERT INTO norda_ven__pedido VALUES (%1, 1, 1, 3, 1, 1, %2, 'OUTRO', '2027-01-04', '2027-01-05', NULL)")
                      .arg(order).arg(team));
        // Two items at rates 2 and 3 give each order two detail rows, matched by the two account
        // entries at the same rates.
        erp->exec(QString("INSERT INTO norda_ven__item_pedido VALUES (%1, 2, 1, 2.0, NULL), (%1, 4, 1, 3.0, NULL)").arg(order));
        erp->exec(QString("INSERT INTO norda_mat__nota_saida VALUES (%1, %1, 1, 1, 'N', '2027-01-05')").arg(order));
        erp->exec(QString("INSERT INTO norda_ven__item_saida_produto VALUES (%1, 2, 1e9, 1e9, 'K', 1), (%1, 4, 1e9, 1e9, 'K', 1)")
                      .arg(order));
        erp->exec(QString("INSERT INTO norda_ven__pedido_faturado VALUES (%1, 1e9, 1e9, 2e9)").arg(order));
        erp->exec(QString("INSERT INTO norda_fin__titulo_receber VALUES (%1, %1, %1, 1, 2e9, '2027-01-20', '2027-01-20')").arg(order));
        erp->exec(QString("INSERT INTO norda_fin__conta_corrente_agente VALUES (%1, %2, 3, 2.0, '2027-01-20', 1e9, 1e9, 1, %2),"
                          " (%3, %2, 3, 3.0, '2027-01-20', 1e9, 1e9, 1, %2)")
                      .arg(2 * order).arg(order).arg(2 * order + 1));
    }
    setPeriod(QDate(2027, 1, 1), QDate(2027, 1, 31));
    form()->PreparaRelatorio();
    const QString pdf = tmp.filePath(QStringLiteral("ven111-wide.pdf"));
    form()->ppRelatorio.PrintToPdf(pdf);
    const TReportDocument &doc = *form()->ppRelatorio.Document();

    // Nothing for the screen, the printer or the PDF to clip: every text lies in its box.
    QStringList texts;
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const TDrawItem &it : doc.Page(p).items) {
            if (it.kind != TDrawItem::Text) continue;
            const QString t = doc.ItemText(it);
            texts << t;
            const double x = doc.ItemTextX(it, t), w = doc.TextWidth(it.font, t);
            // Positions and widths are in millimetres, and the small margins only absorb rounding.
            // Items marked autoSize are let through without comparing them with a box.
            QVERIFY2(it.autoSize || (x >= it.x - 0.01 && x + w <= it.x + it.w + 0.05),
                     qPrintable(QString("\"%1\" at %2 mm, %3 wide, in %4 + %5").arg(t).arg(x).arg(w).arg(it.x).arg(it.w)));
        }
    // Rows, agent subtotals, team totals, summary and grand total, with every digit.
    const QString text = pdfText(pdf);
    // Four detail rows carry 10^9, two agent subtotals and two team totals 2 × 10^9, and the
    // single summary row and the grand total 4 × 10^9. A line has two quantities with three
    // decimals and five figures with two, so the counts are 4 × 2 = 8 and 4 × 5 = 20 for the first
    // two amounts, then 2 × 2 = 4 and 2 × 5 = 10.
    for (const auto &[figure, times] : std::initializer_list<std::pair<const char *, int>>{
             {"1.000.000.000,000", 8}, {"1.000.000.000,00", 20}, {"2.000.000.000,000", 8}, {"2.000.000.000,00", 20},
             {"4.000.000.000,000", 4}, {"4.000.000.000,00", 10}}) {
        QCOMPARE(texts.count(QString::fromLatin1(figure)), times);
        const QRegularExpression whole(QStringLiteral("(?<![\\d.,])%1(?!\\d)").arg(QRegularExpression::escape(figure)));
        QCOMPARE(text.count(whole), times);
    }
    // The agent who ends team 1 and starts team 2 is named in both.
    const QString agent = QStringLiteral("Roberto Fagundes Representações");
    // A search within each text, because the agent's code is printed in front of the name.
    QCOMPARE(texts.filter(agent).size(), 2);
    QCOMPARE(text.count(agent), 2);

    // Draws the first page as a picture for a person; its result takes no part in the checks.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                                                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("1"), pdf, QStringLiteral("/tmp/shots-ven111/ven111_wide")});
}

// January 2027 holds one order of agent 3 on team 1 at 37 rates: his 37 rows and subtotal
// fill the first page so that the team total would start the second one alone. It takes the
// last row along, and that row names its team and agent again.
void Ven111ScreenTest::namesAndTotalsAcrossPages()
{
    erp->exec("INSERT INTO norda_ven__pedido VALUES (900010, 1, 1, 3, 1, 1, 1, 'OUTRO', '2027-01-04', '2027-01-05', NULL)");
    erp->exec("INSERT INTO norda_mat__nota_saida VALUES (900010, 900010, 1, 1, 'N', '2027-01-05')");
    // Row i has rate i and quantity i, so a quantity tells which row it is: "36,000" is row 36.
    // The quantities add up to 37 × 38 / 2 = 703, the figure looked for in the totals at the end.
    for (int i = 1; i <= 37; ++i) {
        erp->exec(QString("INSERT INTO norda_ven__item_pedido VALUES (900010, %1, 1, %1, NULL)").arg(i));
        erp->exec(QString("INSERT INTO norda_ven__item_saida_produto VALUES (900010, %1, %1, 1, 'K', 1)").arg(i));
    }
    setPeriod(QDate(2027, 1, 1), QDate(2027, 1, 31));
    form()->PreparaRelatorio();
    const TReportDocument &doc = *form()->ppRelatorio.Generate();
    // Lists the zero-based page of each text equal to the one asked for, with a page repeated for
    // each match. {1, 1, 1, 1} therefore means four times on the second page and nowhere else.
    auto pagesOf = [&](const QString &text) {
        QList<int> pages;
        for (int p = 0; p < doc.PageCount(); ++p)
            for (const QString &t : doc.PageTexts(p))
                if (t == text) pages << p;
        return pages;
    };
    QCOMPARE(pagesOf("36,000"), QList<int>{0});
    // Row 37 is the one moved over to keep the team total company.
    QCOMPARE(pagesOf("37,000"), QList<int>{1});
    // Once per page: the name is not repeated on the rows in between, and the row carried over
    // shows it again.
    QCOMPARE(pagesOf("Varejo Capital"), (QList<int>{0, 1}));
    QCOMPARE(pagesOf("3 Roberto Fagundes Representações"), (QList<int>{0, 1}));
    // Subtotal and team total with the last row; the summary and "Total Geral:" after them.
    QCOMPARE(pagesOf("703,000"), (QList<int>{1, 1, 1, 1}));
}

QTEST_MAIN(Ven111ScreenTest)
#include "tst_ven111_screen.moc"
