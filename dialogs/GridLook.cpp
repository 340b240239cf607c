/*
 * Sizes table columns, aligns numeric cells and marks the current row, all on the view's side.
 * FitColumnsToContent() fits at once and keeps one helper object on the grid, which repeats the
 * fit at the next show if the grid was hidden. The delegate goes by the type of each value and the
 * row header asks the selection model while painting, so neither holds state that could go stale.
 */
#include "dialogs/GridLook.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>

namespace {
constexpr int kRowsMeasured = 200;   // rows read to size a column
constexpr int kPadding = 12;
}

namespace {

void fitNow(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setResizeContentsPrecision(kRowsMeasured);
    // With the stretch off, the last column is sized to its content like the others; it takes the
    // room left once the loop is done.
    header->setStretchLastSection(false);
    // One long name may not push every other column out of sight.
    const int widest = std::max(120, grid->viewport()->width() * 2 / 3);
    for (int c = 0; c < header->count(); ++c) {
        // Hidden columns, and those with a resize mode other than Interactive, keep their width.
        if (header->isSectionHidden(c) || header->sectionResizeMode(c) != QHeaderView::Interactive) continue;
        grid->resizeColumnToContents(c);
        // The padding is added before the cap, so the cap holds for the final width: 600 in a
        // viewport of 900, and 120 in one of 150, where two thirds would be only 100.
        grid->setColumnWidth(c, std::min(grid->columnWidth(c) + kPadding, widest));
    }
    header->setStretchLastSection(true);
}

// A grid filled while hidden has no width of its own yet: it is fitted again once shown.
class FitWhenShown : public QObject {
public:
    static constexpr const char *kName = "FitWhenShown";
    explicit FitWhenShown(QTableView *grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(QLatin1String(kName));
        grid->installEventFilter(this);
    }
    bool pending = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid && event->type() == QEvent::Show && pending) {
            // Cleared at the first show, so later shows leave the widths as they are.
            pending = false;
            fitNow(m_grid);
        }
        return false;
    }

private:
    QTableView *m_grid;
};

}

void FitColumnsToContent(QTableView *grid)
{
    fitNow(grid);
    // Found by name and then cast unchecked, so no other direct child of the grid may bear this
    // name.
    QObject *found = grid->findChild<QObject *>(QLatin1String(FitWhenShown::kName), Qt::FindDirectChildrenOnly);
    auto *later = found ? static_cast<FitWhenShown *>(found) : new FitWhenShown(grid);
    later->pending = !grid->isVisible();
}

void TNumberAlignDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A check box cell may hold 1 or 0 as its value, but it is not a number to line up.
    if (index.data(Qt::CheckStateRole).isValid()) return;
    switch (index.data(Qt::EditRole).metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    default:
        break;
    }
}

TRowIndicator::TRowIndicator(QTableView *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {}

int TRowIndicator::CurrentRow() const
{
    const QItemSelectionModel *selection = m_grid->selectionModel();
    return selection && selection->currentIndex().isValid() ? selection->currentIndex().row() : -1;
}

void TRowIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != CurrentRow()) return;
    // A small right-pointing triangle, as the indicator of the current record.
    const int h = std::min(rect.height() - 4, rect.width() - 2);
    if (h < 4) return;
    const QPointF mid = QRectF(rect).center();
    const QPointF arrow[] = {{mid.x() - h / 4.0, mid.y() - h / 2.0}, {mid.x() + h / 4.0, mid.y()},
                             {mid.x() - h / 4.0, mid.y() + h / 2.0}};
    painter->save();
    painter->setClipRect(rect);   // the style leaves its own clip behind
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(arrow, 3);
    painter->restore();
}
