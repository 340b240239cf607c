#pragma once
// A spreadsheet workbook kept in memory and written as an Office Open XML file (.xlsx).
// Sheets can be cleared, renamed and appended at any time before saving; the file is
// written whole, beside the target, and moved over it only once complete.
#include <QDateTime>
#include <QString>
#include <vector>

class TWorkbook {
public:
    enum class CellType { Empty, Number, DateTime, Date, Text };
    struct Cell {
        CellType type = CellType::Empty;
        double number = 0;
        QDateTime dateTime;
        QString text;
    };

    static constexpr double DefaultColumnWidth = 8.43;

    // A new workbook has one sheet, "Sheet1".
    TWorkbook();

    int SheetCount() const { return int(m_sheets.size()); }
    // Appends a sheet; without a name it takes the default "Sheet<n>". Returns its index.
    int AddSheet(const QString &name = {});
    QString SheetName(int sheet) const { return m_sheets.at(size_t(sheet)).name; }
    void SetSheetName(int sheet, const QString &name);
    void ClearSheet(int sheet);

    void WriteNumber(int sheet, int row, int col, double value);
    void WriteDateTime(int sheet, int row, int col, const QDateTime &value);
    void WriteDate(int sheet, int row, int col, const QDate &value);
    void WriteText(int sheet, int row, int col, const QString &value);
    const Cell &CellAt(int sheet, int row, int col) const;
    int RowCount(int sheet) const { return int(m_sheets.at(size_t(sheet)).rows.size()); }

    // Column widths in characters, as the spreadsheet applications count them.
    double ColumnWidth(int sheet, int col) const;
    void SetColumnWidth(int sheet, int col, double width);

    // Writes the workbook; raises Exception with the reason when the file cannot be written
    // (the target is then left as it was).
    void SaveAs(const QString &fileName) const;

private:
    struct Sheet {
        QString name;
        std::vector<std::vector<Cell>> rows;
        std::vector<double> widths;
    };
    Cell &cell(int sheet, int row, int col);
    QString defaultName() const;
    std::vector<Sheet> m_sheets;
};
