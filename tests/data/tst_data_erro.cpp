// The error dialog as the module's exception handler: every road of Translate, the failures
// inside it, the copy command's layout, and the accounting inconsistency list it opens (grid,
// footer, printed list).
#include "data/U_Erro.h"
#include "data/U_ProcessarContabilizacaoInconsistencia.h"
#include "data/Utilities.h"
#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "tests/dialogs/LookupFixture.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/PrintDialogDriver.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Folder for the pictures the tests save. initTestCase creates it, and the tests that save with
// grab().save() fail if it cannot be written.
const QString kShots = QStringLiteral("/tmp/shots-erro");
const QString kLista = QStringLiteral("F_ProcessarContabilizacaoInconsistencia");
// Carries the marker CTB_ONLINE in capitals, which sends an error to the inconsistency list. The
// roads row with the same word in lower case expects the ordinary dialog, so the match is
// case-sensitive.
const QString kCtb = QStringLiteral("ORA-20100: CTB_ONLINE - Inconsistências na contabilização on-line do documento.");

// Every modal run, answered instead of shown: what each form held when it came up.
struct ModalSpy {
    QStringList forms;
    QString memo, tecnica;
    // Stays -1 when the list did not come up, which keeps "not shown" apart from a list shown with
    // 0 rows.
    int linhas = -1;
    QString rodape;
    // Runs after the fields above are filled, so it may throw or raise a nested error and the test
    // can still read what the form held at the start.
    std::function<void(QWidget *)> onShow;

    ModalSpy()
    {
        // The hook captures this, so the spy must stay where it was built until its destructor
        // removes the hook. The destructor sets the hook to null and restores no earlier one, so
        // spies must not be nested.
        TApplication::SetModalHook([this](QWidget *w) {
            forms << w->objectName();
            if (auto *erro = qobject_cast<TF_Erro *>(w)) {
                memo = erro->Memo1->toPlainText();
                tecnica = erro->sMensagemTecnica;
            } else if (auto *lista = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w)) {
                linhas = lista->DS_Inconsistencia->rowCount();
                rodape = lista->cxGrid1Footer->Summary();
            }
            if (onShow) onShow(w);
        });
    }
    ~ModalSpy() { TApplication::SetModalHook(nullptr); }
};

// Answers the print dialog as a user would: the printer prints to a PDF file, or nothing.
struct PrintDialogAnswer {
    int shown = 0;
    PrintDialogAnswer(const QString &pdf, bool accept)
    {
        // The printer is pointed at the PDF before the answer is given, even when the answer is
        // no. A test of a cancelled print can then look for that very file and expect it to be
        // absent.
        TReport::SetPrintDialogHook([this, pdf, accept](QPrinter &printer) {
            ++shown;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return accept;
        });
    }
    ~PrintDialogAnswer() { TReport::SetPrintDialogHook(nullptr); }
};

QString normalised(QString text) { return text.simplified(); }

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Also false when pdftotext cannot be started. The empty text returned then makes the callers'
    // contains() checks fail.
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The box of a button's navy ink (its caption).
QSize inkOf(QWidget *button)
{
    const QImage img = button->grab().toImage();
    // Starts as an inside-out box, so that the first ink pixel sets all four edges.
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Keeps a pixel only if blue is at least 90 while red and green are at most 90. (0, 0,
            // 128) counts as ink; black fails on blue, and white or grey of 91 and more fails on
            // red.
            if (c.blue() < 90 || c.red() > 90 || c.green() > 90) continue;
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        }
    // Both edges are inclusive, hence the + 1: ink from column 10 to column 49 is 40 wide. With no
    // ink at all the size comes out negative, minus the width and height of the picture.
    return {right - left + 1, bottom - top + 1};
}

// A caption cut by its button: less of it is drawn than by the same button given room.
QString captionCut(QToolButton *button)
{
    // The reference button copies what shapes the caption (font, style sheet, button style, icon,
    // auto-raise), so that a difference in ink can only come from the room it has.
    QToolButton roomy;
    roomy.setFont(button->font());
    roomy.setStyleSheet(button->styleSheet());
    roomy.setToolButtonStyle(button->toolButtonStyle());
    roomy.setIcon(button->icon());
    roomy.setIconSize(button->iconSize());
    roomy.setAutoRaise(button->autoRaise());
    roomy.setText(button->text());
    // 20 pixels beyond the size hint each way, so the reference caption has space to spare.
    roomy.resize(roomy.sizeHint() + QSize(20, 20));
    const QSize drawn = inkOf(button), whole = inkOf(&roomy);
    // An empty string means the caption is whole; otherwise the text returned serves as the
    // failure message.
    if (drawn == whole) return {};
    return QString("%1: %2x%3 of %4x%5 drawn").arg(button->objectName()).arg(drawn.width()).arg(drawn.height())
        .arg(whole.width()).arg(whole.height());
}

