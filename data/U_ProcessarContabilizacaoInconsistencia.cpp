/*
 * Shows the recorded accounting inconsistencies in a grid with a row total below it, and prints
 * the same rows as a banded list. One query feeds both: the model puts it under the grid, the
 * pipeline under the report. Opening the query fires AfterOpen, which binds the columns, reads all
 * rows and refreshes the total, so the grid, model and footer must exist before the first Open.
 * The heading texts are prepared at creation and copied into the report just before it prints.
 */
#include "data/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/Utilities.h"
#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/LayoutTable.h"
#include "platform/report/QueryPipeline.h"
#include "platform/report/BandReport.h"
#include "platform/report/ReportTextElements.h"

#include "ui_U_ProcessarContabilizacaoInconsistencia.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The grid's columns, left to right; width 0: the rest of the grid.
const struct Coluna {
    const char *caption;
    // Matched without regard to case against the query's field names. DESCRICAO is the shortened
    // column of the select, not the full text.
    const char *field;
    int width;
    Qt::Alignment align;
} kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 76, Qt::AlignRight},
    {"Data", "DATA", 74, Qt::AlignLeft},
    {"Chave", "CHAVE", 69, Qt::AlignRight},
    {"Espécie", "ESPECIE", 126, Qt::AlignLeft},
    {"Documento", "DOCUMENTO", 146, Qt::AlignLeft},
    {"Descrição", "DESCRICAO", 0, Qt::AlignLeft},
};
// An index into kColunas, so reordering the table changes which column carries the total.
constexpr int kColunaTotal = 0;

// The printed list, one row per object. Boxes in millimetres from the band's top-left
// corner; a text without a width takes its text's width; rules are 0.75 point. The print date
// and the page number grow with their text (the number to the left, past page 9).
using K = ReportLayout::Kind;
using A = TRAlignment;
using namespace ReportLayout;

