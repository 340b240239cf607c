/*
 * Turns the filters on the screen into a finished report: it checks them, binds them to the
 * queries, works out the print order of the rows and sends the result to the preview or the
 * printer. The constructor chains queries to pipelines, pipelines to row views and row views to
 * the report design, so a run only has to swap the row lists in the views. PreparaRelatorio does
 * that work and aborts after a message when it can't go on. For statements per agent,
 * PreparaPorAgente(true) comes before it and MostraAgente after it, because MostraAgente picks
 * from the map the run fills. The band rules read the screen controls again while printing, so
 * these must still show the run's filters.
 */
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include "data/Utilities.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/DateEdit.h"
#include "dialogs/NumEdit.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportGraphics.h"
#include "platform/report/ReportTextElements.h"
#include "reportkit/U_Preview.h"
#include "reports/ven111/Ven111Detalhe.h"
#include "reports/ven111/Ven111Queries.h"
#include "reports/ven111/Ven111Report.h"
#include "reports/ven111/Ven111Workbook.h"

#include "ui_U_RComissoesFaturamentoLiquidacao.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>

TF_RComissoesFaturamentoLiquidacao *F_RComissoesFaturamentoLiquidacao = nullptr;

namespace {
const char *const kAlias = "Data_Base";
// Clearing and filling the team list must use the same key, or codes of an earlier run would stay
// in it.
constexpr int kChaveEquipes = 10;

// The query belongs to owner, which deletes it. It comes back closed, with its parameters still to
// be bound.
TQuery *makeQuery(QObject *owner, const char *name, const QStringList &sql)
{
    auto *q = new TQuery(owner);
    q->setObjectName(QLatin1String(name));
    q->SetDatabaseName(QLatin1String(kAlias));
    q->SetSQL(sql);
    return q;
}

// Leaving a control for another one of the form (not for another window or a menu).
bool isExit(QEvent *event)
{
    if (event->type() != QEvent::FocusOut) return false;
    // The cast holds only because the line above has let nothing but FocusOut through.
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

bool isF3(QEvent *event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3;
}

// Reads from the row the pipeline stands on, so callers move it first. A column the query doesn't
// have gives a null value, which then counts as 0 or empty text in the sort keys.
QVariant valor(TReportPipeline &p, const char *field)
{
    const int f = p.FieldIndex(QLatin1String(field));
    return f < 0 ? QVariant() : p.Value(f);
}

// The detail rows in print order: the statement's (team, agent, price table), and rows equal
// on those by rate, then price-table key.
std::vector<int> ordemRelatorio(TReportPipeline &p)
{
    // The sort keys are copied out once per row, so that comparing two rows doesn't have to move
    // the pipeline back and forth.
    struct Linha {
        int row;
        QString chave;
        TDecimal aliquota;
        qint64 tabela;
    };
    std::vector<Linha> linhas;
    for (int row : TRowViewPipeline::AllRows(p)) {
        p.MoveTo(row);
        // The separator character keeps different keys apart: team 1 with agent 23 and team 12
        // with agent 3 would otherwise both begin with "123" and could be taken for one group.
        linhas.push_back({row,
                          valor(p, "CODIGO_EQUIPE_VENDA").toString() + QChar(0x1f) + valor(p, "CODIGO_REPRESENTANTE").toString()
                              + QChar(0x1f) + valor(p, "NUMERO_TABELA").toString(),
                          TDecimal::FromVariant(valor(p, "ALIQUOTA_COMISSAO")), valor(p, "SEQUENCIAL_TABELA_PRECO").toLongLong()});
    }
    // Walks the runs of neighbouring rows with the same key and sorts inside each run only, so the
    // order of the groups stays as the query delivered it. After the inner loop, j is one past the
    // end of the run.
    for (size_t i = 0; i < linhas.size();) {
        size_t j = i + 1;
        while (j < linhas.size() && linhas[j].chave == linhas[i].chave) ++j;
        // Three rows with rates 2, 1.5 and 1.5 and price-table keys 7, 9 and 4 come out as 1.5/4,
        // 1.5/9, 2/7. Rows equal on both keep the query's order.
        std::stable_sort(linhas.begin() + long(i), linhas.begin() + long(j), [](const Linha &a, const Linha &b) {
            return a.aliquota != b.aliquota ? a.aliquota < b.aliquota : a.tabela < b.tabela;
        });
        i = j;
    }
    std::vector<int> rows;
    for (const Linha &l : linhas) rows.push_back(l.row);
    return rows;
}

// Summary rows in print order: received value, largest first, as the statement orders them;
// equal values by price-table number.
std::vector<int> ordemResumo(TReportPipeline &p, std::vector<int> rows)
{
    // chave[i] belongs to rows[i]. Sorting a list of positions instead of the rows themselves
    // keeps the two vectors in step.
    std::vector<std::pair<TDecimal, qint64>> chave(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        p.MoveTo(rows[i]);
        chave[i] = {TDecimal::FromVariant(valor(p, "VALOR_RECEBIDO")), valor(p, "NUMERO_TABELA").toLongLong()};
    }
    std::vector<size_t> ordem(rows.size());
    for (size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) {
        // The operands are swapped to put the larger value first. Received values 100, 300 and 100
        // with table numbers 8, 5 and 2 give the positions 1, 2, 0.
        if (chave[a].first != chave[b].first) return chave[b].first < chave[a].first;
        return chave[a].second < chave[b].second;
    });
    std::vector<int> out;
    for (size_t i : ordem) out.push_back(rows[i]);
    return out;
}

// Of `rows`, those that carry their summary row (RESUMO_LINHA 1), in the same order.
std::vector<int> linhasComResumo(TReportPipeline &p, const std::vector<int> &rows)
{
    // The column's position is the same for all rows, so it is looked up once, ahead of the loop.
    // A null in it reads as 0 and leaves the row out.
    const int primeira = p.FieldIndex(QStringLiteral("RESUMO_LINHA"));
    std::vector<int> out;
    for (int row : rows)
        if (p.MoveTo(row) && p.Value(primeira).toLongLong() == 1) out.push_back(row);
    return out;
}
} // namespace

