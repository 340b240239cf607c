/*
 * Writes .xlsx files through libxlsxwriter, row by row, into a temporary file that replaces the
 * target when saved. Sheet settings and styles are kept in the object, while cells go straight to
 * a Pending workbook that the first write creates and that receives the sheets and styles recorded
 * so far. Every cell passes through worksheetFor, which enforces ascending rows within a sheet.
 * SaveAs applies the settings, closes the workbook and moves the file into place; sheets, settings
 * and styles then remain for another save, but the cells have to be written again.
 */
#include "Workbook.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>

#include "XlsxWriterLibrary.h"

#include <algorithm>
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
    // The library takes fractional seconds: 5 s and 250 ms become 5.25.
    v.sec = t.second() + t.msec() / 1000.0;
    return v;
}

QString libraryError(lxw_error err) { return QString::fromUtf8(XlsxWriter().lxw_strerror(err)); }

QString symbolicLink(const QString &fileName)
{
    return QStringLiteral("\"%1\" é um link simbólico: escolha o próprio arquivo (um link não é seguido nem substituído).").arg(fileName);
}

// The file a save replaces: a regular file or a new one. A link is refused: the named path is
// the output, and the file a link points to is not this one's to change.
QFileInfo checkedTarget(const QString &fileName)
{
    QFileInfo target(fileName);
    // Comes before the other tests because they look through a link: one to a directory would be
    // reported as a directory, and a dangling one would pass for a new file.
    if (!fileName.isEmpty() && target.isSymLink()) throw Exception(symbolicLink(fileName));
    if (fileName.isEmpty() || target.isDir())
        throw Exception(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(fileName));
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("\"%1\" não é um arquivo comum.").arg(fileName));
    // Replacing a file by rename needs rights on its directory only, so a write-protected file has
    // to be refused here.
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
    // Created in the target's own directory so that the final rename stays within one file system.
    // If anything below throws, the destructor removes the partial copy.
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
    // Flushed explicitly so that a full disk is reported before the target is replaced.
    if (!beside.flush()) throw Exception(failed);
    beside.close();
    beside.setPermissions(permissionsFor(target));
    if (std::rename(QFile::encodeName(beside.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw Exception(failed);
    // The content now lives under the target's name, so there is no temporary file left to remove.
    beside.setAutoRemove(false);
}
}

// The file being built: libxlsxwriter in its constant-memory mode keeps one row per sheet
// and writes the rest to its temporary files; strings go inline, so no table of them grows.
struct TWorkbook::Pending {
    QTemporaryFile file{QDir::temp().filePath(QStringLiteral("velmora-xlsx.XXXXXX"))};
    // Null once the workbook is closed, as closing frees it. Otherwise the destructor frees it
    // before the temporary file is removed.
    lxw_workbook *wb = nullptr;
    // Same order and length as m_sheets, so one index serves both.
    std::vector<lxw_worksheet *> sheets;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    // Same order and length as m_styles; a style number returned by AddStyle is an index into
    // either.
    std::vector<lxw_format *> styles;
    // Stateless, so that half a surrogate pair at the end of one cell is not carried into the
    // next.
    QStringEncoder utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray text;    // reused for every string cell

    ~Pending()
    {
        if (wb) XlsxWriter().lxw_workbook_free(wb);
    }

    // Returns text that is valid until the next call, which overwrites the same buffer. The buffer
    // grows to the largest size needed, including the closing zero byte, and does not shrink.
    const char *toUtf8(const QString &s)
    {
        const qsizetype need = utf8.requiredSpace(s.size()) + 1;
        if (text.size() < need) text.resize(need);
        char *end = utf8.appendToBuffer(text.data(), s);
        *end = '\0';
        return text.constData();
    }

    lxw_worksheet *addSheet(const QString &name)
    {
        const QByteArray n = name.toUtf8();
        // The library's own check refuses names that are too long, contain forbidden characters or
        // are already in use; nothing is recorded in that case.
        lxw_worksheet *ws = XlsxWriter().workbook_validate_sheet_name(wb, n.constData()) == LXW_NO_ERROR
            ? XlsxWriter().workbook_add_worksheet(wb, n.constData())
            : nullptr;
        if (!ws) throw Exception(QStringLiteral("Nome de planilha inválido: \"%1\"").arg(name));
        sheets.push_back(ws);
        return ws;
    }

    void addStyle(const TCellStyle &style)
    {
        const TXlsxWriterLibrary &x = XlsxWriter();
        lxw_format *f = x.workbook_add_format(wb);
        if (!f) throw Exception(QStringLiteral("Não foi possível criar a planilha."));
        if (!style.numberFormat.isEmpty()) x.format_set_num_format(f, style.numberFormat.toUtf8().constData());
        if (style.bold) x.format_set_bold(f);
        if (style.italic) x.format_set_italic(f);
        if (style.points > 0) x.format_set_font_size(f, style.points);
        // Indexed by the style's alignment, so the order here has to follow that enumeration.
        static const uint8_t aligns[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT,
                                         LXW_ALIGN_CENTER_ACROSS};
        if (style.align != TCellStyle::General) x.format_set_align(f, aligns[style.align]);
        styles.push_back(f);
    }
};

// A workbook starts with one sheet, so sheet 0 can be used without calling AddSheet.
TWorkbook::TWorkbook() { AddSheet(); }

// Defined here because Pending has to be a complete type to be deleted.
TWorkbook::~TWorkbook() = default;

QString TWorkbook::defaultName() const
{
    // With two sheets of which one is named "sheet3", Sheet3 is taken, since case is ignored, and
    // the result is Sheet4.
    for (int n = SheetCount() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        bool used = false;
        for (const Sheet &s : m_sheets) used = used || s.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used) return name;
    }
}