// clang-format off
const Row kLayout[] = {
    {"", K::Band, "ppHeaderBand1", nullptr, 0, 0, 0, 38.1, {}, A::Left, nullptr, None, TBandKind::PageHeader},
    {"ppHeaderBand1", K::Label, "ppLabel1", "Relação Inconsistências Contabilização", 99.748, 11.377, 97.102, 5.821, {14, Bold}, A::Right},
    {"ppHeaderBand1", K::HLine, "ppLine1", nullptr, 0.265, 18.256, 202.142},
    {"ppHeaderBand1", K::Label, "ppLabel2", "Empresa:", 0.794, 20.638, 0, 3.969, {9, Italic}},
    {"ppHeaderBand1", K::Variable, "pplbEmpresa", "-", 15.610, 20.638, 113.242, 3.969, {9, Italic}},
    {"ppHeaderBand1", K::Label, "ppLabel3", "Período:", 2.117, 25.4, 0, 3.969, {9, Italic}},
    {"ppHeaderBand1", K::Variable, "pplbPeriodo", "-", 15.610, 25.4, 67.733, 3.969, {9, Italic}},
    {"ppHeaderBand1", K::HLine, "ppLine2", nullptr, 0, 32.808, 202.142},
    {"ppHeaderBand1", K::Label, "ppLabel4", "Empresa", 0.794, 33.338, 0, 3.440, {8}},
    {"ppHeaderBand1", K::Label, "ppLabel5", "Data", 13.229, 33.338, 0, 3.440, {8}},
    {"ppHeaderBand1", K::Label, "ppLabel6", "Chave", 40.217, 33.338, 0, 3.440, {8}},
    {"ppHeaderBand1", K::Label, "ppLabel7", "Espécie", 49.477, 33.338, 0, 3.440, {8}},
    {"ppHeaderBand1", K::Label, "ppLabel8", "Documento", 86.519, 33.338, 0, 3.440, {8}},
    {"ppHeaderBand1", K::Label, "ppLabel9", "Descrição", 107.95, 33.338, 0, 3.440, {8}},
    {"ppHeaderBand1", K::HLine, "ppLine3", nullptr, 0, 37.306, 202.142},

    {"", K::Band, "ppDetailBand1", nullptr, 0, 0, 0, 3.704, {}, A::Left, nullptr, None, TBandKind::Detail},
    {"ppDetailBand1", K::DBText, "ppDBText1", "CODIGO_EMPRESA", 0.529, 0, 11.113, 3.440, {8}, A::Right},
    {"ppDetailBand1", K::DBText, "ppDBText2", "DATA", 13.229, 0, 16.933, 3.440, {8}, A::Left},
    {"ppDetailBand1", K::DBText, "ppDBText3", "CHAVE", 30.956, 0, 17.463, 3.440, {8}, A::Right},
    {"ppDetailBand1", K::DBText, "ppDBText4", "ESPECIE", 49.213, 0, 35.983, 3.440, {8}, A::Left},
    {"ppDetailBand1", K::DBText, "ppDBText5", "DOCUMENTO", 86.519, 0, 20.638, 3.440, {8}, A::Left},
    {"ppDetailBand1", K::Memo, "ppDBMemo1", "DESCRICAO_ERRO", 107.95, 0, 85.461, 3.440, {8}, A::Left, nullptr, Grow},

    {"", K::Band, "ppFooterBand1", nullptr, 0, 0, 0, 5.027, {}, A::Left, nullptr, None, TBandKind::PageFooter},
    {"ppFooterBand1", K::HLine, "ppLine4", nullptr, 0, 0, 202.142},
    {"ppFooterBand1", K::Label, "ppLabel10", "Norda - Sistemas Corporativos - RB", 0, 0.529, 0, 3.969, {9}},
    {"ppFooterBand1", K::Label, "ppLabel11", "Emissão:", 138.377, 0.529, 0, 3.969, {9}},
    {"ppFooterBand1", K::SysVar, "ppSystemVariable1", "PrintDate", 153.723, 0.529, 17.198, 3.969, {9}, A::Left},
    {"ppFooterBand1", K::Label, "ppLabel12", "Pag.:", 178.859, 0.529, 0, 3.969, {9}},
    {"ppFooterBand1", K::SysVar, "ppSystemVariable2", "PageNo", 194.998, 0.529, 2.381, 3.969, {9}, A::Right},
};
// clang-format on

// The rows of the query under the grid's captions; numbers to the right.
class InconsistenciaModel : public TQueryModel {
public:
    using TQueryModel::TQueryModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(std::size(kColunas)))
            return QString::fromUtf8(kColunas[section].caption);
        return TQueryModel::headerData(section, orientation, role);
    }
    // Date columns in the module's short date format, whatever form the driver hands them in.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int field = FieldOfColumn(index.column());
        // Only the display text of a bound column is reformatted; field is negative for a column
        // without one.
        if (role != Qt::DisplayRole || field < 0 || !DataSet()) return TQueryModel::data(index, role);
        const TFieldType type = DataSet()->Fields(field).DataType();
        const QVariant raw = Value(index.row(), field);
        if ((type == TFieldType::Date || type == TFieldType::DateTime) && raw.typeId() == QMetaType::QString) {
            // A driver may hand a date over as text. Of "2024-03-05 10:20:30.000" the first 19
            // characters are kept and the space becomes a T, giving the ISO form
            // 2024-03-05T10:20:30. Text that does not parse is shown as the base model gives it.
            const QDateTime dt = QDateTime::fromString(raw.toString().left(19).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
            if (dt.isValid()) return FormatSettings::VariantToStr(dt);
        }
        return TQueryModel::data(index, role);
    }
};

} // namespace

// ---------------------------------------------------------------- footer

TGridFooter::TGridFooter(TDBGrid *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("cxGrid1Footer"));
    setFont(grid->font());
    QHeaderView *header = grid->horizontalHeader();
    // The painted cell follows the header's geometry, so a resized column, a changed header or a
    // sideways scroll has to repaint the footer.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

