#pragma once
// The rows behind a printed figure, for reading: a consultation form over a query the caller
// opened, its columns as the caller lists them, figures printed as the report prints them
// (the user's separators, the report's decimals, rounded once), and a footer whose totals are
// the figure itself. Read-only; Esc closes it; "Exportar" writes the rows to a spreadsheet
// through the export dialog.
#include "dialogs/C_Consult_Form5.h"
#include "platform/core/Decimal.h"

#include <QVector>

#include <memory>

class QTableView;
class TDBGrid;
class TQuery;
namespace Ui { class U_ConsultaDetalhe; }

class TF_ConsultaDetalhe : public TF_Consult_Form5 {
    Q_OBJECT
public:
    struct Coluna {
        enum Tipo { Texto, Data, Numero };
        QString campo;        // field of the query
        QString titulo;
        Tipo tipo = Texto;
        int decimais = 0;     // Numero: printed as "#,0.00" with this many places
        bool total = false;   // Numero: summed in the footer
    };

    explicit TF_ConsultaDetalhe(QWidget *owner = nullptr);
    ~TF_ConsultaDetalhe() override;

    // Shows the rows of `query` (open; the form owns it from now on) under `colunas`, with
    // `titulo` as the caption. Reads every row once for the totals; a result larger than
    // MaxLinhas is refused (Exception) rather than listed and summed in part.
    void Abrir(TQuery *query, const QVector<Coluna> &colunas, const QString &titulo);
    static constexpr int MaxLinhas = 1000000;

    // The footer: exact total of a column (its rows' exact values summed), and its text.
    TDecimal Total(int coluna) const;
    QString TotalTexto(int coluna) const;
    int Linhas() const { return m_linhas; }
    TQuery *Q_Linhas() const { return m_query; }
    // The text a cell shows.
    QString Texto(int linha, int coluna) const;

    TDBGrid *Grade = nullptr;
    QTableView *Rodape = nullptr;
    QToolButton *B_Exportar = nullptr;

public slots:
    void B_ExportarClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ajustaColunas();

    std::unique_ptr<Ui::U_ConsultaDetalhe> ui;
    TQuery *m_query = nullptr;
    QVector<Coluna> m_colunas;
    QVector<int> m_campos;        // field number of each column
    QVector<TDecimal> m_totais;
    int m_linhas = 0;
    class Modelo;
    class ModeloRodape;
    Modelo *m_modelo = nullptr;
    ModeloRodape *m_rodape = nullptr;
};