TF_RComissoesFaturamentoLiquidacao::TF_RComissoesFaturamentoLiquidacao(QWidget *owner)
    : TF_Print_Form5(owner), ui(std::make_unique<Ui::U_RComissoesFaturamentoLiquidacao>())
{
    setObjectName(QStringLiteral("F_RComissoesFaturamentoLiquidacao"));
    // The design places the filters in the form's client coordinates, toolbar included.
    QWidget design;
    // The design is built on a temporary widget that dies at the end of the constructor and would
    // take with it whatever is still its child. The controls are therefore moved to the form
    // below.
    ui->setupUi(&design);
    m_caption = design.windowTitle();
    setWindowTitle(m_caption);
    SetClientSize(design.width(), design.height());
    // Direct children are enough: controls nested deeper move along with their parent, and moving
    // them one by one would tear them out of it.
    const QList<QWidget *> children = design.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        // The geometry is read before the move because setParent puts the widget at the origin of
        // its new parent. It also hides it, hence the show() at the end.
        const QRect g = w->geometry();
        w->setParent(this);
        w->setGeometry(g);
        w->show();
    }
    cmbEmpresa = ui->cmbEmpresa;
    mmEquipe = ui->mmEquipe;
    SpeedButton1 = ui->SpeedButton1;
    lnlEquipeVenda = ui->lnlEquipeVenda;
    edtRep = ui->edtRep;
    B_Agente = ui->B_Agente;
    lblRep = ui->lblRep;
    edtDataFatIni = ui->edtDataFatIni;
    edtDataFatFim = ui->edtDataFatFim;
    // Reparenting appends to the window's focus chain: the design's tab order is set again.
    setTabOrder(cmbEmpresa, mmEquipe);
    setTabOrder(mmEquipe, edtRep);
    setTabOrder(edtRep, edtDataFatIni);
    setTabOrder(edtDataFatIni, edtDataFatFim);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Agente->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    Q_Empresa = makeQuery(this, "Q_Empresa", Ven111Queries::Empresa());
    Q_Relatorio = makeQuery(this, "Q_Relatorio", Ven111Queries::Relatorio());
    QResumo = makeQuery(this, "QResumo", Ven111Queries::Resumo());
    Q_RelatorioAgentes = makeQuery(this, "Q_RelatorioAgentes", Ven111Queries::RelatorioPorAgente());
    ppBDERelatorio.SetQuery(Q_Relatorio);
    ppBDEPipelineResumo.SetQuery(QResumo);
    ppBDERelatorioAgentes.SetQuery(Q_RelatorioAgentes);
    // The views need their base before the report is built on them. The row lists that count are
    // set by each run in PreparaRelatorio.
    ppLinhasRelatorio.SetBase(&ppBDERelatorio, {});
    ppLinhasResumo.SetBase(&ppBDEPipelineResumo, {});
    m_design = Ven111Report::Build(ppRelatorio, &ppLinhasRelatorio, &ppLinhasResumo);
    // The objects the band rules and the team filter touch are fetched by name once, so a name
    // changed in the design has to be changed here too.
    ppEquipes = m_design.Get<TRLabel>(QStringLiteral("ppEquipes"));
    ppImage1 = m_design.Get<TRImage>(QStringLiteral("ppImage1"));
    ppDBCalcTotalComissao = m_design.Get<TRDBCalc>(QStringLiteral("ppDBCalcTotalComissao"));
    ppDBCalcTotalRecebido = m_design.Get<TRDBCalc>(QStringLiteral("ppDBCalcTotalRecebido"));
    ppVariableAliquotaComissaoGeral = m_design.Get<TRLabel>(QStringLiteral("ppVariableAliquotaComissaoGeral"));
    ppGroupFooterBand2 = m_design.Band(QStringLiteral("ppGroupFooterBand2"));
    // The logo is the connection's current company's, read once per run for every page.
    ppRelatorio.BeforePrint = [this] {
        // The statements per agent of one run read them once: one snapshot, one company.
        if (!m_porAgente || !m_lidoNaExecucao) {
            // With statements per agent off, this block runs at each print. With them on, it runs
            // at the first print after PreparaRelatorio has cleared the flag, and the later
            // statements reuse what it read.
            m_logo = LogotipoEmpresa();
            // The footer's user box shows who ran the report: the connected database user.
            TQuery user;
            user.SetDatabaseName(QLatin1String(kAlias));
            user.SetSQL({QStringLiteral("SELECT USER FROM DUAL")});
            user.Open();
            m_usuario = user.Fields(0).AsString();
            m_lidoNaExecucao = true;
        }
        // Set outside the block above, so that statements which skip the reading still get the
        // user's name from m_usuario.
        m_design.Get<TRLabel>(QStringLiteral("ppDBText19"))->SetCaption(m_usuario);
        // A PDF of the run names the report, who ran it, the company and the period.
        ppRelatorio.SetDocumentInfo({QStringLiteral("VEN111 - ") + m_design.Get<TRLabel>(QStringLiteral("ppLabel2"))->Caption(),
                                     m_usuario,
                                     cmbEmpresa->currentText() + QStringLiteral(" - ") + edtDataFatIni->displayText()
                                         + QStringLiteral(" a ") + edtDataFatFim->displayText()});
    };
    // The band rules capture the form, whose pointers and row views they use while a page is laid
    // out.
    m_design.Band(QStringLiteral("ppHeaderBand1"))->BeforePrint = [this] { ppHeaderBand1BeforePrint(); };
    m_design.Band(QStringLiteral("ppDetailBand1"))->BeforePrint = [this] { ppDetailBand1BeforePrint(); };
    m_design.Band(QStringLiteral("ppSummaryBand2"))->BeforePrint = [this] { ppSummaryBand2BeforePrint(); };
    // The lines a user can open in the preview: a detail row, a summary row, the grand total.
    // Subtotals and headers stand for nothing.
    m_design.Band(QStringLiteral("ppDetailBand1"))->Tag = [this] { return Ven111Detalhe::Detalhe(ppLinhasRelatorio); };
    m_design.Band(QStringLiteral("ppDetailBand2"))->Tag = [this] { return Ven111Detalhe::Resumo(ppLinhasResumo); };
    m_design.Band(QStringLiteral("ppSummaryBand2"))->Tag = [] { return Ven111Detalhe::TotalGeral(); };

    // The print button runs the same handler; the sender tells them apart.
    B_VisualizaOnClick = [this](QObject *s) { B_VisualizaClick(s); };
    B_ImprimeOnClick = [this](QObject *s) { B_VisualizaClick(s); };
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    ConnectGuarded(B_Agente, &QToolButton::clicked, this, [this] { B_AgenteClick(B_Agente); });
    connect(cmbEmpresa, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { Application()->Guard(cmbEmpresa, [&] { EmpresaChanged(i); }); });
    // The base's key preview already filters every event of the application: the memo's and
    // the agent box's F3 and exits are caught there (see eventFilter).
    FormCreate(this);
}

