#include "reportkit/U_ConsultaDetalhe.h"

#include "dialogs/DBGrid.h"
#include "dialogs/GridLook.h"
#include "platform/core/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/QueryPipeline.h"
#include "reportkit/U_RelatorioExportar.h"

#include "ui_U_ConsultaDetalhe.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int kLinhasVisiveis = 22;   // rows the window opens tall enough for
constexpr int kFolga = 14;            // room beside a column's widest text
constexpr int kFatiaMs = 20;          // a slice's reading before the window's own events
constexpr int kFatiaLinhas = 2000;    // and its rows at most
constexpr int kAguardaMs = 30;        // how often the database's long work lets the window live
constexpr int kAmostra = 200;         // rows measured to size a column
constexpr int kTextoMinimo = 60;      // a text column elided no narrower than this

// While the database works for the list, only the list's own timers run: another window's
// (the preview laying out pages) may want the connection, which a statement at work cannot
// share. A timer held back fires again once the statement returns.
class SoEstaJanela : public QObject {
public:
    explicit SoEstaJanela(QObject *janela) : m_janela(janela) { qApp->installEventFilter(this); }
    ~SoEstaJanela() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer) return false;
        for (QObject *o = watched; o; o = o->parent())
            if (o == m_janela) return false;
        return true;
    }

private:
    QObject *m_janela;
};
}

// The grid's rows: the rows held, in the columns and texts of the list; a row not held asks
// to be read again.
class TF_ConsultaDetalhe::Modelo : public QAbstractTableModel {
public:
    explicit Modelo(TF_ConsultaDetalhe *form) : QAbstractTableModel(form), m_form(form) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_linhas; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_form->m_colunas.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return GuardedValue(const_cast<Modelo *>(this), QVariant(), [&]() -> QVariant {
            if (!index.isValid()) return {};
            const Coluna &c = m_form->m_colunas.at(index.column());
            switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole: {
                const int held = index.row() - m_form->m_inicio;
                if (held < 0 || held >= int(m_form->m_guardadas.size())) {
                    m_form->pedeLinha(index.row());
                    return {};
                }
                return m_form->texto(m_form->m_guardadas[size_t(held)], index.column());
            }
            case Qt::TextAlignmentRole:
                return int((c.tipo == Coluna::Numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            default: return {};
            }
        });
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_form->m_colunas.size())
            return m_form->m_colunas.at(section).titulo;
        return orientation == Qt::Vertical && role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    // The rows known now; rows met again are announced as changed.
    void Atualiza(int linhas, int primeiraMudada, int ultimaMudada)
    {
        if (linhas > m_linhas) {
            beginInsertRows({}, m_linhas, linhas - 1);
            m_linhas = linhas;
            endInsertRows();
        }
        if (primeiraMudada <= ultimaMudada && primeiraMudada < m_linhas)
            emit dataChanged(index(primeiraMudada, 0), index(std::min(ultimaMudada, m_linhas - 1), columnCount() - 1));
    }
    int Linhas() const { return m_linhas; }

private:
    TF_ConsultaDetalhe *m_form;
    int m_linhas = 0;
};