// Returns the workbook being written, creating it when there is none. It is assembled in a local
// pointer, so a failure halfway, such as an invalid sheet name, frees everything and leaves
// m_pending empty.
TWorkbook::Pending &TWorkbook::pending()
{
    if (m_pending) return *m_pending;
    auto p = std::make_unique<Pending>();
    if (!p->file.open())
        throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário: %1").arg(p->file.errorString()));
    // Opening gave the file its unique name; the library then writes to it by path.
    p->file.close();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    p->wb = XlsxWriter().workbook_new_opt(QFile::encodeName(p->file.fileName()).constData(), &options);
    if (!p->wb) throw Exception(QStringLiteral("Não foi possível criar a planilha."));
    p->date = XlsxWriter().workbook_add_format(p->wb);
    XlsxWriter().format_set_num_format(p->date, "dd/mm/yyyy");
    p->dateTime = XlsxWriter().workbook_add_format(p->wb);
    XlsxWriter().format_set_num_format(p->dateTime, "dd/mm/yyyy hh:mm:ss");
    // Replayed in index order, which keeps the numbers callers already hold valid.
    for (const Sheet &s : m_sheets) p->addSheet(s.name);
    for (const TCellStyle &style : m_styles) p->addStyle(style);
    m_pending = std::move(p);
    return *m_pending;
}

void TWorkbook::dropPending()
{
    m_pending.reset();
    // Goes together with discarding the workbook: a stale last row would make the next one refuse
    // its first rows.
    for (Sheet &s : m_sheets) s.lastRow = -1;
}

int TWorkbook::AddSheet(const QString &name)
{
    Sheet s;
    s.name = name.isEmpty() ? defaultName() : name;
    // Done before the sheet is recorded, so a refused name leaves both lists the same length.
    // Without a pending workbook, the name is checked only when one is created.
    if (m_pending) m_pending->addSheet(s.name);
    m_sheets.push_back(std::move(s));
    return SheetCount() - 1;
}

void TWorkbook::SetSheetName(int sheet, const QString &name)
{
    // A negative number becomes a huge size_t, so at() throws for it as for any other unknown
    // sheet.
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
    s.frozenRow = s.frozenCol = 0;
    s.printRepeatRows = -1;
    std::fill(std::begin(s.filter), std::end(s.filter), -1);
    // Without rows there is nothing to take back, and a pending workbook can stay.
    if (s.lastRow < 0) return;
    // Written rows cannot be removed from one sheet alone: the whole workbook is discarded, which
    // would lose the rows of the others.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (int(i) != sheet && m_sheets[i].lastRow >= 0)
            throw Exception(QStringLiteral("A planilha \"%1\" não pode ser limpa: outras planilhas já têm linhas gravadas.")
                                .arg(s.name));
    dropPending();
}