// Only one column can carry a summary; a further call replaces both the column and the text.
void TGridFooter::SetSummary(int column, const QString &text)
{
    m_column = column;
    m_text = text;
    update();
}

// The text gets 4 pixels above and below: for a font 14 pixels high the footer asks for 22, and
// paintEvent's cell is then 16.
QSize TGridFooter::sizeHint() const { return {100, fontMetrics().height() + 8}; }

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE4, 0xEA, 0xF2));
    p.setPen(QColor(0xB8, 0xC4, 0xD4));
    p.drawLine(rect().topLeft(), rect().topRight());
    const QHeaderView *header = m_grid->horizontalHeader();
    // Header positions count from the grid's viewport, whose left edge need not be the footer's.
    // Going through screen coordinates gives the shift: viewport at 112 and footer at 100 make 12,
    // so a section at 76 that is 74 wide gets a cell starting at 90, 70 wide.
    const int origin = m_grid->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    for (int c = 0; c < header->count(); ++c) {
        const QRect cell(origin + header->sectionViewportPosition(c) + 2, 3, header->sectionSize(c) - 4, height() - 6);
        if (c != m_column) continue;
        p.setPen(QColor(0xB8, 0xC4, 0xD4));
        p.setBrush(Qt::white);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, m_text);
    }
}

