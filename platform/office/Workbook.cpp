#include "Workbook.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>

#include "XlsxWriterLibrary.h"

#include <cerrno>
#include <cstdio>

namespace {
lxw_datetime toLxw(const QDate &d, const QTime &t)
{
    lxw_datetime v;
    v.year = d.year();
    v.month = d.month();
    v.day = d.day();
    v.hour = t.hour();
    v.min = t.minute();
    v.sec = t.second() + t.msec() / 1000.0;
    return v;
}

QString libraryError(lxw_error err) { return QString::fromUtf8(XlsxWriter().lxw_strerror(err)); }

// The file a save replaces: a regular file (a link is followed to its file) or a new one.
QFileInfo checkedTarget(const QString &fileName)
{
    QFileInfo target(fileName);
    if (fileName.isEmpty() || target.isDir())
        throw Exception(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(fileName));
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("\"%1\" não é um arquivo comum.").arg(fileName));
    if (target.isSymLink()) target = QFileInfo(target.canonicalFilePath());
    if (target.exists() && !target.isWritable())
        throw Exception(QStringLiteral("O arquivo \"%1\" não pode ser alterado.").arg(fileName));
    return target;
}

QFileDevice::Permissions permissionsFor(const QFileInfo &target)
{
    // The new file gets the old one's permissions, or the usual ones of a new file.
    return target.exists() ? QFile::permissions(target.absoluteFilePath())
                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther;
}

// Copies a finished file beside the target (another file system), so that the target is
// then replaced in one step.
void copyOver(QFile &built, const QFileInfo &target, const QString &fileName)
{
    const QString failed = QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName);
    QTemporaryFile beside(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!beside.open())
        throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(fileName, beside.errorString()));
    if (!built.open(QIODevice::ReadOnly)) throw Exception(failed);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = built.read(chunk.data(), chunk.size());
        if (n < 0) throw Exception(failed);
        if (n == 0) break;
        if (beside.write(chunk.constData(), n) != n) throw Exception(failed);
    }
    built.close();
    if (!beside.flush()) throw Exception(failed);
    beside.close();
    beside.setPermissions(permissionsFor(target));
    if (std::rename(QFile::encodeName(beside.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw Exception(failed);
    beside.setAutoRemove(false);
}
}

// The file being built: libxlsxwriter in its constant-memory mode keeps one row per sheet
// and writes the rest to its temporary files; strings go inline, so no table of them grows.
struct TWorkbook::Pending {
    QTemporaryFile file{QDir::temp().filePath(QStringLiteral("velmora-xlsx.XXXXXX"))};
    lxw_workbook *wb = nullptr;
    std::vector<lxw_worksheet *> sheets;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    std::vector<std::pair<QByteArray, lxw_format *>> numbers;   // one format per number format used
    QStringEncoder utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray text;    // reused for every string cell

    ~Pending()
    {
        if (wb) XlsxWriter().lxw_workbook_free(wb);
    }

    const char *toUtf8(const QString &s)
    {
        const qsizetype need = utf8.requiredSpace(s.size()) + 1;
        if (text.size() < need) text.resize(need);
        char *end = utf8.appendToBuffer(text.data(), s);
        *end = '\0';
        return text.constData();
    }

    lxw_format *numberFormat(const QString &format)
    {
        if (format.isEmpty()) return nullptr;
        const QByteArray f = format.toUtf8();
        for (const auto &[text, fmt] : numbers)
            if (text == f) return fmt;
        lxw_format *fmt = XlsxWriter().workbook_add_format(wb);
        XlsxWriter().format_set_num_format(fmt, f.constData());
        numbers.emplace_back(f, fmt);
        return fmt;
    }

    lxw_worksheet *addSheet(const QString &name)
    {
        const QByteArray n = name.toUtf8();
        lxw_worksheet *ws = XlsxWriter().workbook_validate_sheet_name(wb, n.constData()) == LXW_NO_ERROR
            ? XlsxWriter().workbook_add_worksheet(wb, n.constData())
            : nullptr;
        if (!ws) throw Exception(QStringLiteral("Nome de planilha inválido: \"%1\"").arg(name));
        sheets.push_back(ws);
        return ws;
    }
};

TWorkbook::TWorkbook() { AddSheet(); }

TWorkbook::~TWorkbook() = default;

QString TWorkbook::defaultName() const
{
    for (int n = SheetCount() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        bool used = false;
        for (const Sheet &s : m_sheets) used = used || s.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used) return name;
    }
}