TF_RComissoesFaturamentoLiquidacao::~TF_RComissoesFaturamentoLiquidacao()
{
    // A newer window may have taken over the global pointer by now; clearing it without this test
    // would lose that window.
    if (F_RComissoesFaturamentoLiquidacao == this) F_RComissoesFaturamentoLiquidacao = nullptr;
}

void TF_RComissoesFaturamentoLiquidacao::AbrirRelatorio(bool modal) { OpenReportWindow(this, modal); }

QDate TF_RComissoesFaturamentoLiquidacao::DateOf(const TDateEdit *box) { return box->Date(); }

void TF_RComissoesFaturamentoLiquidacao::SetDate(TDateEdit *box, const QDate &date) { box->SetDate(date); }

// F3 is used up here and goes no further. An exit is only observed: the event carries on to the
// base filter, as the control still has to handle its own loss of focus.
bool TF_RComissoesFaturamentoLiquidacao::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mmEquipe || watched == edtRep) {
        const bool memo = watched == mmEquipe;
        if (isF3(event)) {
            Application()->Guard(watched, [&] { memo ? SpeedButton1Click(watched) : B_AgenteClick(watched); });
            return true;
        }
        if (isExit(event))
            Application()->Guard(watched, [&] { memo ? mmEquipeExit(watched) : edtRepExit(watched); });
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

void TF_RComissoesFaturamentoLiquidacao::changeEvent(QEvent *event)
{
    // The base goes first, so that a caption it may set on a language change is replaced by the
    // designed one.
    TF_Print_Form5::changeEvent(event);
    // The screen has no translations of its own: its caption stays as designed in every language.
    if (event->type() == QEvent::LanguageChange) setWindowTitle(m_caption);
}

// ---------------------------------------------------------------- showing

void TF_RComissoesFaturamentoLiquidacao::FormShow(QObject *Sender)
{
    TF_Print_Form5::FormShow(Sender);
    Q_Empresa->Close();
    Q_Empresa->Open();
    // Filling the box changes its current index, and the signal would reach EmpresaChanged and
    // move Q_Empresa in the middle of the loop that walks it. With signals blocked, EmpresaChanged
    // is called by hand further down.
    const QSignalBlocker block(cmbEmpresa);
    cmbEmpresa->clear();
    // One entry is added per row, in row order, so an index in the box is also a row number of
    // Q_Empresa. EmpresaChanged relies on that; sorting or skipping entries here would select the
    // wrong company.
    for (int row = 0; Q_Empresa->MoveTo(row); ++row)
        cmbEmpresa->addItem(Q_Empresa->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
                            Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value());
    const QVariant atual = EmpresaAtual();
    // Stays -1 when the current company isn't in the list, which leaves the box without a choice.
    // Should a code occur twice, the last entry wins.
    int index = -1;
    for (int i = 0; i < cmbEmpresa->count(); ++i)
        if (cmbEmpresa->itemData(i).toLongLong() == atual.toLongLong()) index = i;
    cmbEmpresa->setCurrentIndex(index);
    EmpresaChanged(index);
    // The period starts out as a single day, which the checks in PreparaRelatorio accept.
    const QDate hoje = DataServidor().date();
    SetDate(edtDataFatIni, hoje);
    SetDate(edtDataFatFim, hoje);
}

void TF_RComissoesFaturamentoLiquidacao::EmpresaChanged(int index)
{
    // The chosen company is the current row of the company list, which the run reads.
    if (Q_Empresa->Active() && index >= 0) Q_Empresa->MoveTo(index);
}

// Null means that no company row is current. Callers test for it and clear the parameter, since
// converting a null to a number would bind company 0 instead.
QVariant TF_RComissoesFaturamentoLiquidacao::CodigoEmpresa()
{
    if (!Q_Empresa->Active() || Q_Empresa->Eof()) return QVariant();
    return Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value();
}

// ---------------------------------------------------------------- teams

void TF_RComissoesFaturamentoLiquidacao::PreparaFiltroEquipes()
{
    v_equipes_cabecalho.clear();
    // Cleared even when no team was typed, so that the codes of the previous run don't linger in
    // the list.
    LimpaClausulaIn(kChaveEquipes);
    if (mmEquipe->toPlainText().trimmed().isEmpty()) {
        v_equipes_cabecalho = QStringLiteral("< Todas >");
    } else {
        // One code per line, with spaces trimmed and blank lines skipped: "12", an empty line and
        // " 15 " insert 12 and 15, and the header reads "12, 15". A code typed twice is inserted
        // and printed twice.
        const QStringList lines = mmEquipe->toPlainText().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString code = line.trimmed();
            if (code.isEmpty()) continue;
            InsereClausulaIn(kChaveEquipes, code);
            if (!v_equipes_cabecalho.isEmpty()) v_equipes_cabecalho += QStringLiteral(", ");
            v_equipes_cabecalho += code;
        }
    }
    ppEquipes->SetCaption(v_equipes_cabecalho);
}