// One row: the totals under their columns.
class TF_ConsultaDetalhe::ModeloRodape : public QAbstractTableModel {
public:
    explicit ModeloRodape(TF_ConsultaDetalhe *form) : QAbstractTableModel(form), m_form(form) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_form->m_colunas.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return GuardedValue(const_cast<ModeloRodape *>(this), QVariant(), [&]() -> QVariant {
            if (!index.isValid()) return {};
            const Coluna &c = m_form->m_colunas.at(index.column());
            switch (role) {
            case Qt::DisplayRole: return m_form->TotalTexto(index.column());
            case Qt::TextAlignmentRole:
                return int((c.tipo == Coluna::Numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            case Qt::FontRole: {
                QFont f = m_form->font();
                f.setBold(true);
                return f;
            }
            default: return {};
            }
        });
    }
    QVariant headerData(int, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TF_ConsultaDetalhe *m_form;
};

// The rows read once more from the start for the spreadsheet, one at a time.
class LinhasDeNovo : public TQueryPipeline {
public:
    explicit LinhasDeNovo(std::unique_ptr<TQuery> query) : TQueryPipeline(query.get()), m_query(std::move(query))
    {
        m_query->SetUniDirectional(true);
    }
    void First() override
    {
        m_query->Open();
        TQueryPipeline::First();
    }

private:
    std::unique_ptr<TQuery> m_query;
};

TF_ConsultaDetalhe::TF_ConsultaDetalhe(QWidget *owner)
    : TF_Consult_Form5(owner), ui(std::make_unique<Ui::U_ConsultaDetalhe>())
{
    setObjectName(QStringLiteral("F_ConsultaDetalhe"));
    setSizeGripEnabled(true);
    ui->setupUi(ClientArea());
    Grade = ui->Grade;
    Rodape = ui->Rodape;
    Progresso = ui->Progresso;
    Situacao = ui->Situacao;
    // Nothing to search, detail or chart here: the list is read and exported.
    B_Localiza->setVisible(false);
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);
    b_grafico->setVisible(false);
    B_Exportar = new QToolButton;
    B_Exportar->setObjectName(QStringLiteral("B_Exportar"));
    B_Exportar->setText(QStringLiteral("&Exportar"));
    B_Exportar->setToolTip(QStringLiteral("Exportar as linhas para uma planilha"));
    B_Exportar->setMinimumSize(B_Localiza->minimumSize());
    B_Exportar->setFont(B_Localiza->font());
    B_Exportar->setStyleSheet(B_Localiza->styleSheet());
    B_Exportar->setToolButtonStyle(B_Localiza->toolButtonStyle());
    B_Exportar->setAutoRaise(true);
    B_Exportar->setEnabled(false);
    AddToToolBar(B_Exportar);
    ConnectGuarded(B_Exportar, &QToolButton::clicked, this, [this] { B_ExportarClick(); });

    m_modelo = new Modelo(this);
    m_rodape = new ModeloRodape(this);
    Grade->SetFitColumnsToContent(false);     // fitted here, footer included
    Grade->setModel(m_modelo);
    Grade->setTextElideMode(Qt::ElideRight);
    connect(Grade->selectionModel(), &QItemSelectionModel::currentRowChanged, Grade->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    Rodape->setModel(m_rodape);
    Rodape->horizontalHeader()->hide();
    Rodape->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The footer's columns are the grid's, and scroll with them.
    connect(Grade->horizontalHeader(), &QHeaderView::sectionResized, Rodape,
            [this](int column, int, int width) { Rodape->setColumnWidth(column, width); });
    connect(Grade->horizontalScrollBar(), &QScrollBar::valueChanged, Rodape->horizontalScrollBar(), &QScrollBar::setValue);
    // Its row header is as wide as the grid's row indicator, so that the columns line up.
    Grade->verticalHeader()->installEventFilter(this);

    // One slice per turn of the event loop, the window's own events in between.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1);
    ConnectGuarded(m_timer, &QTimer::timeout, this, [this] { passo(); });
}

bool TF_ConsultaDetalhe::eventFilter(QObject *watched, QEvent *event)
{
    if (Rodape && event->type() == QEvent::Resize && watched == Grade->verticalHeader())
        Rodape->verticalHeader()->setFixedWidth(Grade->verticalHeader()->width());
    return TF_Consult_Form5::eventFilter(watched, event);
}

TF_ConsultaDetalhe::~TF_ConsultaDetalhe()
{
    m_timer->stop();
    delete m_leitura;
}

void TF_ConsultaDetalhe::Abrir(TQuery *query, const QVector<Coluna> &colunas, const QString &titulo)
{
    if (m_query && m_query != query) delete m_query;
    m_query = query;
    query->setParent(this);
    setWindowTitle(titulo);
    m_colunas = colunas;
    m_totais = QVector<TDecimal>(colunas.size());
    m_estado = Estado::Abrindo;
    Situacao->setText(QStringLiteral("Lendo as linhas..."));
}

TQuery *TF_ConsultaDetalhe::novaConsulta(QObject *owner) const
{
    auto q = std::make_unique<TQuery>(owner);
    q->SetDatabaseName(m_query->DatabaseName());
    q->SetSQL(m_query->SQL());
    q->Params().AssignValues(m_query->Params());
    return q.release();
}

// One step of the reading, from the event loop.
void TF_ConsultaDetalhe::passo()
{
    if (!Lendo()) return;
    try {
        if (m_pedida >= 0) {
            // A row shown but not held: unless the reading is on its way to it, the window moves
            // there, and a row the reading has passed is read again from the start.
            const int linha = m_pedida;
            m_pedida = -1;
            const bool aCaminho = m_leitura && linha >= m_lidas && linha >= m_inicio && linha < m_inicio + Janela
                && (m_lidas <= m_inicio || m_inicio + int(m_guardadas.size()) == m_lidas);
            if (!aCaminho) {
                const int inicio = std::max(0, linha - Janela / 4);
                m_guardadas.clear();
                m_inicio = inicio;
                if (m_leitura && inicio < m_lidas) {
                    delete m_leitura;
                    m_leitura = nullptr;
                }
                if (m_estado == Estado::Pronto) m_estado = Estado::Lendo;
            }
        }
        if (!m_leitura) abrePassada();
        else if (m_total < 0 && (m_lidas > 0 || m_leitura->Eof())) somaRodape();   // once the first rows show
        else leFatia();
    } catch (...) {
        // Stopped as asked: the database's "interrupted" is no error to show.
        termina(Estado::Parado);
        if (!m_parar) throw;
    }
    if (m_parar) termina(Estado::Parado);
    if (m_estado == Estado::Parado) {
        close();
        return;
    }
    if (m_leitura && m_leitura->Eof() && m_total >= 0) {
        delete m_leitura;
        m_leitura = nullptr;
        if (m_pedida < 0) {
            termina(Estado::Pronto);
            return;
        }
    }
    m_timer->start();
}

void TF_ConsultaDetalhe::abrePassada()
{
    auto q = std::unique_ptr<TQuery>(novaConsulta(nullptr));
    q->SetUniDirectional(true);
    q->SetProgress([this] { return aguarda(); });
    m_lidas = 0;
    m_noServidor = true;
    m_relogio.restart();
    try {
        q->Open();   // a sort of many rows is the database's work before the first: polled
    } catch (...) {
        m_noServidor = false;
        throw;
    }
    m_noServidor = false;
    if (m_campos.isEmpty()) {
        for (const Coluna &c : m_colunas) {
            const auto field = [&](const QString &name) {
                if (name.isEmpty()) return -1;
                for (int i = 0; i < q->FieldCount(); ++i)
                    if (q->Fields(i).FieldName().compare(name, Qt::CaseInsensitive) == 0) return i;
                throw Exception(QStringLiteral("Field '%1' not found").arg(name));
            };
            m_campos << field(c.campo);
            m_camposNome << field(c.campoNome);
        }
    }
    m_leitura = q.release();
    m_estado = Estado::Lendo;
}

void TF_ConsultaDetalhe::leFatia()
{
    QElapsedTimer fatia;
    fatia.start();
    const int antes = m_modelo->Linhas();
    int primeira = -1, ultima = -2;
    m_noServidor = true;
    try {
        for (int n = 0; n < kFatiaLinhas && !m_leitura->Eof() && !m_parar && fatia.elapsed() < kFatiaMs; ++n) {
            const int posicao = m_lidas;
            if (posicao >= m_inicio && posicao < m_inicio + Janela && posicao == m_inicio + int(m_guardadas.size())) {
                QVector<QVariant> linha(m_leitura->FieldCount());
                for (int i = 0; i < linha.size(); ++i) linha[i] = m_leitura->Fields(i).Value();
                m_guardadas.push_back(std::move(linha));
                if (primeira < 0) primeira = posicao;
                ultima = posicao;
            }
            ++m_lidas;
            m_leitura->Next();
        }
    } catch (...) {
        m_noServidor = false;
        throw;
    }
    m_noServidor = false;
    m_vistas = std::max(m_vistas, m_lidas);
    m_modelo->Atualiza(Linhas(), primeira, std::min(ultima, antes - 1));
    if (antes == 0 && m_modelo->Linhas() > 0) {
        ajustaColunas();
        ajustaJanela();
    }
    if (m_total < 0) m_rodape->Refresh();
}

// The footer: the rows counted and the figures summed by the database, over the very statement
// the rows come from.
void TF_ConsultaDetalhe::somaRodape()
{
    QStringList sql{QStringLiteral("select count(*) linhas")};
    for (int c = 0; c < m_colunas.size(); ++c)
        if (m_colunas[c].tipo == Coluna::Numero && m_colunas[c].total)
            sql.last() += QStringLiteral(", sum(linhas_lista.%1) total_%2").arg(m_colunas[c].campo).arg(c);
    sql << QStringLiteral("from (");
    sql << m_query->SQL();
    sql << QStringLiteral(") linhas_lista");
    TQuery soma;
    soma.SetDatabaseName(m_query->DatabaseName());
    soma.SetSQL(sql);
    soma.Params().AssignValues(m_query->Params());
    soma.SetProgress([this] { return aguarda(); });
    m_noServidor = true;
    try {
        soma.Open();
    } catch (...) {
        m_noServidor = false;
        throw;
    }
    m_noServidor = false;
    m_total = soma.FieldByName(QStringLiteral("linhas")).AsInteger();
    for (int c = 0; c < m_colunas.size(); ++c)
        if (m_colunas[c].tipo == Coluna::Numero && m_colunas[c].total)
            m_totais[c] = TDecimal::FromVariant(soma.FieldByName(QStringLiteral("total_%1").arg(c)).Value());
    soma.Close();
    m_modelo->Atualiza(Linhas(), 0, -1);
    m_rodape->Refresh();
    ajustaColunas();
    ajustaJanela();
}

void TF_ConsultaDetalhe::termina(Estado estado)
{
    if (!Lendo()) return;
    m_timer->stop();
    m_estado = estado;
    if (estado == Estado::Parado) {
        delete m_leitura;
        m_leitura = nullptr;
    }
    Progresso->setVisible(false);
    Situacao->setVisible(false);
    B_Exportar->setEnabled(estado == Estado::Pronto);
    m_rodape->Refresh();
    emit Lido();
}

// Called by the database while it works: the window's own events run (Esc among them).
bool TF_ConsultaDetalhe::aguarda()
{
    if (m_relogio.isValid() && m_relogio.elapsed() < kAguardaMs) return m_parar;
    m_relogio.restart();
    SoEstaJanela soEsta(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return m_parar;
}

void TF_ConsultaDetalhe::pedeLinha(int linha)
{
    if (m_pedida >= 0 || m_estado == Estado::Parado || m_estado == Estado::Novo) return;
    m_pedida = linha;
    if (m_estado == Estado::Pronto) {
        m_estado = Estado::Lendo;
        Progresso->setVisible(true);
        Situacao->setVisible(true);
        m_timer->start();
    }
}

void TF_ConsultaDetalhe::closeEvent(QCloseEvent *event)
{
    if (Lendo()) {
        m_parar = true;
        // Inside the database's work the statement stops first; the window closes after it.
        if (m_noServidor) {
            event->ignore();
            return;
        }
        termina(Estado::Parado);
    }
    TF_Consult_Form5::closeEvent(event);
}

int TF_ConsultaDetalhe::Linhas() const { return m_total >= 0 ? std::max(m_total, m_vistas) : m_vistas; }

QString TF_ConsultaDetalhe::texto(const QVector<QVariant> &linha, int coluna) const
{
    const int nome = m_camposNome.value(coluna, -1);
    return TextoColuna(m_colunas.at(coluna), linha.value(m_campos.at(coluna)), nome >= 0 ? linha.value(nome) : QVariant());
}

QString TF_ConsultaDetalhe::Texto(int linha, int coluna) const
{
    const int held = linha - m_inicio;
    if (held < 0 || held >= int(m_guardadas.size())) return {};
    return texto(m_guardadas[size_t(held)], coluna);
}

TDecimal TF_ConsultaDetalhe::Total(int coluna) const { return m_totais.value(coluna); }

QString TF_ConsultaDetalhe::TotalTexto(int coluna) const
{
    if (coluna == 0) {
        const QString linhas = DisplayFormat::FormatDecimal(QStringLiteral("#,0"), TDecimal::FromInt(Linhas()));
        if (m_total < 0) return QStringLiteral("Lendo: %1 linhas").arg(linhas);
        return m_total == 1 ? QStringLiteral("Total: 1 linha") : QStringLiteral("Total: %1 linhas").arg(linhas);
    }
    const Coluna &c = m_colunas.at(coluna);
    if (c.tipo != Coluna::Numero || !c.total || m_total < 0) return {};
    return DisplayFormat::FormatDecimal(FormatoNumero(c.decimais), m_totais.at(coluna));
}

// Every figure whole (the footer's and the rows' at hand); text columns give way, elided with
// their text in the tooltip, until every column shows in the screen's width.
void TF_ConsultaDetalhe::ajustaColunas()
{
    Grade->ensurePolished();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fb(bold), fm(Grade->font()), fh(Grade->horizontalHeader()->font());
    QVector<int> largura(m_colunas.size()), minimo(m_colunas.size());
    const int amostra = std::min<int>(kAmostra, int(m_guardadas.size()));
    // The count stands under the columns before the first figure, across them.
    int primeiroNumero = 0;
    while (primeiroNumero < m_colunas.size() && m_colunas[primeiroNumero].tipo != Coluna::Numero) ++primeiroNumero;
    const int abrange = std::max(1, primeiroNumero);
    if (abrange > 1 && Rodape->columnSpan(0, 0) != abrange) Rodape->setSpan(0, 0, 1, abrange);
    for (int c = 0; c < m_colunas.size(); ++c) {
        int w = fh.horizontalAdvance(m_colunas[c].titulo) + kFolga;
        if (c > 0 || abrange == 1) w = std::max(w, fb.horizontalAdvance(TotalTexto(c)) + kFolga);
        for (int r = 0; r < amostra; ++r) w = std::max(w, fm.horizontalAdvance(texto(m_guardadas[size_t(r)], c)) + kFolga);
        largura[c] = w;
        minimo[c] = m_colunas[c].tipo == Coluna::Texto ? std::min(w, std::max(kTextoMinimo, fh.horizontalAdvance(m_colunas[c].titulo) + kFolga)) : w;
    }
    // Room in the screen for the columns, the window's frame and the grid's edges set aside.
    int disponivel = 0;
    if (const QScreen *s = screen()) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grade);
        const int around = (width() - Grade->viewport()->width()) + Grade->verticalHeader()->width() + bar + 2 * Grade->frameWidth();
        disponivel = s->availableGeometry().width() - 40 - std::max(around, 0);
    }
    // The count whole, whatever the columns under it give way.
    int sobContagem = 0;
    for (int c = 0; c < abrange; ++c) sobContagem += minimo[c];
    const int contagem = fb.horizontalAdvance(QStringLiteral("Total: 9.999.999 linhas")) + kFolga;
    if (abrange > 1 && sobContagem < contagem) minimo[abrange - 1] += contagem - sobContagem;
    for (int c = 0; c < abrange; ++c) largura[c] = std::max(largura[c], minimo[c]);
    int soma = 0;
    for (int w : largura) soma += w;
    if (disponivel > 0 && soma > disponivel) {
        // The widest text column gives way first.
        while (soma > disponivel) {
            int maior = -1;
            for (int c = 0; c < largura.size(); ++c)
                if (largura[c] > minimo[c] && (maior < 0 || largura[c] > largura[maior])) maior = c;
            if (maior < 0) break;
            const int cede = std::min({largura[maior] - minimo[maior], soma - disponivel, std::max(1, largura[maior] / 10)});
            largura[maior] -= cede;
            soma -= cede;
        }
    }
    QHeaderView *header = Grade->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < m_colunas.size(); ++c) {
        Grade->setColumnWidth(c, largura[c]);
        Rodape->setColumnWidth(c, largura[c]);
    }
    Rodape->verticalHeader()->setDefaultSectionSize(Grade->verticalHeader()->defaultSectionSize());
    Rodape->verticalHeader()->setFixedWidth(Grade->verticalHeader()->width());
    Rodape->setFixedHeight(Grade->verticalHeader()->defaultSectionSize() + 2 * Rodape->frameWidth());
}

