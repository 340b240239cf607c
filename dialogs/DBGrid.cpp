/*
 * Presents a query as a Qt table model and shows it in a grid that keeps the query's current row
 * in step with its own. The model reads rows in chunks: m_rows is the number the views know of,
 * which may lag behind what the query has fetched until SyncFetched announces the difference.
 * Columns follow the fields one to one, or a fixed mapping set by SetColumnFields. Values set
 * through the model stay in a cache laid over the query's rows and are lost when the query closes
 * or reopens.
 */
#include "dialogs/DBGrid.h"

#include "dialogs/GridLook.h"
#include "platform/core/Application.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>

TQueryModel::TQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

bool TQueryModel::active() const { return m_query && m_query->Active(); }

void TQueryModel::SetDataSet(TQuery *query)
{
    // Without this, the former query's signals would go on resetting the model.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    if (query) {
        connect(query, &TQuery::AfterOpen, this, &TQueryModel::reset);
        // The rows are withdrawn before the close, so the views never hold rows of a query that is
        // already closed.
        connect(query, &TQuery::BeforeClose, this, [this] {
            beginResetModel();
            m_rows = 0;
            m_fields = 0;
            m_cached.clear();
            endResetModel();
        });
        connect(query, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rows = 0;
            m_fields = 0;
            m_cached.clear();
            endResetModel();
        });
    }
    reset();
}

void TQueryModel::reset()
{
    beginResetModel();
    // Cached values are keyed by row number, and after a reopening the same number may stand for
    // another row.
    m_cached.clear();
    if (active()) {
        m_fields = m_query->FieldCount();
        try {
            m_rows = m_query->FetchAtLeast(kFetchChunk);
        } catch (...) {
            m_rows = m_query->FetchedCount();   // the views stay in step; the opener hears of the error
            // The reset has to be ended on this path too, or the views would wait for its end.
            endResetModel();
            throw;
        }
    } else {
        m_fields = 0;
        m_rows = 0;
    }
    endResetModel();
}

// An entry of -1 makes a blank column. The mapping outlives resets, so it stays in force for later
// result sets until replaced or cleared.
void TQueryModel::SetColumnFields(const QVector<int> &fields)
{
    beginResetModel();
    m_columnFields = fields;
    m_fixedColumns = true;
    endResetModel();
}

void TQueryModel::ClearColumnFields()
{
    beginResetModel();
    m_columnFields.clear();
    m_fixedColumns = false;
    endResetModel();
}

int TQueryModel::FieldOfColumn(int column) const
{
    if (!m_fixedColumns)
        return column >= 0 && column < m_fields ? column : -1;
    const int f = column >= 0 && column < m_columnFields.size() ? m_columnFields.at(column) : -1;
    // A mapping made for a wider result may name a field the present one lacks; such a column
    // counts as unbound.
    return f < m_fields ? f : -1;
}

int TQueryModel::ColumnOfField(int field) const
{
    if (!m_fixedColumns)
        return field;
    // Gives the first column bound to the field, or -1 when there is none.
    return int(m_columnFields.indexOf(field));
}

QVariant TQueryModel::Value(int row, int field) const
{
    if (!active() || field < 0 || field >= m_fields)
        return {};
    // Row and field are packed into one key: row 2, field 3 gives 131075. The row is widened first
    // because from row 32768 on the product no longer fits a 32-bit int.
    const auto it = m_cached.constFind(qint64(row) * 65536 + field);
    if (it != m_cached.constEnd())
        return it.value();
    return m_query->RowValue(row, field);
}

void TQueryModel::SetCachedValue(int row, int field, const QVariant &value)
{
    if (!active() || field < 0 || field >= m_fields)
        return;
    // From here on Value returns this instead of the query's own value; nothing is written to the
    // query.
    m_cached.insert(qint64(row) * 65536 + field, value);
    const int column = ColumnOfField(field);
    if (column >= 0 && row < m_rows)
        emit dataChanged(index(row, column), index(row, column));
}