void TF_RComissoesFaturamentoLiquidacao::SpeedButton1Click(QObject *)
{
    mmEquipe->setFocus();
    const QVariant code = F_PesquisaGlobal5->Open(Ven111Queries::EquipeLookup().join(QLatin1Char('\n')), 1, 2, 2,
                                                  pgWordSearch, QString());
    // Null means that nothing was picked, and the memo keeps its text.
    if (code.isNull()) return;
    QString text = mmEquipe->toPlainText();
    // The picked code needs a line of its own: 15 added to a memo holding "12" must give two
    // lines, not "1215".
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    mmEquipe->setPlainText(text + code.toString());
    mmEquipe->setFocus();
    // Putting the focus into the memo raises no exit from it, so the label beside it is brought up
    // to date by a direct call.
    mmEquipeExit(mmEquipe);
}

void TF_RComissoesFaturamentoLiquidacao::mmEquipeExit(QObject *)
{
    // Uses the same test for an empty memo as PreparaFiltroEquipes, so the label says "<Todas>"
    // exactly when the run takes all teams.
    lnlEquipeVenda->setText(mmEquipe->toPlainText().trimmed().isEmpty() ? QStringLiteral("<Todas>") : QString());
}

// ---------------------------------------------------------------- agent

void TF_RComissoesFaturamentoLiquidacao::B_AgenteClick(QObject *)
{
    // The teams now in the memo are handed over before the search opens, and the flag below
    // chooses its statement by whether there are any. The header's team caption changes along with
    // it.
    PreparaFiltroEquipes();
    const bool filter = !mmEquipe->toPlainText().trimmed().isEmpty();
    const QVariant code = F_PesquisaGlobal5->Open(Ven111Queries::AgenteLookup(filter).join(QLatin1Char('\n')), 1, 2,
                                                  3, pgWordSearch, QString());
    if (code.isNull()) return;
    edtRep->setValue(code.toDouble());
    // A picked code goes through the same check as a typed one, which also fills in the name.
    edtRepExit(edtRep);
}