QString descricaoLonga()
{
    QString s;
    // Each sentence is 54 characters while the number has one digit, so the loop stops after 8 of
    // them, at 432. With the 16 characters of the closing mark the text has 448, well over the 250
    // the grid shows. It holds no apostrophe, because the tests paste it into SQL literals.
    for (int i = 1; s.size() < 400; ++i)
        s += QStringLiteral("Lançamento %1 sem centro de custo na conta 3.1.02.%2; ").arg(i).arg(i, 3, 10, QLatin1Char('0'));
    // The mark at the very end shows whether the text was printed to its last word.
    return s + QStringLiteral("FIM-DA-DESCRICAO");
}

} // namespace

// The dialog, the exception handler and the message box hook are set once for the whole run, while
// the database fixture is rebuilt around every test. What a test leaves in F_Erro is therefore
// still there in the next one.
class DataErroTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roads_data();
    void roads();
    void moduleTextsReachTheDialogAsTheirTechnicalText();
    void wordingGoesAsABoundParameter();
    void nestedErrorWhileTheDialogIsUpUsesAPlainBox();
    void copyLayout_data();
    void copyLayout();
    void dialogDesign();
    void dialogShownForRealClosesWithEnter();

    void listGridColumnsAndFooter();
    void footerCountsWithThousandsSeparators();
    void longListNumbersItsPagesWhole();
    void listHeaderTexts_data();
    void listHeaderTexts();
    void printedListToPdf();
    void printCancelledPrintsNothing();
    void listShownForReal();
    void listPrintsToAFileWithoutPrinter();

private:
    void showListForReal(const std::function<void(TF_ProcessarContabilizacaoInconsistencia *)> &look);
    // The table name is joined into the statement as it stands, so pass only names written in the
    // tests.
    int count(const QString &table) { return erp->scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    // Declared before db, which works on this fixture's connection handle. Members are destroyed
    // in reverse order, so db goes first here too.
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
    // Texts of the plain message boxes raised during the current test, added by the hook from
    // initTestCase and emptied by init.
    QStringList boxes;
};

void DataErroTest::initTestCase()
{
    // The expected texts are in Brazilian form, such as "Total:1.234.567" and "27/11/2026", so
    // locale and date format are fixed here and not taken from the machine.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    FormatSettings::SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    QDir().mkpath(kShots);
    F_Erro = new TF_Erro(Application()->Owner());
    // Every exception caught by Application()->Guard ends in Translate through this handler. The
    // tests throw inside Guard and do not call Translate themselves.
    Application()->SetOnException([](QObject *sender, const Exception &e) { F_Erro->Translate(sender, e); });
    // Message boxes are answered with OK at once, since a real one would block the run. Their
    // texts are kept so that a test can check that none, or exactly one, came up.
    SetMessageBoxHook([this](const MessageBoxRecord &r) { boxes << r.text; return int(mrOk); });
}

void DataErroTest::init()
{
    // Qt Test calls init before each data row as well, so every row of roads starts from a new
    // fixture. That matters because several rows drop tables or close the connection.
    erp = std::make_unique<ErpFixture>();
    // Company 1 is the default for all tests; those about "<Todas>" switch to company 0 before
    // they create the form.
    erp->exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(1)"));
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    // The module's database uses the fixture's own connection, so what a test does through erp is
    // seen by the forms.
    db->SetHandle(erp->handle());
    boxes.clear();
}

void DataErroTest::cleanup()
{
    TApplication::SetModalHook(nullptr);
    // The list form is released from the event loop and not on return from its modal run. This
    // check keeps the loop turning until the global pointer is null, before the database is taken
    // away.
    QTRY_VERIFY(!F_ProcessarContabilizacaoInconsistencia);   // released once back in the loop
    for (QWidget *w : QApplication::topLevelWidgets()) QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // db goes before erp because it holds the handle that erp owns.
    db.reset();
    erp.reset();
}