// Checks a cell's position and returns its sheet, creating the workbook if needed. After row 5,
// rows 5 and 6 are accepted and row 4 throws, because constant-memory mode has already written it
// out. Columns within a row may come in any order.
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

int TWorkbook::AddStyle(const TCellStyle &style)
{
    // The workbook's format comes first, so a failure there leaves both lists the same length.
    if (m_pending) m_pending->addStyle(style);
    m_styles.push_back(style);
    return int(m_styles.size()) - 1;
}

// Returns the same number for a repeated format by reusing a style that sets nothing else, so
// calling this for every cell does not pile up formats. An empty format gives -1, meaning no
// style.
int TWorkbook::NumberStyle(const QString &numberFormat)
{
    if (numberFormat.isEmpty()) return -1;
    for (size_t i = 0; i < m_styles.size(); ++i) {
        const TCellStyle &s = m_styles[i];
        if (s.numberFormat == numberFormat && !s.bold && !s.italic && s.points == 0 && s.align == TCellStyle::General) return int(i);
    }
    TCellStyle style;
    style.numberFormat = numberFormat;
    return AddStyle(style);
}

lxw_format *TWorkbook::format(int style) const
{
    if (style < 0) return nullptr;
    if (size_t(style) >= m_styles.size()) throw Exception(QStringLiteral("Estilo de célula inexistente: %1").arg(style));
    // Needs a pending workbook, so the write methods call worksheetFor first.
    return m_pending->styles[size_t(style)];
}

void TWorkbook::WriteNumber(int sheet, int row, int col, double value, int style)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    check(XlsxWriter().worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), value, format(style)));
}

void TWorkbook::WriteBlank(int sheet, int row, int col, int style)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    // The library skips a blank cell without a format, so style -1 writes nothing, though the row
    // still counts as reached.
    check(XlsxWriter().worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), format(style)));
}

void TWorkbook::SetRowLevel(int sheet, int row, int level)
{
    if (level < 0 || level > 7) throw Exception(QStringLiteral("Nível de agrupamento fora de 0 a 7: %1").arg(level));
    // Column 0 serves only to check the row. The level has to be set before a later row of the
    // sheet is begun.
    lxw_worksheet *ws = worksheetFor(sheet, row, 0);
    lxw_row_col_options options{};
    options.level = uint8_t(level);
    check(XlsxWriter().worksheet_set_row_opt(ws, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, nullptr, &options));
}

void TWorkbook::WriteDateTime(int sheet, int row, int col, const QDateTime &value)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    // An invalid value leaves the cell empty, but only after the position check, so row order is
    // enforced for it as well.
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

void TWorkbook::WriteText(int sheet, int row, int col, const QString &value, int style)
{
    lxw_worksheet *ws = worksheetFor(sheet, row, col);
    check(XlsxWriter().worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), m_pending->toUtf8(value), format(style)));
}

double TWorkbook::ColumnWidth(int sheet, int col) const
{
    const Sheet &s = m_sheets.at(size_t(sheet));
    // A width of zero or less counts as not set.
    return col >= 0 && size_t(col) < s.widths.size() && s.widths[size_t(col)] > 0 ? s.widths[size_t(col)]
                                                                                  : DefaultColumnWidth;
}

void TWorkbook::SetColumnWidth(int sheet, int col, double width)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    if (col < 0 || col >= int(LXW_COL_MAX)) return;
    // Setting column 3 first creates four entries; 0 to 2 hold zero, and SaveAs leaves those
    // columns at the default.
    if (size_t(col) >= s.widths.size()) s.widths.resize(size_t(col) + 1, 0);
    s.widths[size_t(col)] = width;
}