void TF_RComissoesFaturamentoLiquidacao::edtRepExit(QObject *)
{
    // 0 stands for all agents, so there is nothing to look up.
    if (edtRep->Value() == 0) {
        lblRep->setText(QStringLiteral("< Todos >"));
        return;
    }
    // The code is checked together with the company chosen on the screen. The check runs when the
    // agent box is left, so choosing another company afterwards doesn't repeat it.
    TQuery check;
    check.SetDatabaseName(QLatin1String(kAlias));
    check.SetSQL(Ven111Queries::AgenteCheck());
    check.ParamByName(QStringLiteral("codigo_representante")).SetAsFloat(edtRep->Value());
    const QVariant empresa = CodigoEmpresa();
    if (empresa.isNull()) check.ParamByName(QStringLiteral("codigo_empresa")).Clear();
    else check.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa.toDouble());
    {
        TWaitCursor wait;
        check.Open();
    }
    if (!check.IsEmpty()) {
        lblRep->setText(check.FieldByName(QStringLiteral("Descrição")).AsString());
        return;
    }
    MessageDlg(QStringLiteral("Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!"),
               TMsgDlgType::Warning, mbOK);
    lblRep->setText(QString());
    edtRep->setValue(0);
    // Leaving the box is still under way: the focus comes back once it has landed elsewhere.
    QMetaObject::invokeMethod(edtRep, [box = edtRep] { box->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- run

void TF_RComissoesFaturamentoLiquidacao::PreparaRelatorio()
{
    const QDate inicial = DateOf(edtDataFatIni), final = DateOf(edtDataFatFim);
    // A box showing a date that is none (31/02, a year before 1900, half typed) is named as such:
    // asking to "inform" a date the user sees would send them looking for the wrong fault.
    for (TDateEdit *box : {edtDataFatIni, edtDataFatFim}) {
        // This check precedes the one for missing dates so that a mistyped date gets its own
        // message. Abort raises, so the first bad box ends the run with the focus in it and its
        // text selected.
        if (!box->IsInvalid()) continue;
        ShowMessage(QStringLiteral("Data %1 do Faturamento inválida: %2")
                        .arg(box == edtDataFatIni ? QStringLiteral("Inicial") : QStringLiteral("Final"), box->displayText()));
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        Abort();
    }
    if (!inicial.isValid() || !final.isValid()) {
        ShowMessage(QStringLiteral("Informe a Data do Faturamento!"));
        Abort();
    }
    // Equal dates pass: they ask for a single day.
    if (final < inicial) {
        ShowMessage(QStringLiteral("Data Inicial do Faturamento não pode ser maior que a final!"));
        Abort();
    }
    // Comes after the date checks, so a run they refuse leaves the team list and the header
    // caption as they were.
    PreparaFiltroEquipes();
    Q_Relatorio->Close();
    QResumo->Close();
    // A reference to the parameters of Q_Relatorio itself. They are filled here once and copied to
    // the other queries below, so that detail and summary run under the same filters.
    TParams &p = Q_Relatorio->Params();
    const QVariant empresa = CodigoEmpresa();
    if (empresa.isNull()) p.ParamByName(QStringLiteral("codigo_empresa")).Clear();
    else p.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa.toDouble());
    p.ParamByName(QStringLiteral("codigo_representante")).SetAsFloat(edtRep->Value());
    p.ParamByName(QStringLiteral("data_inicial")).SetAsDate(inicial);
    // The last day counts whole: rows of that day carry a time of day, which a bound of
    // midnight would leave out.
    p.ParamByName(QStringLiteral("data_final")).SetAsDateTime(QDateTime(final, QTime(23, 59, 59)));
    // Tells the statement whether to apply the team list. The test is the one PreparaFiltroEquipes
    // uses, so the flag is 0 exactly when that left the list empty.
    p.ParamByName(QStringLiteral("filtrar_equipe")).SetAsInteger(mmEquipe->toPlainText().trimmed().isEmpty() ? 0 : 1);
    QResumo->Params().AssignValues(p);
    // Closed in both modes, so that rows from an earlier run per agent don't stay open behind a
    // normal one.
    Q_RelatorioAgentes->Close();
    if (m_porAgente) Q_RelatorioAgentes->Params().AssignValues(p);
    // Makes the next print read the logo and the user again.
    m_lidoNaExecucao = false;
    {
        TWaitCursor wait;
        Ven111Queries::AbreRelatorio(*Q_Relatorio, *QResumo, m_porAgente ? Q_RelatorioAgentes : nullptr);
        // The order can be worked out only now, as it takes a walk over the opened rows. It is
        // kept in a member because the summary per agent starts from it as well.
        m_ordemRelatorio = ordemRelatorio(ppBDERelatorio);
        ppLinhasRelatorio.SetBase(&ppBDERelatorio, m_ordemRelatorio);
        // Emptied in both modes: after a run without statements per agent, AgentesDoRelatorio
        // returns an empty list rather than the agents of an earlier run.
        m_linhasPorAgente.clear();
        if (!m_porAgente) {
            ppLinhasResumo.SetBase(&ppBDEPipelineResumo, ordemResumo(ppBDEPipelineResumo, TRowViewPipeline::AllRows(ppBDEPipelineResumo)));
        } else {
            // In this mode the statement set by PreparaPorAgente carries the summary on some of
            // the detail lines, so the summary view is laid over those lines.
            mostraResumo(ppBDERelatorio, linhasComResumo(ppBDERelatorio, m_ordemRelatorio));
            // The rows are dealt out to their agents in print order, so each agent's list is
            // already sorted when it is complete.
            for (int row : ordemRelatorio(ppBDERelatorioAgentes)) {
                ppBDERelatorioAgentes.MoveTo(row);
                m_linhasPorAgente[valor(ppBDERelatorioAgentes, "CODIGO_REPRESENTANTE").toLongLong()].first.push_back(row);
            }
            for (auto &[agente, linhas] : m_linhasPorAgente) linhas.second = linhasComResumo(ppBDERelatorioAgentes, linhas.first);
            // Each statement's header names its agent as the agent box would, all read at once.
            TQuery agentes;
            agentes.SetDatabaseName(QLatin1String(kAlias));
            agentes.SetSQL(Ven111Queries::AgentesCheck());
            const QVariant empresa = CodigoEmpresa();
            if (empresa.isNull()) agentes.ParamByName(QStringLiteral("codigo_empresa")).Clear();
            else agentes.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa.toDouble());
            agentes.Open();
            m_nomesAgentes.clear();
            // If a code comes back more than once, emplace keeps the first name.
            for (; !agentes.Eof(); agentes.Next())
                m_nomesAgentes.emplace(agentes.Fields(0).AsInteger(), agentes.Fields(1).AsString());
        }
    }
    // Tested outside the block above, so the wait cursor is gone before the message appears.
    if (Q_Relatorio->IsEmpty()) {
        ShowMessage(QStringLiteral("Não Existe Dados para Exibição"));
        Abort();
    }
}

