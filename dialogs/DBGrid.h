#pragma once
// Data-aware grid pieces: a table model that shows the rows of a TQuery as they are fetched
// (a grid over a 100,000-row result reads only what it shows), and the read-only data grid
// of the lookup dialogs and form bases (bold titles, title clicks).
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QVector>

#include <functional>

#include "platform/db/Database.h"

class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQueryModel(QObject *parent = nullptr);

    void SetDataSet(TQuery *query);
    TQuery *DataSet() const { return m_query; }

    // By default one column per field. A fixed column list binds column i to a field
    // number (-1: no field, the column stays empty).
    void SetColumnFields(const QVector<int> &fields);
    void ClearColumnFields();
    int FieldOfColumn(int column) const;
    int ColumnOfField(int field) const;

    // A column shown as a check box whose value (1/0) is edited in memory only.
    void SetCheckColumn(int column) { m_checkColumn = column; }
    int CheckColumn() const { return m_checkColumn; }

    // Values changed in memory (cached updates): they overlay the fetched rows and are
    // dropped when the query is reopened; nothing is written back to the database.
    QVariant Value(int row, int field) const;
    void SetCachedValue(int row, int field, const QVariant &value);

    // Extra styling per cell (foreground, background...); returns an invalid value to
    // let the model answer.
    std::function<QVariant(int row, int column, int role)> StyleHook;

    // Announces rows fetched by someone else (counting, navigation) to the views.
    void SyncFetched();
    // Fetches everything and announces it.
    void FetchAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int kFetchChunk = 200;

private:
    void reset();
    bool active() const;
    QVariant cellData(const QModelIndex &index, int role) const;

    QPointer<TQuery> m_query;
    QVector<int> m_columnFields;
    bool m_fixedColumns = false;
    int m_checkColumn = -1;
    int m_rows = 0;
    int m_fields = 0;
    QHash<qint64, QVariant> m_cached;   // key: row * 65536 + field
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    TQueryModel *DataSource() const { return m_source; }
    void SetDataSource(TQueryModel *source);
    TQuery *DataSet() const;

    // The selected column (current cell) and row.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    int CurrentRow() const;
    void SetCurrentRow(int row);

    // Sizes the columns to the rows at hand, the last one taking the room left.
    void FitColumns();
    // On (the default): every new row set, and the first showing, fits the columns. Off: the
    // columns keep the widths their screen gives them. Set before the data source.
    void SetFitColumnsToContent(bool on) { m_fitColumns = on; }

signals:
    void TitleClick(int column);

protected:
    // Rows are as high as the grid's font, measured when the grid is polished: measuring at
    // creation would load the font database while the module starts.
    bool event(QEvent *event) override;

private:
    QPointer<TQueryModel> m_source;
    bool m_fitColumns = true;
};
