#pragma once
// A spreadsheet workbook written as an Office Open XML file (.xlsx) while it is filled.
//
// Cells are not kept: each row goes to the file being built as it is written, so a sheet of
// any size costs the memory of one row. Within a sheet rows come in order (the cells of one
// row in any order); sheets may be filled side by side. Names and column widths are kept
// and may change until the save; a sheet's name is fixed once the first cell of the
// workbook is written. The file is built in the temporary folder and moved over the target
// only once complete; after a save (or a failed one) every sheet is empty again, with its
// name and layout (widths, frozen panes, filter) kept.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

struct lxw_format;
struct lxw_worksheet;

// How a cell looks: its number format (a spreadsheet format code, "#,##0.00"), face and
// alignment.
struct TCellStyle {
    enum Align : unsigned char { General, Left, Center, Right, CenterAcross };
    QString numberFormat;
    bool bold = false;
    bool italic = false;
    double points = 0;      // font size; 0: the workbook's default
    Align align = General;
};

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

    // A style for the Write calls below, valid for the workbook's life; -1 is the default look.
    int AddStyle(const TCellStyle &style);
    // The plain style of a number format ("#,##0.00"), made once; -1 for the general format.
    int NumberStyle(const QString &numberFormat);

    // Raise Exception for a cell outside the sheet's limits or a row before one already
    // written to the same sheet.
    void WriteNumber(int sheet, int row, int col, double value, int style = -1);
    void WriteDateTime(int sheet, int row, int col, const QDateTime &value);
    void WriteDate(int sheet, int row, int col, const QDate &value);
    void WriteText(int sheet, int row, int col, const QString &value, int style = -1);
    // An empty cell that carries a style (the rest of a heading centred across columns).
    void WriteBlank(int sheet, int row, int col, int style);
    // The row's outline level (0 to 7; rows of a higher level fold into the next row of a
    // lower one below them). Given before or while the row's cells are written.
    void SetRowLevel(int sheet, int row, int level);
    // Rows written to a sheet since the last save (the last row's index + 1).
    int RowCount(int sheet) const { return m_sheets.at(size_t(sheet)).lastRow + 1; }

    // Column widths in characters, as the spreadsheet applications count them.
    double ColumnWidth(int sheet, int col) const;
    void SetColumnWidth(int sheet, int col, double width);
    // Rows above `row` and columns left of `col` stay in view while the rest scrolls.
    void FreezePanes(int sheet, int row, int col);
    // Printed on A4 landscape, all columns on the width of a page, rows up to `repeatRows`
    // (exclusive) again at the top of every page.
    void SetPrintLandscapeFitWidth(int sheet, int repeatRows);
    // A filter button on each column of the first row of the range.
    void SetAutoFilter(int sheet, int firstRow, int firstCol, int lastRow, int lastCol);

    // Writes the workbook; raises Exception with the reason when the file cannot be written
    // (the target is then left as it was).
    void SaveAs(const QString &fileName);

private:
    struct Sheet {
        QString name;
        std::vector<double> widths;
        int frozenRow = 0, frozenCol = 0;
        int printRepeatRows = -1;   // -1: the application's default page set-up
        int filter[4] = {-1, -1, -1, -1};
        int lastRow = -1;
    };
    struct Pending;
    // The sheet's worksheet in the file being built, once the cell is known to be in order.
    lxw_worksheet *worksheetFor(int sheet, int row, int col);
    Pending &pending();
    // The file's format of a style (nullptr for -1); the file must be begun.
    lxw_format *format(int style) const;
    void dropPending();
    QString defaultName() const;
    std::vector<Sheet> m_sheets;
    std::vector<TCellStyle> m_styles;
    std::unique_ptr<Pending> m_pending;
};