// The codes come out in ascending order, as the map is sorted by them. The test for empty lists
// matters because MostraAgente adds an empty entry when asked for a code without rows.
std::vector<qint64> TF_RComissoesFaturamentoLiquidacao::AgentesDoRelatorio()
{
    std::vector<qint64> codigos;
    for (const auto &agente : m_linhasPorAgente)
        if (!agente.second.first.empty()) codigos.push_back(agente.first);
    return codigos;
}

// Only swaps the statement and the flag; the rows in the views change with the next
// PreparaRelatorio, which also binds the parameters.
void TF_RComissoesFaturamentoLiquidacao::PreparaPorAgente(bool on)
{
    m_porAgente = on;
    Q_Relatorio->SetSQL(on ? Ven111Queries::RelatorioComResumo() : Ven111Queries::Relatorio());
}

void TF_RComissoesFaturamentoLiquidacao::mostraResumo(TQueryPipeline &linhas, const std::vector<int> &comResumo)
{
    const auto campos = Ven111Queries::CamposResumoNaLinha();
    // The view is set twice. This first pass, in the unsorted order, lets ordemResumo read the
    // summary fields under the names it knows, through the mapping in campos.
    ppLinhasResumo.SetBase(&linhas, comResumo, campos);
    std::vector<int> ordem;
    // ordemResumo returns positions within the view, which have to be turned back into rows of the
    // base: with comResumo 4, 9, 12 and positions 2, 0, 1 the result is 12, 4, 9.
    for (int i : ordemResumo(ppLinhasResumo, TRowViewPipeline::AllRows(ppLinhasResumo))) ordem.push_back(comResumo[size_t(i)]);
    ppLinhasResumo.SetBase(&linhas, ordem, campos);
}

