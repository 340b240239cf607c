#pragma once
// The rows behind a printed figure, for reading: a consultation form over a query the caller
// prepared, its columns as the caller lists them, figures printed as the report prints them
// (the user's separators, the report's decimals, rounded once), and a footer whose totals are
// the figure itself, summed by the database. Read-only; "Exportar" writes the rows to a
// spreadsheet through the export dialog, headed by the list's captions, its footer last.
//
// A line may stand for a million rows. The window is up before the first row; the rows are read
// from the event loop a slice at a time, shown as they come, and only a window of them is held:
// a row scrolled to outside it is read again by its position. Esc stops the reading at any
// moment (the database's own work included) and closes the list.
#include "dialogs/C_Consult_Form5.h"
#include "reportkit/ColunasPlanilha.h"
#include "platform/core/Decimal.h"

#include <QElapsedTimer>
#include <QVector>

#include <deque>
#include <memory>

class QLabel;
class QProgressBar;
class QTableView;
class QTimer;
class TDBGrid;
class TQuery;
class TReportPipeline;
namespace Ui { class U_ConsultaDetalhe; }

class TF_ConsultaDetalhe : public TF_Consult_Form5 {
    Q_OBJECT
public:
    using Coluna = TColunaLista;

    explicit TF_ConsultaDetalhe(QWidget *owner = nullptr);
    ~TF_ConsultaDetalhe() override;

    // Lists the rows of `query` (prepared, not open; the form owns it from now on) under
    // `colunas`, with `titulo` as the caption. The reading starts once the window is shown.
    void Abrir(TQuery *query, const QVector<Coluna> &colunas, const QString &titulo);

    // Rows held at most; a row outside them is read again when it is shown.
    static constexpr int Janela = 20000;

    // Whether rows or the footer are still being read.
    bool Lendo() const { return m_estado != Estado::Pronto && m_estado != Estado::Parado; }
    // The footer: exact total of a column as the database summed it, and its text.
    TDecimal Total(int coluna) const;
    QString TotalTexto(int coluna) const;
    // Rows of the list: the database's count once known, else the rows read so far.
    int Linhas() const;
    // The text a cell shows (empty for a row not held at the moment).
    QString Texto(int linha, int coluna) const;
    // Inside a call into the database (a sort of many rows before the first comes out).
    bool NoServidor() const { return m_noServidor; }
    // Rows held now (bounded by Janela).
    int LinhasGuardadas() const { return int(m_guardadas.size()); }

    TDBGrid *Grade = nullptr;
    QTableView *Rodape = nullptr;
    QToolButton *B_Exportar = nullptr;
    QProgressBar *Progresso = nullptr;
    QLabel *Situacao = nullptr;

public slots:
    void B_ExportarClick();

signals:
    // Reading ended: every row counted and the footer summed, or stopped.
    void Lido();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Estado { Novo, Abrindo, Lendo, Pronto, Parado };
    void passo();
    void abrePassada();
    void leFatia();
    void somaRodape();
    void termina(Estado estado);
    bool aguarda();
    void pedeLinha(int linha);
    void ajustaColunas();
    void ajustaJanela();
    QString texto(const QVector<QVariant> &linha, int coluna) const;

    TQuery *novaConsulta(QObject *owner) const;

    std::unique_ptr<Ui::U_ConsultaDetalhe> ui;
    TQuery *m_query = nullptr;    // the caller's, as prepared: never opened itself
    TQuery *m_leitura = nullptr;  // the pass reading the rows now
    QVector<Coluna> m_colunas;
    QVector<int> m_campos, m_camposNome;   // field numbers of each column and of its name
    QVector<TDecimal> m_totais;
    int m_total = -1;             // rows, as the database counted them
    int m_lidas = 0;              // rows the current pass has read
    int m_vistas = 0;             // the most rows any pass has met
    int m_inicio = 0;             // result row of m_guardadas.front()
    int m_pedida = -1;            // a row shown but not held
    std::deque<QVector<QVariant>> m_guardadas;
    Estado m_estado = Estado::Novo;
    bool m_noServidor = false;    // inside a call into the database
    bool m_parar = false;
    QElapsedTimer m_relogio;
    QTimer *m_timer = nullptr;
    class Modelo;
    class ModeloRodape;
    Modelo *m_modelo = nullptr;
    ModeloRodape *m_rodape = nullptr;
};
