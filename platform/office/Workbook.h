#pragma once
// A spreadsheet workbook written as an Office Open XML file (.xlsx) while it is filled.
//
// Cells are not kept: each row goes to the file being built as it is written, so a sheet of
// any size costs the memory of one row. Within a sheet rows come in order (the cells of one
// row in any order); sheets may be filled side by side. Names and column widths are kept
// and may change until the save; a sheet's name is fixed once the first cell of the
// workbook is written. The file is built in the temporary folder and moved over the target
// only once complete; after a save (or a failed one) every sheet is empty again, with its
// name and widths kept.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

struct lxw_worksheet;

class TWorkbook {
public:
    static constexpr double DefaultColumnWidth = 8.43;

    // A new workbook has one sheet, "Sheet1".
    TWorkbook();
    ~TWorkbook();
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;

    int SheetCount() const { return int(m_sheets.size()); }
    // Appends a sheet; without a name it takes the default "Sheet<n>". Returns its index.
    int AddSheet(const QString &name = {});
    QString SheetName(int sheet) const { return m_sheets.at(size_t(sheet)).name; }
    // Raises Exception once cells have been written (the file already names its sheets).
    void SetSheetName(int sheet, const QString &name);
    // Empties a sheet and forgets its widths. Rows already written cannot be taken out of the
    // file one sheet at a time: clearing a sheet that has rows drops the cells written since
    // the last save, and is refused (Exception) while another sheet has rows too.
    void ClearSheet(int sheet);

    // Raise Exception for a cell outside the sheet's limits or a row before one already
    // written to the same sheet.
    // `numberFormat`: the spreadsheet's own number format ("#,##0.00"), empty for the general one.
    void WriteNumber(int sheet, int row, int col, double value, const QString &numberFormat = {});
    void WriteDateTime(int sheet, int row, int col, const QDateTime &value);
    void WriteDate(int sheet, int row, int col, const QDate &value);
    void WriteText(int sheet, int row, int col, const QString &value);
    // Rows written to a sheet since the last save (the last row's index + 1).
    int RowCount(int sheet) const { return m_sheets.at(size_t(sheet)).lastRow + 1; }

    // Column widths in characters, as the spreadsheet applications count them.
    double ColumnWidth(int sheet, int col) const;
    void SetColumnWidth(int sheet, int col, double width);

    // Keeps the first `rows` rows of the sheet in view as the rest scrolls.
    void FreezeRows(int sheet, int rows) { m_sheets.at(size_t(sheet)).frozenRows = rows; }

    // Writes the workbook; raises Exception with the reason when the file cannot be written
    // (the target is then left as it was).
    void SaveAs(const QString &fileName);

private:
    struct Sheet {
        QString name;
        std::vector<double> widths;
        int frozenRows = 0;
        int lastRow = -1;
    };
    struct Pending;
    // The sheet's worksheet in the file being built, once the cell is known to be in order.
    lxw_worksheet *worksheetFor(int sheet, int row, int col);
    Pending &pending();
    void dropPending();
    QString defaultName() const;
    std::vector<Sheet> m_sheets;
    std::unique_ptr<Pending> m_pending;
};