void TF_RComissoesFaturamentoLiquidacao::MostraAgente(qint64 codigo)
{
    // A code without rows gets an empty entry here, so both views end up empty instead of keeping
    // the previous agent's rows.
    const auto &linhas = m_linhasPorAgente[codigo];
    ppLinhasRelatorio.SetBase(&ppBDERelatorioAgentes, linhas.first);
    mostraResumo(ppBDERelatorioAgentes, linhas.second);
    // The header names the agent as the screen does once its code is typed.
    edtRep->setValue(double(codigo));
    // The names were read in one go during the run, which saves a query per statement; a code
    // missing there is looked up as if typed. The agent box keeps this code, so a later
    // PreparaRelatorio filters on it unless the box is set back.
    if (const auto nome = m_nomesAgentes.find(codigo); nome != m_nomesAgentes.end()) lblRep->setText(nome->second);
    else edtRepExit(edtRep);
}

void TF_RComissoesFaturamentoLiquidacao::B_VisualizaClick(QObject *Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    // Raises when a check fails or there are no rows, so neither the preview nor the printer is
    // reached.
    PreparaRelatorio();
    // A sender other than the preview button ends up at the printer, so a new caller that wants
    // the preview has to pass B_Visualiza.
    if (Sender == B_Visualiza) {
        ppRelatorio.SetDeviceType(QStringLiteral("Screen"));
        ppRelatorio.SetAllowPrintToFile(true);
        // The preview lives until the end of this block, and the two handlers below hold a plain
        // pointer to it. Execute therefore has to last as long as the window is in use.
        std::unique_ptr<TF_Preview> preview(new TF_Preview(this));
        // The rows behind a line, under this run's filters, over the preview.
        connect(preview.get(), &TF_Preview::Detalhar, this, [this, p = preview.get()](const QVariant &tag) {
            Application()->Guard(p, [&] { Ven111Detalhe::Detalhar(p, Q_Relatorio->Params(), tag); });
        });
        connect(preview.get(), &TF_Preview::ExportarPlanilha, this, [this, p = preview.get()](const QString &file) {
            Application()->Guard(p, [&] { ExportarPlanilhaRelatorio(file); });
        });
        preview->Execute(&ppRelatorio);
    } else {
        ppRelatorio.SetDeviceType(QStringLiteral("Printer"));
        ppRelatorio.Print();
    }
}

