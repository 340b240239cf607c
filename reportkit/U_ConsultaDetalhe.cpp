#include "reportkit/U_ConsultaDetalhe.h"

#include "dialogs/DBGrid.h"
#include "dialogs/GridLook.h"
#include "platform/core/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/report/DisplayFormat.h"
#include "reportkit/U_RelatorioExportar.h"

#include "ui_U_ConsultaDetalhe.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace {
constexpr int kLinhasVisiveis = 22;   // rows the window opens tall enough for
constexpr int kFolga = 14;            // room beside a column's widest text

QString formato(int decimais)
{
    const QString casas = decimais > 0 ? QStringLiteral(".") + QString(decimais, QLatin1Char('0')) : QString();
    return QStringLiteral("#,0%1;-#,0%1").arg(casas);
}

QString textoData(const QVariant &v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return FormatSettings::DateToStr(v.toDate());
    if (v.typeId() == QMetaType::QDateTime) return FormatSettings::DateToStr(v.toDateTime().date());
    // The emulated database keeps dates as ISO text, a time of day after the date.
    const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? FormatSettings::DateToStr(d) : v.toString();
}
}

// The grid's rows: the query's rows, in the columns and texts of the list.
class TF_ConsultaDetalhe::Modelo : public TQueryModel {
public:
    Modelo(TF_ConsultaDetalhe *form) : TQueryModel(form), m_form(form)
    {
        StyleHook = [this](int row, int column, int role) -> QVariant {
            const Coluna &c = m_form->m_colunas.at(column);
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return m_form->Texto(row, column);
            if (role == Qt::TextAlignmentRole && c.tipo == Coluna::Numero) return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        };
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return GuardedValue(const_cast<Modelo *>(this), QVariant(), [&]() -> QVariant {
            if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
                && section < m_form->m_colunas.size())
                return m_form->m_colunas.at(section).titulo;
            return TQueryModel::headerData(section, orientation, role);
        });
    }

private:
    TF_ConsultaDetalhe *m_form;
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

TF_ConsultaDetalhe::TF_ConsultaDetalhe(QWidget *owner)
    : TF_Consult_Form5(owner), ui(std::make_unique<Ui::U_ConsultaDetalhe>())
{
    setObjectName(QStringLiteral("F_ConsultaDetalhe"));
    setSizeGripEnabled(true);
    ui->setupUi(ClientArea());
    Grade = ui->Grade;
    Rodape = ui->Rodape;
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
    AddToToolBar(B_Exportar);
    ConnectGuarded(B_Exportar, &QToolButton::clicked, this, [this] { B_ExportarClick(); });

    m_modelo = new Modelo(this);
    m_rodape = new ModeloRodape(this);
    Grade->SetFitColumnsToContent(false);     // fitted here, footer included
    Grade->SetDataSource(m_modelo);
    Rodape->setModel(m_rodape);
    Rodape->horizontalHeader()->hide();
    Rodape->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The footer's columns are the grid's, and scroll with them.
    connect(Grade->horizontalHeader(), &QHeaderView::sectionResized, Rodape,
            [this](int column, int, int width) { Rodape->setColumnWidth(column, width); });
    connect(Grade->horizontalScrollBar(), &QScrollBar::valueChanged, Rodape->horizontalScrollBar(), &QScrollBar::setValue);
    // Its row header is as wide as the grid's row indicator, so that the columns line up.
    Grade->verticalHeader()->installEventFilter(this);
}

bool TF_ConsultaDetalhe::eventFilter(QObject *watched, QEvent *event)
{
    if (Rodape && event->type() == QEvent::Resize && watched == Grade->verticalHeader())
        Rodape->verticalHeader()->setFixedWidth(Grade->verticalHeader()->width());
    return TF_Consult_Form5::eventFilter(watched, event);
}

TF_ConsultaDetalhe::~TF_ConsultaDetalhe() = default;