void DataErroTest::roads_data()
{
    const QString sem = TF_Erro::SemTraducao();
    const QString unique = QStringLiteral("ORA-00001: unique constraint (NORDA.PK_X) violated");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("forms");       // modal runs, in order
    QTest::addColumn<QString>("memo");            // the dialog's text, when it came up
    QTest::addColumn<QString>("technical");       // contained in the technical text
    QTest::addColumn<int>("listed");              // rows the list showed (-1: not shown)
    QTest::addColumn<bool>("cleanedUp");          // recorded rows and the posting's state reset

    // The technical text is the raw error; the memo holds the wording found for it.
    QTest::newRow("ordinary") << "" << unique << QStringList{"F_Erro"}
                              << "Registro já cadastrado. Verifique os dados informados." << unique << -1 << false;
    QTest::newRow("marker in lower case") << "" << "ora-20100: ctb_online falhou" << QStringList{"F_Erro"}
                                          << "Ocorreu um erro ao processar a operação.\nDetalhe: ora-20100: ctb_online falhou"
                                          << "ctb_online" << -1 << false;
    // The recording step turns the pending postings into the 3 rows listed. The dialog stays out
    // of it, so memo and technical are left empty and are not compared.
    QTest::newRow("marker with rows") << "" << kCtb << QStringList{kLista} << "" << "" << 3 << true;
    // With nothing pending no form comes up at all, neither list nor dialog.
    QTest::newRow("marker without rows") << "no pending" << kCtb << QStringList{} << "" << "" << -1 << true;
    // When the wording cannot be looked up, the user gets the raw message, an empty line and the
    // fixed text from SemTraducao.
    QTest::newRow("wording query failing") << "wording fails" << unique << QStringList{"F_Erro"}
                                           << unique + "\n\n" + sem << unique << -1 << false;
    QTest::newRow("connection closed under it") << "connection closed" << unique << QStringList{"F_Erro"}
                                                << unique + "\n\n" + sem << unique << -1 << false;
    // The dialog reports the failure met while recording, not the CTB_ONLINE error that started
    // it: the technical text names the dropped table.
    QTest::newRow("recording step failing") << "recording fails" << kCtb << QStringList{"F_Erro"}
                                            << "Objeto do banco de dados não encontrado. Informe o suporte técnico."
                                            << "norda_fis__contabilizacao_pendente" << -1 << false;
    // Two modal runs in order: the list comes up with its 3 rows, then throws, and the dialog
    // reports that. The clean-up must happen although the list failed.
    QTest::newRow("list form failing while shown") << "list fails" << kCtb << QStringList{kLista, "F_Erro"}
                                                   << "Ocorreu um erro ao processar a operação.\nDetalhe: Falha ao exibir a lista"
                                                   << "Falha ao exibir a lista" << 3 << true;
    // The list fails before it is shown, so it is missing from forms and listed stays -1. The
    // recorded rows and the pending postings must be cleared all the same.
    QTest::newRow("list form failing at creation") << "company table gone" << kCtb << QStringList{"F_Erro"}
                                                   << "Objeto do banco de dados não encontrado. Informe o suporte técnico."
                                                   << "norda_fis__empresa" << -1 << true;
}

void DataErroTest::roads()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    QFETCH(QStringList, forms);
    QFETCH(QString, memo);
    QFETCH(QString, technical);
    QFETCH(int, listed);
    QFETCH(bool, cleanedUp);

    if (setup == "no pending") erp->exec("DELETE FROM norda_fis__contabilizacao_pendente");
    if (setup == "wording fails") erp->exec("DROP TABLE norda__erro_regra");
    if (setup == "recording fails") erp->exec("DROP TABLE norda_fis__contabilizacao_pendente");
    if (setup == "company table gone") erp->exec("DROP TABLE norda_fis__empresa");
    ModalSpy spy;
    if (setup == "list fails")
        spy.onShow = [](QWidget *w) { if (w->objectName() == kLista) throw Exception("Falha ao exibir a lista"); };
    // Known old texts in the dialog shared by all tests. On the list road they must still be there
    // afterwards, which proves that the dialog was not touched.
    F_Erro->sMensagemTecnica = "anterior";
    F_Erro->Memo1->setPlainText("anterior");
    // Last of the preparations, because the statements above need the connection open.
    if (setup == "connection closed") erp->db().close();

    // Guard catches the exception, hands it to the handler and returns false.
    QVERIFY(!Application()->Guard(nullptr, [&] { throw Exception(error); }));

    QCOMPARE(spy.forms, forms);
    QCOMPARE(spy.linhas, listed);
    if (forms.contains("F_Erro")) {
        QCOMPARE(spy.memo, memo);
        QVERIFY2(spy.tecnica.contains(technical), qPrintable(spy.tecnica));
    } else {   // the list road leaves the dialog's texts alone
        QCOMPARE(F_Erro->sMensagemTecnica, QString("anterior"));
        QCOMPARE(F_Erro->Memo1->toPlainText(), QString("anterior"));
    }
    if (listed > 0) QCOMPARE(spy.rodape, QString("Total:%1").arg(listed));
    QVERIFY(boxes.isEmpty());
    // The counts below would need the connection this row has closed.
    if (setup == "connection closed") return;
    // No road may leave recorded inconsistencies behind, including those where the list failed.
    QCOMPARE(count("norda_fis__inconsistencia_contabilizacao"), 0);
    if (setup != "recording fails")
        QCOMPARE(count("norda_fis__contabilizacao_pendente") == 0, cleanedUp || setup == "no pending");
}