void TF_RComissoesFaturamentoLiquidacao::ExportarPlanilhaRelatorio(const QString &FileName)
{
    // The question below is asked only once Write has returned; an exception from it skips both
    // the message and the opening of the workbook.
    TVen111Workbook::Write(this, FileName);
    if (MessageDlg(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"), TMsgDlgType::Confirmation,
                   mbYes | mbNo, QStringLiteral(".:: Processo Concluído ::."))
        == mrYes)
        AbrirPlanilha(FileName);
}

// ---------------------------------------------------------------- band rules

void TF_RComissoesFaturamentoLiquidacao::ppHeaderBand1BeforePrint()
{
    // The picture is cleared when there is no logo, so that one from an earlier print doesn't stay
    // on the page.
    if (m_logo) ppImage1->SetPicture(*m_logo);
    else ppImage1->ClearPicture();
    m_design.Get<TRLabel>(QStringLiteral("ppEmpresaRelatorio"))->SetCaption(cmbEmpresa->currentText());
    m_design.Get<TRLabel>(QStringLiteral("ppAgenteRelatorio"))->SetCaption(edtRep->text() + QLatin1Char(' ') + lblRep->text());
    m_design.Get<TRLabel>(QStringLiteral("ppEmpresaPeriodoRelatorio"))
        ->SetCaption(edtDataFatIni->displayText() + QStringLiteral(" a ") + edtDataFatFim->displayText());
}

void TF_RComissoesFaturamentoLiquidacao::ppDetailBand1BeforePrint()
{
    // The rate subtotal prints only where the row counts more than one rate. The footer follows
    // the detail rows of its group, so the last of them decides. A missing column or a null hides
    // it.
    const int f = ppLinhasRelatorio.FieldIndex(QStringLiteral("QUANTIDADE_ALIQUOTAS"));
    ppGroupFooterBand2->SetVisible(f >= 0 && ppLinhasRelatorio.Value(f).toLongLong() > 1);
}

void TF_RComissoesFaturamentoLiquidacao::ppSummaryBand2BeforePrint()
{
    const TDecimal comissao = ppDBCalcTotalComissao->DecimalValue();
    const TDecimal recebido = ppDBCalcTotalRecebido->DecimalValue();
    // Commission times 100 over the received value, to 2 places: 45 on 1500 gives 3.00. With
    // nothing received the rate is zero, which avoids dividing by zero. The result is kept for
    // AliquotaComissaoGeral as well as printed.
    m_aliquotaGeral = recebido.IsZero() ? TDecimal() : TDecimal::MulDiv(comissao, 100, recebido, 2);
    ppVariableAliquotaComissaoGeral->SetCaption(DisplayFormat::FormatDecimal(FormatoAliquotaGeral(), m_aliquotaGeral));
}