void TQueryModel::SyncFetched()
{
    if (!active())
        return;
    const int now = m_query->FetchedCount();
    if (now > m_rows) {
        // The range is inclusive: going from 50 known rows to 80 inserts rows 50 to 79.
        beginInsertRows({}, m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
}

void TQueryModel::FetchAll()
{
    if (!active())
        return;
    m_query->FetchAtLeast(INT_MAX);
    SyncFetched();
}

int TQueryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_fixedColumns ? int(m_columnFields.size()) : m_fields;
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    // Qt calls this while painting, and an exception must not travel through Qt's own code, so the
    // work runs under a guard with an empty value as fallback.
    return GuardedValue(const_cast<TQueryModel *>(this), QVariant(), [&] { return cellData(index, role); });
}

QVariant TQueryModel::cellData(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !active())
        return {};
    if (StyleHook) {
        // The hook is asked first, for any role and also on unbound columns; a valid answer is
        // final.
        const QVariant styled = StyleHook(index.row(), index.column(), role);
        if (styled.isValid())
            return styled;
    }
    const int field = FieldOfColumn(index.column());
    if (field < 0)
        return {};
    // The mark column answers with a box and its alignment only, so the number behind it never
    // shows as text.
    if (index.column() == m_checkColumn) {
        if (role == Qt::CheckStateRole)
            return Value(index.row(), field).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return FormatSettings::VariantToStr(Value(index.row(), field));
    if (role == Qt::EditRole)
        return Value(index.row(), field);
    return {};
}

bool TQueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != m_checkColumn || role != Qt::CheckStateRole)
        return false;
    const int field = FieldOfColumn(index.column());
    // Stores 1 or 0, the form in which cellData reads the mark back.
    SetCachedValue(index.row(), field, value.toInt() == Qt::Checked ? 1 : 0);
    return true;
}

Qt::ItemFlags TQueryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == m_checkColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole) {
        if (section == m_checkColumn)
            return QString();
        // A field of 0 or more is possible only while m_fields is above 0, which is set from an
        // open query, so m_query can be used here.
        const int field = FieldOfColumn(section);
        return field >= 0 ? m_query->Fields(field).FieldName() : QString();
    }
    if (role == Qt::TextAlignmentRole && m_fixedColumns)
        return int(Qt::AlignCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TQueryModel::canFetchMore(const QModelIndex &parent) const
{
    // The second test covers rows fetched through the query by other code, which the model has not
    // announced yet.
    return !parent.isValid() && active() && (!m_query->AllFetched() || m_query->FetchedCount() > m_rows);
}

void TQueryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !active())
        return;
    // Qt fetches while the user scrolls: a failing row reaches the error dialog, the rows
    // fetched before it are shown and the result ends there.
    Application()->GuardLater(this, [&] { m_query->FetchAtLeast(m_rows + kFetchChunk); });
    SyncFetched();
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    // Comes first, as the verticalHeader calls further down must reach this header and not the
    // default one it replaces.
    setVerticalHeader(new TRowIndicator(this));
    setItemDelegate(new TNumberAlignDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setAlternatingRowColors(false);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Row indicator only: no row numbers.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(12);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::TitleClick);
}

bool TDBGrid::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    return QTableView::event(event);
}

void TDBGrid::SetDataSource(TQueryModel *source)
{
    m_source = source;
    // setModel gives the view a new selection model, so the connections to selectionModel have to
    // be made after it.
    setModel(source);
    // A new row set is sized to its content; the row indicator follows the current row.
    connect(source, &QAbstractItemModel::modelReset, this, &TDBGrid::FitColumns);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    // The data set's current row follows the grid's.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        Application()->GuardLater(this, [&] {
            // Moves the query only when it is open and on another row, so a change that already
            // matches RecNo causes no move.
            if (TQuery *q = DataSet(); q && q->Active() && current.isValid() && current.row() != q->RecNo())
                q->MoveTo(current.row());
        });
    });
}

void TDBGrid::FitColumns()
{
    if (m_fitColumns) FitColumnsToContent(this);
}

TQuery *TDBGrid::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

int TDBGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    // Without a current cell the answer is 0, the same as for the first column.
    return i.isValid() ? i.column() : 0;
}

void TDBGrid::SetSelectedIndex(int column)
{
    if (!model() || model()->rowCount() == 0)
        return;
    // Keeps the current row and changes only the column, starting at row 0 when there is no
    // current cell.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    setCurrentIndex(model()->index(row, column));
}

int TDBGrid::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    // With rows but no current cell the first row counts as current; -1 means an empty grid or no
    // model.
    return i.isValid() ? i.row() : (model() && model()->rowCount() > 0 ? 0 : -1);
}

void TDBGrid::SetCurrentRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // Keeps the current column where it can and otherwise moves right: with column 0 hidden, it
    // lands on 1. The search stops at the last column, hidden or not.
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // Land on a visible column so the current cell shows.
    while (column < model()->columnCount() - 1 && isColumnHidden(column))
        ++column;
    setCurrentIndex(model()->index(row, column));
}
