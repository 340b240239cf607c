#pragma once
// How the data grids present their rows: columns fitted to their content within the grid (the
// last one takes the room left), numbers right-aligned, the current row marked in the row
// indicator. Only the view is concerned; the models stay as they are.
#include <QHeaderView>
#include <QStyledItemDelegate>

class QTableView;

// Sizes the visible columns to their content, none wider than most of the grid, and lets the last
// one stretch. Reads a bounded number of rows, so a long list costs no more than a short one.
void FitColumnsToContent(QTableView *grid);

// Right-aligns cells whose value is a number (codes and amounts line up by their last digit).
class TNumberAlignDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The row indicator: a narrow vertical header that draws a marker beside the current row.
class TRowIndicator : public QHeaderView {
public:
    explicit TRowIndicator(QTableView *grid);
    int CurrentRow() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QTableView *m_grid;
};