// ---------------------------------------------------------------- form

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *owner)
    : TF_Single_Form5(owner), ui(std::make_unique<Ui::U_ProcessarContabilizacaoInconsistencia>())
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    ui->setupUi(ClientArea());
    ToolButton1 = ui->ToolButton1;
    B_Imprime = ui->B_Imprime;
    cxGrid1 = ui->cxGrid1;
    cxGrid1DBTableView1 = ui->cxGrid1DBTableView1;
    AddToToolBar(ui->ToolBar_Inconsistencia);

    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    Q_Inconsistencia = new TQuery(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->SetDatabaseName(QStringLiteral("Data_Base"));
    // The grid shows descricao, the first 250 characters of the error text; i.* also brings the
    // whole descricao_erro, which the report's memo prints.
    Q_Inconsistencia->SetSQL({QStringLiteral("select i.*,"),
                              QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                              QStringLiteral("  from norda_fis.inconsistencia_contabilizacao i"),
                              QStringLiteral(" order by i.data,"),
                              QStringLiteral("          i.especie")});

    DS_Inconsistencia = new InconsistenciaModel(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->StyleHook = [](int, int column, int role) -> QVariant {
        if (role == Qt::TextAlignmentRole && column >= 0 && column < int(std::size(kColunas)))
            return int(kColunas[column].align | Qt::AlignVCenter);
        return {};
    };
    DS_Inconsistencia->SetDataSet(Q_Inconsistencia);
    // The column widths are made for the grid's narrow face (Arial's metrics), not the desktop's.
    QFont gridFont(QStringLiteral("Arial"));
    // Set in pixels because the widths in kColunas are pixels too, so text and columns keep their
    // proportion whatever the screen's density.
    gridFont.setPixelSize(11);
    cxGrid1DBTableView1->setFont(gridFont);
    gridFont.setBold(true);
    cxGrid1DBTableView1->horizontalHeader()->setFont(gridFont);
    // The columns keep their designed widths, the description taking the rest of the window.
    cxGrid1DBTableView1->SetFitColumnsToContent(false);
    cxGrid1DBTableView1->SetDataSource(DS_Inconsistencia);
    // The footer copies the grid's font in its constructor, so it is created after the font is
    // set.
    cxGrid1Footer = new TGridFooter(cxGrid1DBTableView1, cxGrid1);
    ui->cxGrid1Layout->addWidget(cxGrid1Footer);
    // Connected before the Open further down, or the first opening would leave the columns unbound
    // and the total empty.
    connect(Q_Inconsistencia, &TQuery::AfterOpen, this, [this] {
        Application()->Guard(this, [this] { updateGrid(); });
    });

    // The report draws on the grid's own query rather than a second one, so both show the same
    // rows.
    Q_Relatorio = std::make_unique<TQueryPipeline>(Q_Inconsistencia);
    Relatorio = std::make_unique<TReport>();
    buildReport();

    // This runs updateGrid through AfterOpen. TF_Erro closes and reopens the query before showing
    // the form, which repeats the binding and the count.
    Q_Inconsistencia->Open();
    TF_ProcessarContabilizacaoInconsistencia::FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // A newer form may already have taken the global pointer, which must then be left alone.
    if (F_ProcessarContabilizacaoInconsistencia == this) F_ProcessarContabilizacaoInconsistencia = nullptr;
    // The grid's model must not outlive the query's signals being torn down with the form.
    DS_Inconsistencia->SetDataSet(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::buildReport()
{
    TReport &r = *Relatorio;
    r.SetDataPipeline(Q_Relatorio.get());
    r.PageSetup().SetPaper(210.079, 296.863);
    r.PageSetup().SetOrientation(QPageLayout::Portrait);
    r.PageSetup().SetMargins(6.35, 6.35, 6.35, 19.05);
    r.SetDocumentName(QStringLiteral("Relação Inconsistências Contabilização"));
    const ReportLayout::TBuiltReport built = ReportLayout::Build(r, kLayout);
    // Labels are fetched by the name in their layout row; renaming a row there means changing it
    // here.
    pplbEmpresa = built.Get<TRLabel>(QStringLiteral("pplbEmpresa"));
    pplbPeriodo = built.Get<TRLabel>(QStringLiteral("pplbPeriodo"));
    // Fills the two headings at print time, replacing the "-" the layout gives them.
    r.BeforePrint = [this] { RelatorioBeforePrint(nullptr); };

    ConnectGuarded(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(B_Imprime); });
}

void TF_ProcessarContabilizacaoInconsistencia::updateGrid()
{
    // Every opening brings the columns back; they are bound to their fields by name.
    QVector<int> fields;
    for (const Coluna &c : kColunas) {
        // A field missing from the result leaves -1 in its place, so the list keeps one entry per
        // column and later columns do not shift.
        int index = -1;
        for (int i = 0; i < Q_Inconsistencia->FieldCount() && index < 0; ++i)
            if (Q_Inconsistencia->Fields(i).FieldName().compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) index = i;
        fields << index;
    }
    DS_Inconsistencia->SetColumnFields(fields);
    QHeaderView *header = cxGrid1DBTableView1->horizontalHeader();
    // The fixed widths add up to 491 pixels; in a view 860 wide the stretched last section,
    // Descrição, gets the other 369. Its own width of 0 is skipped by the loop.
    header->setStretchLastSection(true);
    for (int i = 0; i < int(std::size(kColunas)); ++i)
        if (kColunas[i].width > 0) header->resizeSection(i, kColunas[i].width);
    // All rows are read before counting, so that the total covers the list and not just the part
    // fetched so far.
    DS_Inconsistencia->FetchAll();
    cxGrid1Footer->SetSummary(kColunaTotal, TotalText(Q_Inconsistencia->RecordCount()));
}

// Prepares the two heading texts once, as the form is built. Printing does not renew them, so they
// hold the company and date of that moment.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    // The base's creation step ran in its own constructor.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    sPeriodoContabil = FormatSettings::DateToStr(DataServidor().date()) + QStringLiteral(" a ")
                     + FormatSettings::DateToStr(DataServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() { TF_Single_Form5::FormShow(); }

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    Relatorio->SetDeviceType(QStringLiteral("Printer"));
    Relatorio->Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject *)
{
    pplbEmpresa->SetCaption(sEmpresaContabil);
    pplbPeriodo->SetCaption(sPeriodoContabil);
}

// The comma in the format asks for thousands grouping and the 0 for at least one digit, so an
// empty list still reads Total:0.
QString TF_ProcessarContabilizacaoInconsistencia::TotalText(int rows)
{
    return DisplayFormat::FormatFloat(QStringLiteral("Total:,0"), rows);
}