// Wide enough for every column, tall enough for a screenful of rows, within the screen; the
// window only grows while the rows come.
void TF_ConsultaDetalhe::ajustaJanela()
{
    int columns = 0;
    for (int c = 0; c < m_colunas.size(); ++c) columns += Grade->columnWidth(c);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grade);
    const int gridW = columns + Grade->verticalHeader()->width() + 2 * Grade->frameWidth() + bar;
    const int gridH = Grade->horizontalHeader()->sizeHint().height() + kLinhasVisiveis * Grade->verticalHeader()->defaultSectionSize()
        + 2 * Grade->frameWidth() + bar;
    QSize size(width() - Grade->width() + gridW, height() - Grade->height() + gridH);
    if (isVisible()) size = size.expandedTo(this->size());
    if (const QScreen *s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(40, 60));
    if (size != this->size()) resize(size);
}

void TF_ConsultaDetalhe::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        Grade->ensurePolished();
        ajustaColunas();
        ajustaJanela();
        // The reading starts from the event loop, the window up first.
        if (m_estado == Estado::Abrindo) {
            Progresso->setVisible(true);
            Situacao->setVisible(true);
            m_timer->start();
        }
    }
    TF_Consult_Form5::showEvent(event);
}

void TF_ConsultaDetalhe::B_ExportarClick()
{
    if (Lendo()) return;
    LinhasDeNovo origem(std::unique_ptr<TQuery>(novaConsulta(nullptr)));
    TColunasPlanilha linhas(origem, m_colunas);
    QVariantList rodape;
    for (int c = 0; c < m_colunas.size(); ++c) {
        if (c == 0) rodape << TotalTexto(0);
        else if (m_colunas[c].tipo == Coluna::Numero && m_colunas[c].total) rodape << m_totais[c].ToDouble();
        else rodape << QVariant();
    }
    TF_RelatorioExportar dlg(this);
    dlg.Registro = &linhas;
    dlg.Rodape = rodape;
    // Rows, not a printed report: the spreadsheet is the only format.
    dlg.cxComboFormaExportar->removeItem(1);
    dlg.exec();
}