void DataErroTest::moduleTextsReachTheDialogAsTheirTechnicalText()
{
    ModalSpy spy;
    // An invalid QVariant has no type the function can turn into a clause, so it throws its own
    // text, which carries no ORA code.
    Application()->Guard(nullptr, [] { InsereClausulaIn(10, QVariant()); });
    QCOMPARE(spy.forms, QStringList{"F_Erro"});
    QCOMPARE(spy.tecnica, QString("Tipo de dado inválido!"));
    QCOMPARE(spy.memo, QString("Ocorreu um erro ao processar a operação.\nDetalhe: Tipo de dado inválido!"));
}

void DataErroTest::wordingGoesAsABoundParameter()
{
    // Quotes and statement text in the message are data, never part of the statement; an
    // oversized message is handed over cut, and the worded text is bounded too.
    ModalSpy spy;
    // Joined into the statement, the quote would close the literal and the delete would empty the
    // rule table. The count below shows that the rules are still there.
    const QString hostile = "x') from dual; delete from norda__erro_regra; --'";
    Application()->Guard(nullptr, [&] { throw Exception(hostile); });
    QCOMPARE(spy.memo, "Ocorreu um erro ao processar a operação.\nDetalhe: " + hostile);
    QVERIFY(count("norda__erro_regra") > 5);

    // 11 characters of code followed by 200000 "ç", each two bytes in UTF-8, so its length in
    // bytes is about twice that in characters. The code at the start is enough to find the
    // wording, and the technical text keeps the full length.
    const QString huge = "ORA-01400: " + QString(200000, QChar(0x00E7));
    Application()->Guard(nullptr, [&] { throw Exception(huge); });
    QCOMPARE(spy.memo, QString("Há campos obrigatórios não preenchidos."));
    QCOMPARE(spy.tecnica, huge);
}

void DataErroTest::nestedErrorWhileTheDialogIsUpUsesAPlainBox()
{
    ModalSpy spy;
    spy.onShow = [](QWidget *w) {
        // The second error is raised only from inside the dialog's own modal run. The dialog is
        // busy then, so the text must go to a message box and no second run of F_Erro may appear
        // in forms.
        if (w == F_Erro) Application()->Guard(nullptr, [] { throw Exception("segundo erro"); });
    };
    Application()->Guard(nullptr, [] { throw Exception("primeiro erro"); });
    QCOMPARE(spy.forms, QStringList{"F_Erro"});
    QCOMPARE(spy.tecnica, QString("primeiro erro"));
    QCOMPARE(boxes, QStringList{"segundo erro"});
}

void DataErroTest::copyLayout_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("clipboard");
    // Each part is a title line followed by its text, with two empty lines between the parts and
    // CR LF at every line end. The literal is split before "cnica" because the c is a hex digit
    // and would be read as part of the \xA9 escape.
    QTest::newRow("one-line message")
        << "ORA-00001: unique constraint (NORDA.PK_X) violated"
        << QByteArray("****** Mensagem Exibida ******\r\nRegistro j\xC3\xA1 cadastrado. Verifique os dados informados.\r\n\r\n\r\n"
                      "****** Mensagem T\xC3\xA9" "cnica ******\r\nORA-00001: unique constraint (NORDA.PK_X) violated\r\n");
    // Both texts hold a bare line feed here, which must reach the clipboard as CR LF.
    QTest::newRow("two-line message, technical text of two lines")
        << "falha A\nORA-06512: at line 3"
        << QByteArray("****** Mensagem Exibida ******\r\nOcorreu um erro ao processar a opera\xC3\xA7\xC3\xA3o.\r\nDetalhe: falha A\r\n\r\n\r\n"
                      "****** Mensagem T\xC3\xA9" "cnica ******\r\nfalha A\r\nORA-06512: at line 3\r\n");
}

