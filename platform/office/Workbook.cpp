#include "Workbook.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace {
const TWorkbook::Cell kEmpty;

lxw_datetime toLxw(const QDateTime &dt)
{
    lxw_datetime v;
    v.year = dt.date().year();
    v.month = dt.date().month();
    v.day = dt.date().day();
    v.hour = dt.time().hour();
    v.min = dt.time().minute();
    v.sec = dt.time().second() + dt.time().msec() / 1000.0;
    return v;
}
}

TWorkbook::TWorkbook() { AddSheet(); }

QString TWorkbook::defaultName() const
{
    for (int n = SheetCount() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        bool used = false;
        for (const Sheet &s : m_sheets) used = used || s.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used) return name;
    }
}

int TWorkbook::AddSheet(const QString &name)
{
    Sheet s;
    s.name = name.isEmpty() ? defaultName() : name;
    m_sheets.push_back(std::move(s));
    return SheetCount() - 1;
}

void TWorkbook::SetSheetName(int sheet, const QString &name) { m_sheets.at(size_t(sheet)).name = name; }

void TWorkbook::ClearSheet(int sheet)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    s.rows.clear();
    s.widths.clear();
}

TWorkbook::Cell &TWorkbook::cell(int sheet, int row, int col)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    if (row < 0 || col < 0 || row >= LXW_ROW_MAX || col >= LXW_COL_MAX)
        throw Exception(QStringLiteral("Célula fora dos limites da planilha (%1, %2)").arg(row).arg(col));
    if (size_t(row) >= s.rows.size()) s.rows.resize(size_t(row) + 1);
    auto &r = s.rows[size_t(row)];
    if (size_t(col) >= r.size()) r.resize(size_t(col) + 1);
    return r[size_t(col)];
}

const TWorkbook::Cell &TWorkbook::CellAt(int sheet, int row, int col) const
{
    const Sheet &s = m_sheets.at(size_t(sheet));
    if (row < 0 || size_t(row) >= s.rows.size()) return kEmpty;
    const auto &r = s.rows[size_t(row)];
    return col >= 0 && size_t(col) < r.size() ? r[size_t(col)] : kEmpty;
}

void TWorkbook::WriteNumber(int sheet, int row, int col, double value)
{
    Cell &c = cell(sheet, row, col);
    c = Cell();
    c.type = CellType::Number;
    c.number = value;
}

void TWorkbook::WriteDateTime(int sheet, int row, int col, const QDateTime &value)
{
    Cell &c = cell(sheet, row, col);
    c = Cell();
    c.type = value.isValid() ? CellType::DateTime : CellType::Empty;
    c.dateTime = value;
}

void TWorkbook::WriteDate(int sheet, int row, int col, const QDate &value)
{
    Cell &c = cell(sheet, row, col);
    c = Cell();
    c.type = value.isValid() ? CellType::Date : CellType::Empty;
    c.dateTime = QDateTime(value, QTime(0, 0));
}

void TWorkbook::WriteText(int sheet, int row, int col, const QString &value)
{
    Cell &c = cell(sheet, row, col);
    c = Cell();
    c.type = CellType::Text;
    c.text = value;
}

double TWorkbook::ColumnWidth(int sheet, int col) const
{
    const Sheet &s = m_sheets.at(size_t(sheet));
    return col >= 0 && size_t(col) < s.widths.size() && s.widths[size_t(col)] > 0 ? s.widths[size_t(col)]
                                                                                  : DefaultColumnWidth;
}

void TWorkbook::SetColumnWidth(int sheet, int col, double width)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    if (col < 0 || col >= LXW_COL_MAX) return;
    if (size_t(col) >= s.widths.size()) s.widths.resize(size_t(col) + 1, 0);
    s.widths[size_t(col)] = width;
}

void TWorkbook::SaveAs(const QString &fileName) const
{
    QFileInfo target(fileName);
    if (fileName.isEmpty() || target.isDir())
        throw Exception(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(fileName));
    // Only a regular file is replaced (a link is followed to its file); devices and the
    // like are refused.
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("\"%1\" não é um arquivo comum.").arg(fileName));
    if (target.isSymLink()) target = QFileInfo(target.canonicalFilePath());
    if (target.exists() && !target.isWritable())
        throw Exception(QStringLiteral("O arquivo \"%1\" não pode ser alterado.").arg(fileName));

    // The library writes to a file name: a temporary one beside the target.
    QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!tmp.open())
        throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(fileName, tmp.errorString()));
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());

    lxw_workbook *wb = workbook_new(tmpName.constData());
    if (!wb)
        throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(fileName));
    lxw_format *dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "dd/mm/yyyy");
    lxw_format *dateTimeFmt = workbook_add_format(wb);
    format_set_num_format(dateTimeFmt, "dd/mm/yyyy hh:mm:ss");

    QString failure;
    for (const Sheet &s : m_sheets) {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            failure = QStringLiteral("Nome de planilha inválido: \"%1\"").arg(s.name);
            break;
        }
        for (size_t c = 0; c < s.widths.size(); ++c)
            if (s.widths[c] > 0) worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), s.widths[c], nullptr);
        for (size_t r = 0; r < s.rows.size() && failure.isEmpty(); ++r) {
            const auto &row = s.rows[r];
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell &cell = row[c];
                lxw_error err = LXW_NO_ERROR;
                switch (cell.type) {
                case CellType::Empty: break;
                case CellType::Number:
                    err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.number, nullptr);
                    break;
                case CellType::Date:
                case CellType::DateTime: {
                    lxw_datetime dt = toLxw(cell.dateTime);
                    err = worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt,
                                                   cell.type == CellType::Date ? dateFmt : dateTimeFmt);
                    break;
                }
                case CellType::Text: {
                    const QByteArray t = cell.text.toUtf8();
                    err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.constData(), nullptr);
                    break;
                }
                }
                if (err != LXW_NO_ERROR) {
                    failure = QString::fromUtf8(lxw_strerror(err));
                    break;
                }
            }
        }
        if (!failure.isEmpty()) break;
    }
    const lxw_error closed = workbook_close(wb);
    if (failure.isEmpty() && closed != LXW_NO_ERROR) failure = QString::fromUtf8(lxw_strerror(closed));
    if (!failure.isEmpty()) {
        tmp.remove();
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, failure));
    }
    // The new file gets the old one's permissions, or the usual ones of a new file.
    QFile::setPermissions(tmp.fileName(), target.exists() ? QFile::permissions(target.absoluteFilePath())
                                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // rename() replaces the target in one step.
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        tmp.remove();
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    }
    tmp.setAutoRemove(false);
}
