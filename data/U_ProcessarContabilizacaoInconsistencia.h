#pragma once
// The accounting inconsistency list: the rows the online accounting posting recorded, in a
// grid with a row count, and printed as a list headed by the company and the period. Opened
// by the error handler only (U_Erro.h).
#include "dialogs/C_Form5.h"

#include <memory>

class QFrame;
class QLabel;
class TDBGrid;
class TQuery;
class TQueryModel;
class TQueryPipeline;
class TReport;
class TRLabel;
namespace Ui { class U_ProcessarContabilizacaoInconsistencia; }

// The grid's footer: one cell under each column; the summary stands under its column.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    TGridFooter(TDBGrid *grid, QWidget *parent = nullptr);
    void SetSummary(int column, const QString &text);
    QString Summary() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDBGrid *m_grid;
    int m_column = 0;
    QString m_text;
};

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QFrame *ToolButton1;
    QToolButton *B_Imprime;
    TQuery *Q_Inconsistencia;
    TQueryModel *DS_Inconsistencia;
    QFrame *cxGrid1;
    TDBGrid *cxGrid1DBTableView1;
    TGridFooter *cxGrid1Footer;
    std::unique_ptr<TQueryPipeline> Q_Relatorio;
    std::unique_ptr<TReport> Relatorio;
    TRLabel *pplbEmpresa = nullptr;
    TRLabel *pplbPeriodo = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate() override;
    void FormShow() override;
    void B_ImprimeClick(QObject *Sender);
    void RelatorioBeforePrint(QObject *Sender);

    // "Total:" and the row count with thousands separators, as the footer shows it.
    static QString TotalText(int rows);

private:
    void buildReport();
    void updateGrid();

    std::unique_ptr<Ui::U_ProcessarContabilizacaoInconsistencia> ui;
};

extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