void DataErroTest::copyLayout()
{
    QFETCH(QString, error);
    QFETCH(QByteArray, clipboard);
    ModalSpy spy;
    // Triggered while the dialog is up, when the memo and the technical text already belong to
    // this error.
    spy.onShow = [](QWidget *) { F_Erro->Copiarinformaestcnicas1->trigger(); };
    Application()->Guard(nullptr, [&] { throw Exception(error); });
    // Compared as bytes, so that line ends and accents must match exactly.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), clipboard);
}

void DataErroTest::dialogDesign()
{
    TF_Erro &f = *F_Erro;
    QCOMPARE(f.objectName(), QString("F_Erro"));
    QCOMPARE(f.windowTitle(), QString("Mensagem"));
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.size(), QSize(479, 208));
    f.ensurePolished();   // the pictures come with the first polish
    // One pixel higher than the form, which is 208.
    QCOMPARE(f.Image1->pixmap().size(), QSize(479, 209));
    QCOMPARE(f.Image2->geometry(), QRect(164, 14, 53, 57));
    QCOMPARE(f.Image2->pixmap().size(), QSize(48, 49));
    QCOMPARE(f.Memo1->geometry(), QRect(159, 71, 305, 90));
    QVERIFY(f.Memo1->isReadOnly());
    QCOMPARE(f.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    QCOMPARE(f.SpeedButton1->text(), QString("&OK"));
    QCOMPARE(f.SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(f.PopupMenu1->actions(), (QList<QAction *>{f.Copiarinformaestcnicas1, f.Fechar1}));
    QCOMPARE(f.Copiarinformaestcnicas1->text(), QString("Copiar informações técnicas"));
    QCOMPARE(f.Fechar1->text(), QString("Fechar"));
    // Return belongs to this menu action, so it closes the dialog even while the read-only memo
    // has the focus.
    QVERIFY(f.Fechar1->shortcuts().contains(QKeySequence(Qt::Key_Return)));
    QVERIFY(!f.isVisible());
}

void DataErroTest::dialogShownForRealClosesWithEnter()
{
    bool reached = false;
    // Must be arranged before Guard, which does not return until the dialog is closed.
    WhenShown(F_Erro, [&] {
        QVERIFY(F_Erro->Memo1->hasFocus());
        QVERIFY(F_Erro->grab().save(kShots + "/erro_dialogo.png"));
        // A failed QVERIFY only leaves the lambda, so this flag tells the test outside that every
        // check before it passed.
        reached = true;
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);      // "Fechar"
    });
    Application()->Guard(nullptr, [] {
        throw Exception("ORA-02291: integrity constraint (NORDA_VEN.FK_PEDIDO_CLIENTE) violated - parent key not found");
    });
    QVERIFY(reached);
    QVERIFY(!F_Erro->isVisible());
    QCOMPARE(F_Erro->Memo1->toPlainText(), QString("O cliente informado não está cadastrado."));

    // The OK button closes it too.
    WhenShown(F_Erro, [&] { F_Erro->SpeedButton1->click(); });
    Application()->Guard(nullptr, [] { throw Exception("outro"); });
    QVERIFY(!F_Erro->isVisible());
}

