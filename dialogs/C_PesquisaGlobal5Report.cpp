/*
 * Runs a lookup whose parameters the caller leaves in parametrosPesquisa, and gathers the result
 * as text from the current row or from the marked rows. Open binds query fields to a fixed set of
 * grid columns, then runs the dialog; once shown, FormShow starts a first search through
 * B_LocalizaClick, the same path the check boxes use. Marks live in the model's cache, not in the
 * database, so reopening the query loses them. The parameters serve one run: they are reset on
 * acceptance, on giving up and on an exception.
 */
#include "dialogs/C_PesquisaGlobal5Report.h"

#include "dialogs/DBGrid.h"
#include "dialogs/GridLook.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/FirstPolish.h"
#include "platform/core/FormatSettings.h"

#include "ui_C_PesquisaGlobal5Report.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *owner)
    : TLookupForm(owner), ui(std::make_unique<Ui::C_PesquisaGlobal5Report>())
{
    ui->setupUi(this);
    B_Localiza = ui->B_Localiza;
    pnlAtivo = ui->pnlAtivo;
    chkAtivos = ui->chkAtivos;
    chkInativos = ui->chkInativos;
    cxGrid1 = ui->cxGrid1;
    pnlMultiplasSelecao = ui->pnlMultiplasSelecao;
    b_SelecionarTodos = ui->b_SelecionarTodos;
    b_DesmarcarTodos = ui->b_DesmarcarTodos;
    b_InverterSelecao = ui->b_InverterSelecao;

    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->setVisible(false);
    QPalette pal = cxGrid1->palette();
    // The inactive group gets the same colours, so the selected row looks the same while the focus
    // is elsewhere, as in the search field.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(10, 36, 106));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    cxGrid1->setPalette(pal);
    cxGrid1->setItemDelegate(new TNumberAlignDelegate(cxGrid1));
    // The marking buttons say what they do beside their glyph: the hint is their caption too.
    const struct { QToolButton *button; QStyle::StandardPixmap glyph; } marking[] = {
        {b_SelecionarTodos, QStyle::SP_DialogApplyButton},
        {b_DesmarcarTodos, QStyle::SP_DialogCancelButton},
        {b_InverterSelecao, QStyle::SP_BrowserReload}};
    for (const auto &m : marking) {
        m.button->setText(m.button->toolTip());
        m.button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The lambda takes its own copy of the array, which is local to the constructor and gone by
    // the time the dialog is polished.
    WhenFirstPolished(this, [this, marking] {
        for (const auto &m : marking)
            m.button->setIcon(style()->standardIcon(m.glyph));
    });

    // Until Open binds them, the columns exist but point to no field and show blank.
    QVector<int> unbound(ColumnCount, -1);
    DataSource1->SetColumnFields(unbound);
    DataSource1->StyleHook = [this](int row, int column, int role) { return CellStyle(row, column, role); };

    Bind(cxGrid1, B_Localiza, QStringLiteral("&Localizar"));

    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    // The clicked signal comes from the user and not from setChecked, so FormShow can preset both
    // boxes without starting a search for each.
    ConnectGuarded(chkAtivos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    ConnectGuarded(chkInativos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    ConnectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    ConnectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    ConnectGuarded(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

QString TF_PesquisaGlobal5Report::ColumnName(int index)
{
    if (index == grdColunSelecionado)
        return QStringLiteral("grdColunSelecionado");
    if (index == grdAtivo)
        return QStringLiteral("grdAtivo");
    // Numbering in the name starts at 1: index 1 gives cxGrid1DBTableView1Column2.
    return QStringLiteral("cxGrid1DBTableView1Column%1").arg(index + 1);
}

QStringList TF_PesquisaGlobal5Report::BaseLines() const
{
    return {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
            QueryMarkers::WhereMarker, QueryMarkers::OrderByMarker};
}

// Giving up returns a null pointer, while accepting a list of several rows with none marked
// returns an empty list; callers must tell the two apart.
std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    try {
        const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        // A plain substring test on the SQL text, so it can hold when no field bears the name;
        // m_activeField then stays -1 and B_LocalizaClick filters by the name itself.
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty()
            && parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        const QString activeName = parametrosPesquisa.nomeCampoAtivo.toUpper();
        pnlAtivo->setVisible(!activeName.isEmpty());

        Query->Close();
        Query->SetSQL(BaseLines());
        Query->Open();

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        FillFieldList();

        QVector<int> columns(ColumnCount, -1);
        m_activeField = -1;
        m_markField = -1;
        for (int i = 0; i < Query->FieldCount(); ++i) {
            const QString name = Query->Fields(i).FieldName().toUpper();
            if (!activeName.isEmpty() && name == activeName)
                m_activeField = i;
            // With marking on, field 0 falls on the mark column; otherwise the fields move one to
            // the right and column 0 stays unbound. Without marking, fields 0 to 8 fill columns 1
            // to 9, and field 9 would land on 10, which is kept for the flag, so it gets no data
            // column.
            const int column = multi ? i : i + 1;
            if (multi && name == QLatin1String("SEL"))
                m_markField = i;
            if (column < grdAtivo)
                columns[column] = i;
        }
        if (!activeName.isEmpty())
            columns[grdAtivo] = m_activeField;
        DataSource1->SetColumnFields(columns);
        DataSource1->SetCheckColumn(multi ? grdColunSelecionado : -1);

        // Removal by index works only while the combo still has one item per field, so it comes
        // before the mark field is taken out.
        if (m_activeField >= 0)
            ComboBox1->removeItem(m_activeField);
        // Counts the grid columns in use; without marking, one is added for the unused column 0.
        // Four fields with the flag last leave three items, so n is 4 and columns 1 to 3 show.
        const int n = ComboBox1->count() + (multi ? 0 : 1);
        for (int c = 0; c < ColumnCount; ++c)
            cxGrid1->setColumnHidden(c, c == grdAtivo || c >= n || (c == grdColunSelecionado && !multi));
        SizeColumns();
        // The mark field goes only now because n and SizeColumns counted it. It is found by name,
        // since removing the flag may have shifted the positions.
        if (m_markField >= 0)
            ComboBox1->removeItem(ComboBox1->findText(Query->Fields(m_markField).FieldName(), Qt::MatchExactly));
        // DefaultField counts the list without flag and mark: for SEL, CODIGO, NOME a value of 2
        // selects NOME.
        ComboBox1->setCurrentIndex(parametrosPesquisa.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(parametrosPesquisa.DefaultOperator.toInt() - 1);
        Tag = 1;

        std::unique_ptr<QStringList> result;
        if (exec() == QDialog::Accepted) {
            result = std::make_unique<QStringList>();
            // Two rows are enough to tell none, one and several apart without reading the whole
            // result.
            const int rows = Query->Active() ? Query->FetchAtLeast(2) : 0;
            if (multi) {
                // Used without subtracting 1, because a mark field at position 0 shifts the
                // others: ResultField 1 is then the first field after it, while without marking 1
                // means field 0.
                const int field = parametrosPesquisa.ResultField.toInt();
                // A single row is returned whether or not it is marked.
                if (rows == 1) {
                    *result << FormatSettings::VariantToStr(DataSource1->Value(0, field));
                } else if (rows > 1) {
                    // Marks are looked up row by row over the model's rows, so the rest of the
                    // result has to be loaded first.
                    DataSource1->FetchAll();
                    for (int r = 0; r < DataSource1->rowCount(); ++r)
                        if (DataSource1->Value(r, m_markField).toInt() == 1)
                            *result << FormatSettings::VariantToStr(DataSource1->Value(r, field));
                }
            } else if (rows > 0) {
                *result << FormatSettings::VariantToStr(CurrentValue(parametrosPesquisa.ResultField.toInt() - 1));
            }
            // Only acceptance needs this reset, as done has already cleared the parameters
            // otherwise.
            parametrosPesquisa.Reset();
        }
        // Closing empties the model and its cached marks, so the result is gathered before it.
        Query->Close();
        return result;
    } catch (...) {
        parametrosPesquisa.Reset();
        throw;
    }
}

void TF_PesquisaGlobal5Report::SizeColumns()
{
    QHeaderView *header = cxGrid1->horizontalHeader();
    header->setMinimumSectionSize(20);
    header->setDefaultAlignment(Qt::AlignCenter);
    // Runs before the mark field leaves the combo, so with marking on that field counts towards
    // the three.
    if (ComboBox1->count() <= 3) {
        header->setSectionResizeMode(QHeaderView::Stretch);
    } else {
        header->setSectionResizeMode(QHeaderView::Interactive);
        FitColumnsToContent(cxGrid1);
    }
    // Comes after the calls above, which set the mode of every section and would undo the fixed
    // width of the mark column.
    header->setSectionResizeMode(grdColunSelecionado, QHeaderView::Fixed);
    cxGrid1->setColumnWidth(grdColunSelecionado, 41);
    if (header->sectionResizeMode(1) == QHeaderView::Interactive && cxGrid1->columnWidth(1) < 50)
        cxGrid1->setColumnWidth(1, 50);
}

void TF_PesquisaGlobal5Report::done(int r)
{
    if (r != QDialog::Accepted)
        parametrosPesquisa.Reset();
    TLookupForm::done(r);
}

bool TF_PesquisaGlobal5Report::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        cxGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    return TLookupForm::event(event);
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs once the modal loop is up: a list of one row confirms at once.
    QTimer::singleShot(0, this, [this] { Application()->Guard(this, [this] { FormShow(); }); });
}

void TF_PesquisaGlobal5Report::FormShow()
{
    // The call arrives through a timer, so the dialog may have been closed in the meantime.
    if (!isVisible())
        return;
    FocusAndSelectWhenActive(Word_Search);
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_LocalizaClick();
}

// Governs the button only: FormShow and the check boxes call B_LocalizaClick directly and so also
// search with an empty word.
void TF_PesquisaGlobal5Report::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    const bool activeFilter = pnlAtivo->isVisibleTo(this);
    // Checked before the query is touched, so the rows and marks on screen survive the message.
    if (activeFilter && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        MessageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                   TMsgDlgType::Information, mbOK);
        return;
    }
    Query->Close();
    // Starting again from the base lines drops the condition of the previous search, so searches
    // do not pile up. The reopening also clears the marks.
    Query->SetSQL(BaseLines());
    Query->Open();
    QStringList lines = Query->SQL();
    // The flag line goes last, after the ORDER BY marker: it joins the search condition.
    if (activeFilter) {
        const QString name = QueryMarkers::QuoteName(m_activeField >= 0 ? Query->Fields(m_activeField).FieldName()
                                                                         : parametrosPesquisa.nomeCampoAtivo);
        // One box alone adds a test for 1 or 0. With both ticked there is no test, so rows whose
        // flag is null or another value are listed too.
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            lines << QStringLiteral(" AND ") + name + QStringLiteral(" = 1 ");
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            lines << QStringLiteral(" AND ") + name + QStringLiteral(" = 0 ");
        else
            lines << QString();
    }
    RunSearchCondition(lines);
    SingleRowRule();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (DataSource1->rowCount() == 0)
        return;
    // Marks the row first so that Open finds it among the marked ones; rows marked earlier are
    // returned with it.
    if (parametrosPesquisa.utilizaMultiplasSelecao && m_markField >= 0)
        DataSource1->SetCachedValue(CurrentRow(), m_markField, 1);
    B_OK->click();
}

// Applies mark to the present value of each row, a null counting as 0. All rows are loaded first,
// so those not yet scrolled to are changed as well, and the current row is put back at the end.
void TF_PesquisaGlobal5Report::SetMarks(const std::function<int(int)> &mark)
{
    if (DataSource1->rowCount() == 0 || m_markField < 0)
        return;
    const int current = CurrentRow();
    DataSource1->FetchAll();
    for (int r = 0; r < DataSource1->rowCount(); ++r)
        DataSource1->SetCachedValue(r, m_markField, mark(DataSource1->Value(r, m_markField).toInt()));
    SetCurrentRow(current);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() { SetMarks([](int) { return 1; }); }

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() { SetMarks([](int) { return 0; }); }

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() { SetMarks([](int v) { return v == 0 ? 1 : 0; }); }

QVariant TF_PesquisaGlobal5Report::CellStyle(int row, int column, int role) const
{
    // An invalid value tells the model to go on with its own handling of the role.
    if (role != Qt::ForegroundRole)
        return {};
    // The flag is read through the hidden column's binding, which works whether or not the field
    // is also shown. While the flag panel is visible, anything but the text 1, null included,
    // gives red.
    const int activeField = DataSource1->FieldOfColumn(grdAtivo);
    const QString flag = activeField >= 0 ? FormatSettings::VariantToStr(DataSource1->Value(row, activeField)) : QString();
    if (flag == QLatin1String("1"))
        return QColor(Qt::black);
    return pnlAtivo->isVisibleTo(this) ? QColor(Qt::red) : QColor(Qt::black);
}