TWorkbook::Pending &TWorkbook::pending()
{
    if (m_pending) return *m_pending;
    auto p = std::make_unique<Pending>();
    if (!p->file.open())
        throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário: %1").arg(p->file.errorString()));
    p->file.close();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    p->wb = XlsxWriter().workbook_new_opt(QFile::encodeName(p->file.fileName()).constData(), &options);
    if (!p->wb) throw Exception(QStringLiteral("Não foi possível criar a planilha."));
    p->date = XlsxWriter().workbook_add_format(p->wb);
    XlsxWriter().format_set_num_format(p->date, "dd/mm/yyyy");
    p->dateTime = XlsxWriter().workbook_add_format(p->wb);
    XlsxWriter().format_set_num_format(p->dateTime, "dd/mm/yyyy hh:mm:ss");
    for (const Sheet &s : m_sheets) p->addSheet(s.name);
    m_pending = std::move(p);
    return *m_pending;
}

void TWorkbook::dropPending()
{
    m_pending.reset();
    for (Sheet &s : m_sheets) s.lastRow = -1;
}

int TWorkbook::AddSheet(const QString &name)
{
    Sheet s;
    s.name = name.isEmpty() ? defaultName() : name;
    if (m_pending) m_pending->addSheet(s.name);
    m_sheets.push_back(std::move(s));
    return SheetCount() - 1;
}

void TWorkbook::SetSheetName(int sheet, const QString &name)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    if (m_pending && name != s.name)
        throw Exception(QStringLiteral("A planilha \"%1\" não pode mudar de nome depois de gravadas as células.")
                            .arg(s.name));
    s.name = name;
}

void TWorkbook::ClearSheet(int sheet)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    s.widths.clear();
    s.frozenRows = 0;
    if (s.lastRow < 0) return;
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (int(i) != sheet && m_sheets[i].lastRow >= 0)
            throw Exception(QStringLiteral("A planilha \"%1\" não pode ser limpa: outras planilhas já têm linhas gravadas.")
                                .arg(s.name));
    dropPending();
}

lxw_worksheet *TWorkbook::worksheetFor(int sheet, int row, int col)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    if (row < 0 || col < 0 || row >= int(LXW_ROW_MAX) || col >= int(LXW_COL_MAX))
        throw Exception(QStringLiteral("Célula fora dos limites da planilha (%1, %2)").arg(row).arg(col));
    if (row < s.lastRow)
        throw Exception(QStringLiteral("A linha %1 da planilha \"%2\" veio depois da linha %3: as linhas são gravadas em ordem.")
                            .arg(row + 1)
                            .arg(s.name)
                            .arg(s.lastRow + 1));
    lxw_worksheet *ws = pending().sheets[size_t(sheet)];
    s.lastRow = row;
    return ws;
}

namespace {
void check(lxw_error err)
{
    if (err != LXW_NO_ERROR) throw Exception(QStringLiteral("Erro ao gravar a planilha: %1").arg(libraryError(err)));
}
}

void TWorkbook::WriteNumber(int sheet, int row, int col, double value, const QString &numberFormat)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    check(XlsxWriter().worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), value, m_pending->numberFormat(numberFormat)));
}

void TWorkbook::WriteDateTime(int sheet, int row, int col, const QDateTime &value)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    if (!value.isValid()) return;
    lxw_datetime dt = toLxw(value.date(), value.time());
    check(XlsxWriter().worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(col), &dt, m_pending->dateTime));
}

void TWorkbook::WriteDate(int sheet, int row, int col, const QDate &value)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    if (!value.isValid()) return;
    lxw_datetime dt = toLxw(value, QTime(0, 0));
    check(XlsxWriter().worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(col), &dt, m_pending->date));
}

void TWorkbook::WriteText(int sheet, int row, int col, const QString &value)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    check(XlsxWriter().worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), m_pending->toUtf8(value), nullptr));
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
    if (col < 0 || col >= int(LXW_COL_MAX)) return;
    if (size_t(col) >= s.widths.size()) s.widths.resize(size_t(col) + 1, 0);
    s.widths[size_t(col)] = width;
}

void TWorkbook::SaveAs(const QString &fileName)
{
    const QFileInfo target = checkedTarget(fileName);
    Pending &p = pending();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const std::vector<double> &widths = m_sheets[i].widths;
        for (size_t c = 0; c < widths.size(); ++c)
            if (widths[c] > 0) check(XlsxWriter().worksheet_set_column(p.sheets[i], lxw_col_t(c), lxw_col_t(c), widths[c], nullptr));
        if (m_sheets[i].frozenRows > 0) XlsxWriter().worksheet_freeze_panes(p.sheets[i], lxw_row_t(m_sheets[i].frozenRows), 0);
    }
    // Whatever happens now, the cells are spent: the next save starts from empty sheets.
    std::unique_ptr<Pending> built = std::move(m_pending);
    dropPending();
    const lxw_error closed = XlsxWriter().workbook_close(built->wb);
    built->wb = nullptr;
    if (closed != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, libraryError(closed)));

    built->file.setPermissions(permissionsFor(target));
    // rename() replaces the target in one step; across file systems the file is copied
    // beside the target first.
    if (std::rename(QFile::encodeName(built->file.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        == 0) {
        built->file.setAutoRemove(false);
        return;
    }
    if (errno != EXDEV) throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    copyOver(built->file, target, fileName);
}