void DataErroTest::listGridColumnsAndFooter()
{
    // Records the pending postings, which gives 3 rows; the insert below adds a fourth.
    erp->exec("SELECT norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia()");
    const QString longa = descricaoLonga();
    erp->exec(QString("INSERT INTO norda_fis__inconsistencia_contabilizacao VALUES (1, '2026-11-27', 'K-1', 'Nota', 'NF 1', '%1')").arg(longa));
    // Created after the rows are in place, because the query opens with the form.
    TF_ProcessarContabilizacaoInconsistencia f(Application()->Owner());
    QCOMPARE(f.windowTitle(), QString("Inconsistências Contábeis"));
    QCOMPARE(f.size(), QSize(885, 560));
    QVERIFY(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(f.Q_Inconsistencia->Active());                 // open from the moment it is created

    const TQueryModel *m = f.DS_Inconsistencia;
    QCOMPARE(m->columnCount(), 6);
    QStringList captions;
    for (int c = 0; c < 6; ++c) captions << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(captions, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    const QHeaderView *h = f.cxGrid1DBTableView1->horizontalHeader();
    // The sixth column is left out: it takes whatever width remains.
    QCOMPARE((QList<int>{h->sectionSize(0), h->sectionSize(1), h->sectionSize(2), h->sectionSize(3), h->sectionSize(4)}),
             (QList<int>{76, 74, 69, 126, 146}));
    QVERIFY(h->stretchLastSection());
    QCOMPARE(m->rowCount(), 4);
    // Ordered by date, then kind: the row added last comes first.
    QCOMPARE(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QString("27/11/2026"));
    // The grid shows the first 250 of the description's 448 characters.
    QCOMPARE(m->data(m->index(0, 5), Qt::DisplayRole).toString(), longa.left(250));
    QCOMPARE(m->data(m->index(1, 0), Qt::DisplayRole).toString(), QString("1"));
    QCOMPARE(m->data(m->index(1, 3), Qt::DisplayRole).toString(), QString("Nota fiscal de saída"));
    QCOMPARE(Qt::Alignment(m->data(m->index(1, 0), Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(f.cxGrid1Footer->Summary(), QString("Total:4"));

    // Reopened (as the error handler does), the columns and the count follow.
    erp->exec("DELETE FROM norda_fis__inconsistencia_contabilizacao WHERE chave = 'K-1'");
    // The open query does not see the deleted row; closing and opening it again brings the count
    // from 4 to 3. The column widths must survive this.
    f.Q_Inconsistencia->Close();
    f.Q_Inconsistencia->Open();
    QCOMPARE(m->columnCount(), 6);
    QCOMPARE(h->sectionSize(3), 126);
    QCOMPARE(f.cxGrid1Footer->Summary(), QString("Total:3"));
}

void DataErroTest::footerCountsWithThousandsSeparators()
{
    QCOMPARE(TF_ProcessarContabilizacaoInconsistencia::TotalText(0), QString("Total:0"));
    QCOMPARE(TF_ProcessarContabilizacaoInconsistencia::TotalText(1234567), QString("Total:1.234.567"));
    // The database itself counts from 1 to 1234 and makes one row for each number, enough to need
    // a thousands separator.
    erp->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
              "INSERT INTO norda_fis__inconsistencia_contabilizacao SELECT 1, '2026-12-01', 'K' || i, 'Nota', 'NF', 'x' FROM n");
    TF_ProcessarContabilizacaoInconsistencia f(Application()->Owner());
    QCOMPARE(f.cxGrid1Footer->Summary(), QString("Total:1.234"));
    QCOMPARE(f.DS_Inconsistencia->rowCount(), 1234);
}

// Page numbers of two digits and more run past the page-number box, to the left.
void DataErroTest::longListNumbersItsPagesWhole()
{
    // 800 rows are enough to reach a tenth page.
    erp->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800) "
              "INSERT INTO norda_fis__inconsistencia_contabilizacao SELECT 1, '2026-12-01', 'K' || i, 'Nota', 'NF', 'x' FROM n");
    TF_ProcessarContabilizacaoInconsistencia f(Application()->Owner());
    f.Relatorio->Generate();
    const auto doc = f.Relatorio->Document();
    QVERIFY(doc->PageCount() >= 10);
    // Pages are indexed from 0, so page 10 is at 9.
    const TReportPage &tenth = doc->Page(9);
    // Looks for a text that is exactly "10". Keys such as K10 do not match, and neither do the
    // other values inserted.
    const auto number = std::find_if(tenth.items.begin(), tenth.items.end(), [&](const TDrawItem &it) {
        return it.kind == TDrawItem::Text && doc->ItemText(it) == QLatin1String("10");
    });
    QVERIFY(number != tenth.items.end());
    // The number must either size itself or fit its box, otherwise its digits would be clipped.
    QVERIFY(number->autoSize || doc->TextWidth(number->font, QStringLiteral("10")) <= number->w);
    // Still right-aligned: it ends where the box ends.
    QVERIFY(qAbs(doc->ItemTextX(*number, QStringLiteral("10")) + doc->TextWidth(number->font, QStringLiteral("10"))
                 - (number->x + number->w)) < 1e-3);
}

void DataErroTest::listHeaderTexts_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("name");
    QTest::newRow("current company") << 1 << "";
    QTest::newRow("company 0") << 0 << "<Todas>";
}

void DataErroTest::listHeaderTexts()
{
    QFETCH(int, company);
    QFETCH(QString, name);
    erp->exec(QString("SELECT norda__pkg_norda__set_empresa(%1)").arg(company));
    // An empty name in the row means that the expected one is read from the company table, in
    // capitals as the form shows it.
    if (name.isEmpty())
        name = erp->scalar("SELECT upper(razao_social) FROM norda_fis__empresa WHERE codigo_empresa = 1").toString();
    TF_ProcessarContabilizacaoInconsistencia f(Application()->Owner());
    QCOMPARE(f.sEmpresaContabil, name);
    // The date comes from the database server, as the workstation's may differ. The period starts
    // and ends on that day.
    const QString hoje = FormatSettings::DateToStr(DataServidor().date());
    QCOMPARE(f.sPeriodoContabil, hoje + " a " + hoje);
    // The label holds a dash until the report is generated; the form's own field has the name from
    // the start.
    QCOMPARE(f.pplbEmpresa->Caption(), QString("-"));
    f.Relatorio->Generate();
    QCOMPARE(f.pplbEmpresa->Caption(), name);
    QCOMPARE(f.pplbPeriodo->Caption(), hoje + " a " + hoje);
}

void DataErroTest::printedListToPdf()
{
    // Set before the form is created, so that the header reads "<Todas>".
    erp->exec("SELECT norda__pkg_norda__set_empresa(0)");
    erp->exec("SELECT norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia()");
    const QString longa = descricaoLonga();
    erp->exec(QString("INSERT INTO norda_fis__inconsistencia_contabilizacao VALUES (2, '2026-12-02', 'K-9', 'Nota', 'NF 9', '%1')").arg(longa));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("lista.pdf");
    // In place before the click, since the click asks for the printer straight away.
    PrintDialogAnswer answer(pdf, true);
    TF_ProcessarContabilizacaoInconsistencia f(Application()->Owner());
    f.B_Imprime->click();
    QCOMPARE(answer.shown, 1);
    QCOMPARE(f.Relatorio->DeviceType(), QString("Printer"));
    QVERIFY(QFileInfo(pdf).size() > 0);

    // Runs of spaces and line breaks become one space, so the column titles can be compared as a
    // single phrase.
    const QString text = normalised(pdfText(pdf));
    for (const QString &expected : {QString("Relação Inconsistências Contabilização"), QString("Empresa: <Todas>"),
                                    QString("Período:"), QString("Empresa Data Chave Espécie Documento Descrição"),
                                    QString("Norda - Sistemas Corporativos - RB"), QString("Emissão:"), QString("Pag.: 1"),
                                    QString("Histórico padrão 215 inexistente."), QString("NF 10452/1"), QString("28/11/2026")})
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
    // The whole description, broken between words over several lines (or after a hyphen, which
    // the text extraction joins back without it).
    auto letters = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[\\s-]"))); };
    QVERIFY2(letters(text).contains(letters(longa)), qPrintable(text));
    // Taken from the raw text this time, since the normalised one has lost its line breaks. At
    // least 3 lines with the word show that the description was wrapped.
    const QStringList lines = pdfText(pdf).split('\n');
    QVERIFY(std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.contains("Lançamento"); }) >= 3);

    const auto doc = f.Relatorio->Document();
    // Close to A4 in millimetres (210 x 297), but not rounded to it.
    QCOMPARE(doc->PageSize(), QSizeF(210.079, 296.863));
    // Only makes a picture of page 1 to look at; its result is not checked.
    QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", pdf, kShots + "/inconsistencias_pdf"});
}