void TF_ConsultaDetalhe::Abrir(TQuery *query, const QVector<Coluna> &colunas, const QString &titulo)
{
    if (m_query && m_query != query) delete m_query;
    m_query = query;
    query->setParent(this);
    setWindowTitle(titulo);
    const int held = query->FetchAtLeast(MaxLinhas + 1);
    if (held > MaxLinhas)
        throw Exception(QStringLiteral("Mais de %1 linhas: restrinja o filtro do relatório.").arg(MaxLinhas));
    m_linhas = held;
    m_colunas = colunas;
    m_campos.clear();
    for (const Coluna &c : colunas) {
        int field = -1;
        for (int i = 0; i < query->FieldCount() && field < 0; ++i)
            if (query->Fields(i).FieldName().compare(c.campo, Qt::CaseInsensitive) == 0) field = i;
        if (field < 0) throw Exception(QStringLiteral("Field '%1' not found").arg(c.campo));
        m_campos << field;
    }
    // Exact sums of the exact values: rounded once, when shown.
    m_totais = QVector<TDecimal>(colunas.size());
    for (int c = 0; c < colunas.size(); ++c) {
        if (colunas[c].tipo != Coluna::Numero || !colunas[c].total) continue;
        for (int r = 0; r < m_linhas; ++r) m_totais[c] += TDecimal::FromVariant(query->RowValue(r, m_campos[c]));
    }
    m_modelo->SetDataSet(query);
    m_modelo->SetColumnFields(m_campos);
    m_modelo->FetchAll();
    m_rodape->Refresh();
    ajustaColunas();
}

QString TF_ConsultaDetalhe::Texto(int linha, int coluna) const
{
    const Coluna &c = m_colunas.at(coluna);
    const QVariant v = m_query ? m_query->RowValue(linha, m_campos.at(coluna)) : QVariant();
    switch (c.tipo) {
    case Coluna::Numero:
        return v.isNull() ? QString() : DisplayFormat::FormatDecimal(formato(c.decimais), TDecimal::FromVariant(v));
    case Coluna::Data: return textoData(v);
    case Coluna::Texto: break;
    }
    return FormatSettings::VariantToStr(v);
}

TDecimal TF_ConsultaDetalhe::Total(int coluna) const { return m_totais.value(coluna); }

QString TF_ConsultaDetalhe::TotalTexto(int coluna) const
{
    if (coluna == 0) return m_linhas == 1 ? QStringLiteral("Total: 1 linha") : QStringLiteral("Total: %1 linhas").arg(m_linhas);
    const Coluna &c = m_colunas.at(coluna);
    if (c.tipo != Coluna::Numero || !c.total) return {};
    return DisplayFormat::FormatDecimal(formato(c.decimais), m_totais.at(coluna));
}

void TF_ConsultaDetalhe::ajustaColunas()
{
    FitColumnsToContent(Grade);
    // No column narrower than its total; then the footer takes the grid's widths.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    QHeaderView *header = Grade->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < m_colunas.size(); ++c)
        Grade->setColumnWidth(c, std::max(Grade->columnWidth(c), fm.horizontalAdvance(TotalTexto(c)) + kFolga));
    header->setStretchLastSection(true);
    for (int c = 0; c < m_colunas.size(); ++c) Rodape->setColumnWidth(c, Grade->columnWidth(c));
    Rodape->verticalHeader()->setDefaultSectionSize(Grade->verticalHeader()->defaultSectionSize());
    Rodape->verticalHeader()->setFixedWidth(Grade->verticalHeader()->width());
    Rodape->setFixedHeight(Grade->verticalHeader()->defaultSectionSize() + 2 * Rodape->frameWidth());
}

void TF_ConsultaDetalhe::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        Grade->ensurePolished();
        ajustaColunas();
        // Wide enough for every column, tall enough for a screenful of rows, within the screen.
        int columns = 0;
        for (int c = 0; c < m_colunas.size(); ++c) columns += Grade->columnWidth(c);
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grade);
        const int gridW = columns + Grade->verticalHeader()->sizeHint().width() + 2 * Grade->frameWidth() + bar;
        const int rows = std::clamp(m_linhas, 3, kLinhasVisiveis);
        const int gridH = Grade->horizontalHeader()->sizeHint().height() + rows * Grade->verticalHeader()->defaultSectionSize()
            + 2 * Grade->frameWidth() + bar;
        QSize size(width() - Grade->width() + gridW, height() - Grade->height() + gridH);
        if (const QScreen *s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(40, 60));
        resize(size);
    }
    TF_Consult_Form5::showEvent(event);
}

void TF_ConsultaDetalhe::B_ExportarClick()
{
    TF_RelatorioExportar dlg(this);
    dlg.Q_Registro = m_query;
    // Rows, not a printed report: the spreadsheet is the only format.
    dlg.cxComboFormaExportar->removeItem(1);
    dlg.exec();
}