void TWorkbook::FreezePanes(int sheet, int row, int col)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    s.frozenRow = std::clamp(row, 0, int(LXW_ROW_MAX) - 1);
    s.frozenCol = std::clamp(col, 0, int(LXW_COL_MAX) - 1);
}

void TWorkbook::SetPrintLandscapeFitWidth(int sheet, int repeatRows)
{
    // Zero asks for landscape without repeated rows. The value -1, which means no print setup,
    // cannot result from this clamp.
    m_sheets.at(size_t(sheet)).printRepeatRows = std::clamp(repeatRows, 0, int(LXW_ROW_MAX));
}

void TWorkbook::SetAutoFilter(int sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    Sheet &s = m_sheets.at(size_t(sheet));
    if (firstRow < 0 || firstCol < 0 || lastRow < firstRow || lastCol < firstCol || lastRow >= int(LXW_ROW_MAX)
        || lastCol >= int(LXW_COL_MAX))
        throw Exception(QStringLiteral("Filtro fora dos limites da planilha."));
    // Both corners are included; a first row of -1 in the stored range means no filter.
    const int range[4] = {firstRow, firstCol, lastRow, lastCol};
    std::copy(std::begin(range), std::end(range), std::begin(s.filter));
}

void TWorkbook::SaveAs(const QString &fileName)
{
    // Checked before anything is closed, so an unusable name leaves the written cells in place for
    // another attempt.
    const QFileInfo target = checkedTarget(fileName);
    // With no cell written, this creates the workbook, and the file gets its sheets empty.
    Pending &p = pending();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const std::vector<double> &widths = m_sheets[i].widths;
        for (size_t c = 0; c < widths.size(); ++c)
            if (widths[c] > 0) check(XlsxWriter().worksheet_set_column(p.sheets[i], lxw_col_t(c), lxw_col_t(c), widths[c], nullptr));
        const Sheet &s = m_sheets[i];
        if (s.frozenRow > 0 || s.frozenCol > 0)
            XlsxWriter().worksheet_freeze_panes(p.sheets[i], lxw_row_t(s.frozenRow), lxw_col_t(s.frozenCol));
        if (s.printRepeatRows >= 0) {
            const TXlsxWriterLibrary &x = XlsxWriter();
            constexpr uint8_t kA4 = 9;
            x.worksheet_set_landscape(p.sheets[i]);
            x.worksheet_set_paper(p.sheets[i], kA4);
            // One page wide and, with 0, as many pages high as the rows need.
            x.worksheet_fit_to_pages(p.sheets[i], 1, 0);
            // The library takes first and last row: 2 repeated rows are rows 0 to 1.
            if (s.printRepeatRows > 0) check(x.worksheet_repeat_rows(p.sheets[i], 0, lxw_row_t(s.printRepeatRows - 1)));
        }
        if (s.filter[0] >= 0)
            check(XlsxWriter().worksheet_autofilter(p.sheets[i], lxw_row_t(s.filter[0]), lxw_col_t(s.filter[1]),
                                                    lxw_row_t(s.filter[2]), lxw_col_t(s.filter[3])));
    }
    // Whatever happens now, the cells are spent: the next save starts from empty sheets.
    std::unique_ptr<Pending> built = std::move(m_pending);
    // The move has already emptied m_pending; this call resets the last rows.
    dropPending();
    const lxw_error closed = XlsxWriter().workbook_close(built->wb);
    // Closing frees the workbook even when it fails, so the destructor must not free it again.
    built->wb = nullptr;
    if (closed != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, libraryError(closed)));

    // A temporary file is readable by its owner only, and the rename would carry that over to the
    // target.
    built->file.setPermissions(permissionsFor(target));
    // rename() replaces the target in one step; across file systems the file is copied
    // beside the target first.
    if (std::rename(QFile::encodeName(built->file.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        == 0) {
        built->file.setAutoRemove(false);
        return;
    }
    // EXDEV means that the temporary directory and the target are on different file systems; any
    // other error is final. After the copy, the temporary file is removed by its destructor.
    if (errno != EXDEV) throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    copyOver(built->file, target, fileName);
}