void DataErroTest::printCancelledPrintsNothing()
{
    erp->exec("SELECT norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia()");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("nada.pdf");
    // The PDF name is set on the printer but the dialog is refused, so a file found afterwards
    // would mean that printing went ahead.
    PrintDialogAnswer answer(pdf, false);
    TF_ProcessarContabilizacaoInconsistencia f(Application()->Owner());
    f.B_Imprime->click();
    QCOMPARE(answer.shown, 1);
    QVERIFY(!QFileInfo::exists(pdf));
}

// Opens the list as the error handler does, for real, runs `look` on it once it is up and
// active, then closes it with Esc; the recorded rows are gone afterwards.
void DataErroTest::showListForReal(const std::function<void(TF_ProcessarContabilizacaoInconsistencia *)> &look)
{
    bool reached = false;
    QPointer<TF_ProcessarContabilizacaoInconsistencia> shown;
    auto *poll = new QTimer(this);
    poll->setInterval(5);
    // The list blocks inside Guard below, so the timer is the way in while its modal loop runs.
    // The locals captured by reference are alive then, as this function is still waiting for
    // Guard.
    connect(poll, &QTimer::timeout, this, [&, poll] {
        auto *w = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(QApplication::activeModalWidget());
        if (!w) return;
        // Stopped before anything that turns the event loop again, such as the waits below or a
        // print dialog opened by look; otherwise the timer would enter this code a second time.
        poll->stop();
        poll->deleteLater();
        shown = w;
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(w->cxGrid1Footer->Summary(), QString("Total:3"));
        look(w);
        reached = true;
        QTest::keyClick(w->cxGrid1DBTableView1, Qt::Key_Escape);
    });
    poll->start();
    // If a check above fails, Esc is not sent and the list would stay open for good. After 30
    // seconds this closes the modal window in front, so the run can go on and report the failure.
    // Being local, the timer ends with the function.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] {
        if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(30000);
    Application()->Guard(nullptr, [] { throw Exception(kCtb); });
    QVERIFY(reached);
    // The form is released later from the event loop; the QPointer turns null when that has
    // happened.
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(count("norda_fis__inconsistencia_contabilizacao"), 0);
}

