#pragma once
// Report VEN111, "Relatório Análise Comissões Faturamento x Liquidação": the filter screen
// (company, sales teams, agent, invoicing period), its checks, the hand-over of the team list
// to the database (scratch list key 10) and the run that opens the two report queries and
// sends ppRelatorio to the preview window or to the printer.
#include "platform/core/Decimal.h"
#include "platform/report/LayoutTable.h"
#include "platform/report/QueryPipeline.h"
#include "platform/report/BandReport.h"
#include "reportkit/C_Print_Form5.h"

#include <QDate>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class TDateEdit;
class TNumEdit;
class TQuery;
class TRDBCalc;
class TRImage;
class TRLabel;
namespace Ui { class U_RComissoesFaturamentoLiquidacao; }

class TF_RComissoesFaturamentoLiquidacao : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RComissoesFaturamentoLiquidacao(QWidget *owner = nullptr);
    ~TF_RComissoesFaturamentoLiquidacao() override;

    // Shows the form modally (after the server clock check; destroyed before returning) or
    // modelessly.
    void AbrirRelatorio(bool modal);

    // Filters.
    QComboBox *cmbEmpresa;
    QPlainTextEdit *mmEquipe;
    QToolButton *SpeedButton1;
    QLabel *lnlEquipeVenda;
    TNumEdit *edtRep;
    QToolButton *B_Agente;
    QLabel *lblRep;
    TDateEdit *edtDataFatIni;
    TDateEdit *edtDataFatFim;

    // Queries, pipelines and the report.
    TQuery *Q_Empresa;
    TQuery *Q_Relatorio;
    TQuery *QResumo;
    TQueryPipeline ppBDERelatorio;
    TQueryPipeline ppBDEPipelineResumo;
    // What the report walks: the rows of the two queries in print order (the statements leave
    // the order of ties open), all of them or one agent's (MostraAgente).
    TRowViewPipeline ppLinhasRelatorio;
    TRowViewPipeline ppLinhasResumo;
    TReport ppRelatorio;
    // The report's objects by name (ppEquipes, ppDBCalc13, ppGroupFooterBand2 ...).
    const ReportLayout::TBuiltReport &Design() const { return m_design; }

    // The team codes as the report header prints them.
    QString v_equipes_cabecalho;
    // The overall rate the summary rule computed in the last run (2 places).
    TDecimal AliquotaComissaoGeral() const { return m_aliquotaGeral; }
    // How the summary rule prints that rate.
    static QString FormatoAliquotaGeral() { return QStringLiteral("#,##0.00"); }

    // A date box's date; null when the box is empty.
    static QDate DateOf(const TDateEdit *box);
    static void SetDate(TDateEdit *box, const QDate &date);

    // Handlers.
    void FormShow(QObject *Sender = nullptr) override;
    void B_VisualizaClick(QObject *Sender);
    void SpeedButton1Click(QObject *Sender = nullptr);
    void mmEquipeExit(QObject *Sender = nullptr);
    void B_AgenteClick(QObject *Sender = nullptr);
    void edtRepExit(QObject *Sender = nullptr);
    void ppHeaderBand1BeforePrint();
    void ppDetailBand1BeforePrint();
    void ppSummaryBand2BeforePrint();
    // The preview's "Exportar planilha do relatório…": the printed report as a workbook.
    void ExportarPlanilhaRelatorio(const QString &FileName);

    // The report's run up to the opened queries (steps shared by preview, print and the
    // unattended run): the date checks, the team list, the parameters, the two queries.
    // Raises EAbort after a user-facing message.
    void PreparaRelatorio();

    // One statement per agent from one run: with it on, PreparaRelatorio also reads the summary
    // per agent, and MostraAgente narrows the prepared run to one agent's rows and summary, as a
    // run filtered on that agent prints them.
    void PreparaPorAgente(bool on);
    // The agents with rows in the prepared run, by code.
    std::vector<qint64> AgentesDoRelatorio();
    void MostraAgente(qint64 codigo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void PreparaFiltroEquipes();
    void EmpresaChanged(int index);
    QVariant CodigoEmpresa();

    std::unique_ptr<Ui::U_RComissoesFaturamentoLiquidacao> ui;
    ReportLayout::TBuiltReport m_design;
    TRLabel *ppEquipes = nullptr;
    TRImage *ppImage1 = nullptr;
    TRDBCalc *ppDBCalcTotalComissao = nullptr;
    TRDBCalc *ppDBCalcTotalRecebido = nullptr;
    TRLabel *ppVariableAliquotaComissaoGeral = nullptr;
    TReportBand *ppGroupFooterBand2 = nullptr;
    std::unique_ptr<QImage> m_logo;
    QString m_usuario;                      // the connected database user, for the footer
    bool m_lidoNaExecucao = false;          // logo and user read for the prepared run
    // The summary on the lines that carry it (PreparaPorAgente), in print order.
    void mostraResumo(TQueryPipeline &linhas, const std::vector<int> &comResumo);

    bool m_porAgente = false;
    TQuery *Q_RelatorioAgentes = nullptr;
    TQueryPipeline ppBDERelatorioAgentes;
    std::vector<int> m_ordemRelatorio;     // Q_Relatorio's rows in print order
    // With PreparaPorAgente: each agent's rows of Q_RelatorioAgentes in print order, and those of
    // them that carry the agent's summary, one per price-table number.
    std::map<qint64, std::pair<std::vector<int>, std::vector<int>>> m_linhasPorAgente;
    std::map<qint64, QString> m_nomesAgentes;   // as the agent box names them (AgenteCheck)
    TDecimal m_aliquotaGeral;
    QString m_caption;
};

// The newest VEN111 window (each opening makes a new one).
extern TF_RComissoesFaturamentoLiquidacao *F_RComissoesFaturamentoLiquidacao;