// The real modal run of the list, looked at: the tool bar's buttons in one face with their
// captions whole, the description column ending inside the window, the focus in the grid.
void DataErroTest::listShownForReal()
{
    // Lengthens the pending descriptions before they are recorded, so that the last column holds
    // more text than it can show and would push past the window if it grew with its content.
    erp->exec("UPDATE norda_fis__contabilizacao_pendente SET descricao_erro = descricao_erro || ' ' || "
              "'" + descricaoLonga() + "'");
    showListForReal([](TF_ProcessarContabilizacaoInconsistencia *w) {
        QVERIFY(w->grab().save(kShots + "/inconsistencias.png"));
        QVERIFY(w->B_Imprime->grab().save(kShots + "/inconsistencias_imprime.png"));
        // QFontInfo tells which font is really used, whereas the button's font only tells what was
        // asked for.
        const QFontInfo sair(w->B_Sair->font()), imprime(w->B_Imprime->font());
        QCOMPARE(imprime.family(), sair.family());
        QCOMPARE(imprime.pixelSize(), sair.pixelSize());
        QCOMPARE(imprime.bold(), sair.bold());
        for (QToolButton *b : {w->B_Sair, w->B_Imprime}) {
            const QString cut = captionCut(b);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        const TDBGrid *grid = w->cxGrid1DBTableView1;
        const QHeaderView *h = grid->horizontalHeader();
        const int last = h->count() - 1;
        // Makes sure that the long text did arrive, without which the width check below would
        // prove little.
        QVERIFY(grid->model()->data(grid->model()->index(0, last)).toString().size() >= 250);
        // The column's left edge plus its width gives its right edge, which must lie within the
        // visible part of the grid.
        QVERIFY2(h->sectionViewportPosition(last) + h->sectionSize(last) <= grid->viewport()->width(),
                 qPrintable(QString("last column ends at %1, the grid at %2")
                                .arg(h->sectionViewportPosition(last) + h->sectionSize(last)).arg(grid->viewport()->width())));
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cxGrid1DBTableView1));
    });
}

// Where no printer is installed, "Imprime" offers what the report engine proposes: a PDF file
// named after the document in the user's documents folder, chosen already; printing writes it.
void DataErroTest::listPrintsToAFileWithoutPrinter()
{
    // With a printer present the dialog would not have to propose a file.
    if (!QPrinterInfo::availablePrinters().isEmpty()) QSKIP("a printer is installed here");
    // Lives until the end of the test, so the documents folder is still there when the PDF is read
    // back.
    TestHomeFolder home;
    const QString pdf = home.Documents() + QString::fromUtf8("/Relação Inconsistências Contabilização.pdf");
    PrintDialogSeen seen;
    showListForReal([&](TF_ProcessarContabilizacaoInconsistencia *w) {
        // Arranged before the click, because the click does not return while the print dialog is
        // open.
        AnswerPrintDialog(this, seen, true, kShots + "/inconsistencias_imprime_dialogo.png");
        QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
    });
    QCOMPARE(seen.shown, 1);
    // The file must already be the selected choice; the failure message lists the choices that
    // were offered.
    QVERIFY2(seen.fileChosen, qPrintable(seen.choices.join('|')));
    QCOMPARE(seen.file, pdf);
    QVERIFY(boxes.isEmpty());
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(normalised(pdfText(pdf)).contains(QString::fromUtf8("Relação Inconsistências Contabilização")));
}

QTEST_MAIN(DataErroTest)
#include "tst_data_erro.moc"
