/*
 * Writes the printed commission report as a spreadsheet by listening to the layout: a handler run
 * after a band prints turns what was just printed into a sheet line. Detail lines and totals are
 * held until the next agent begins, because the layout may move an agent to the next page and
 * print him again; then they are written in row order. Summary lines are gathered too and written
 * with the grand total. The handlers must be attached before the report is generated, and saving
 * requires that the grand total was printed. Captions, figures and formats come from the report's
 * own elements, found by name.
 */
#include "reports/ven111/Ven111Workbook.h"

#include "platform/core/Decimal.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/office/Workbook.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <array>
#include <climits>
#include <iterator>
#include <map>
#include <utility>

const char *const TVen111Workbook::KindDetail = "Detalhe";
const char *const TVen111Workbook::KindAgentTotal = "Subtotal Agente";
const char *const TVen111Workbook::KindTeamTotal = "Total Equipe";
const char *const TVen111Workbook::KindSummary = "Resumo";
const char *const TVen111Workbook::KindGrandTotal = "Total Geral";

namespace {

// The order is used twice: it indexes byLine in kColumns, and it sorts the lines held for one
// pipeline row, so a detail comes before its agent's total and that before the team's. LineKinds
// is the count, not a kind of line.
enum Line { Detail, AgentTotal, TeamTotal, Summary, GrandTotal, LineKinds };

// The sheet's columns, left to right as the page prints them, with the kind of row in a column
// of its own after team and agent. Per kind of line, the report element whose value fills the
// cell: the detail's team and agent fields fill the totals' rows too (a footer reads its
// group's last row), so that a filter on team or agent keeps its totals.
struct Column {
    const char *heading;    // the page header's column title; nullptr: the kind of row
    const char *group;      // the title printed over it
    const char *byLine[LineKinds];
};

// clang-format off
constexpr Column kColumns[] = {
    //                           Detail        AgentTotal     TeamTotal     Summary       GrandTotal
    {"ppLabel1",  nullptr,     {"ppDBText7",  "ppDBText7",   "ppDBText7",  nullptr,      "ppLabel19"}},
    {"ppLabel3",  nullptr,     {"ppDBText43", "ppDBText43",  nullptr,      nullptr,      nullptr}},
    {nullptr,     nullptr,     {nullptr,      nullptr,       nullptr,      nullptr,      nullptr}},
    {"ppLabel6",  "ppLabel4",  {"ppDBText1",  "ppDBCalc13",  "ppDBCalc7",  "ppDBText16", "ppDBCalc22"}},
    {"ppLabel5",  "ppLabel4",  {"ppDBText2",  "ppDBCalc14",  "ppDBCalc8",  "ppDBText15", "ppDBCalc23"}},
    {"ppLabel15", "ppLabel4",  {"ppDBText10", "ppDBCalc19",  "ppDBCalc20", "ppDBText22", "ppDBCalc27"}},
    {"ppLabel7",  "ppLabel10", {"ppDBText4",  "ppDBCalc15",  "ppDBCalc9",  "ppDBText13", "ppDBCalc24"}},
    {"ppLabel8",  "ppLabel10", {"ppDBText3",  "ppDBCalc16",  "ppDBCalc10", "ppDBText14", "ppDBCalc25"}},
    {"ppLabel9",  "ppLabel10", {"ppDBText5",  "ppDBCalc17",  "ppDBCalc11", "ppDBText12", "ppDBCalcTotalRecebido"}},
    {"ppLabel14", "ppLabel11", {"ppDBText9",  nullptr,       nullptr,      "ppDBText21", nullptr}},
    {"ppLabel13", "ppLabel11", {"ppDBText8",  nullptr,       nullptr,      "ppDBText20", "ppVariableAliquotaComissaoGeral"}},
    {"ppLabel12", "ppLabel11", {"ppDBText6",  "ppDBCalc18",  "ppDBCalc12", "ppDBText11", "ppDBCalcTotalComissao"}},
};
// clang-format on
constexpr int kColumnCount = int(std::size(kColumns));
// Index of the kColumns entry whose heading is nullptr; inserting a column to its left means
// moving this too.
constexpr int kKindColumn = 2;
const char *const kKindHeading = "Linha";

// The header block: caption and value, one row each, under the title.
constexpr std::pair<const char *, const char *> kHeaderBlock[] = {
    {"ppLabel25", "ppEmpresaRelatorio"},
    {"ppLabel26", "ppAgenteRelatorio"},
    {"ppLabel16", "ppEmpresaPeriodoRelatorio"},
    {"Label10", "ppEquipes"},
};
// Sheet rows count from 0: the title is in row 0, the four captions in 1 to 4, group titles in 5,
// column titles in 6 and the first line in 7.
constexpr int kGroupHeadingRow = 1 + int(std::size(kHeaderBlock));
constexpr int kHeadingRow = kGroupHeadingRow + 1;
constexpr int kFirstLineRow = kHeadingRow + 1;

const char *kindText(Line line)
{
    switch (line) {
    case Detail: return TVen111Workbook::KindDetail;
    case AgentTotal: return TVen111Workbook::KindAgentTotal;
    case TeamTotal: return TVen111Workbook::KindTeamTotal;
    case Summary: return TVen111Workbook::KindSummary;
    case GrandTotal: return TVen111Workbook::KindGrandTotal;
    case LineKinds: break;
    }
    return "";
}

TCellStyle::Align alignOf(TRAlignment a)
{
    switch (a) {
    case TRAlignment::Right: return TCellStyle::Right;
    case TRAlignment::Center: return TCellStyle::Center;
    default: return TCellStyle::Left;
    }
}

struct Cell {
    enum Kind : quint8 { Empty, Text, Number } kind = Empty;
    QString text;       // Text: the text; Number: the text the page prints (for the width)
    double number = 0;
    int style = -1;
};

struct SheetLine {
    Line kind = Detail;
    int level = 0;
    std::array<Cell, kColumnCount> cells;
};

} // namespace

// Kept behind a pointer by its owner, so its address stays the same while the band handlers that
// capture it are attached.
struct TVen111Workbook::Run {
    TF_RComissoesFaturamentoLiquidacao *form;
    TWorkbook book;
    int row = kFirstLineRow;
    std::array<double, kColumnCount> widths{};
    // Lines the layout may still print again, by (pipeline row, kind): the agent being laid out.
    std::map<std::pair<int, int>, SheetLine> held;
    QStringList heldGroup;
    int written = 0;    // rows of the detail pipeline before this one are in the file
    // Keyed by the summary pipeline's row number, so a row printed twice leaves one line, the
    // later one.
    std::map<int, SheetLine> summary;
    bool headerDone = false, summaryBegun = false, complete = false;
    QHash<QString, int> styles;
    std::vector<std::pair<TReportBand *, TNotifyHandler>> bound;

    explicit Run(TF_RComissoesFaturamentoLiquidacao *f) : form(f)
    {
        book.SetSheetName(0, QStringLiteral("VEN111"));
        // Widths start from the column titles, counted in characters, and grow as lines are
        // written. The header block's texts don't count, so a long company name doesn't widen the
        // agent column.
        for (int c = 0; c < kColumnCount; ++c) widths[size_t(c)] = heading(c).size();
    }

    TReportElement *element(const char *name) const
    {
        TReportElement *e = name ? form->Design().Element(QLatin1String(name)) : nullptr;
        if (name && !e) throw Exception(QStringLiteral("VEN111: o relatório não tem o objeto %1").arg(QLatin1String(name)));
        return e;
    }
    QString caption(const char *name) const
    {
        auto *label = dynamic_cast<TRLabel *>(element(name));
        return label ? label->Caption() : QString();
    }
    QString heading(int column) const
    {
        const char *name = kColumns[size_t(column)].heading;
        return name ? caption(name) : QString::fromUtf8(kKindHeading);
    }

    int style(const TCellStyle &s)
    {
        // Whatever tells two looks apart must be in the key; a field left out would let a look
        // reuse the index of an earlier, different one.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(s.numberFormat).arg(s.bold).arg(s.italic).arg(s.points).arg(int(s.align));
        auto it = styles.find(key);
        if (it == styles.end()) it = styles.insert(key, book.AddStyle(s));
        return *it;
    }

    void bind(const char *bandName, void (Run::*handler)())
    {
        TReportBand *band = form->Design().Band(QLatin1String(bandName));
        if (!band) throw Exception(QStringLiteral("VEN111: o relatório não tem a banda %1").arg(QLatin1String(bandName)));
        bound.emplace_back(band, band->AfterPrint);
        // The band's former handler runs first and the export after it, so the form's own work on
        // the band still happens. The former handler also stays in bound, for the destructor to
        // put back.
        band->AfterPrint = [this, before = band->AfterPrint, handler] {
            if (before) before();
            (this->*handler)();
        };
    }

    // ------------------------------------------------------------ cells

    // The cell a report element fills on the line being printed: its figure as the page rounds
    // it, or its text.
    Cell cellOf(const TReportElement *e, bool bold)
    {
        Cell cell;
        if (!e) return cell;
        const auto *t = dynamic_cast<const TRTextElement *>(e);
        TCellStyle look;
        look.bold = bold;
        look.align = alignOf(t->Alignment());
        // Where the format prints no number for a value, the printed text goes in as text.
        // Otherwise the cell gets the number with the format translated for spreadsheets, and the
        // printed text only serves to measure the column.
        auto figure = [&](const QString &format, const DisplayFormat::TFigure &f, const QString &printed) {
            if (!f.printsNumber) {
                cell.kind = Cell::Text;
                cell.text = printed;
                cell.style = style(look);
                return;
            }
            cell.kind = Cell::Number;
            cell.number = f.value.ToDouble();
            cell.text = printed;
            look.numberFormat = DisplayFormat::SpreadsheetFormat(format);
            cell.style = style(look);
        };
        if (const auto *calc = dynamic_cast<const TRDBCalc *>(e)) {
            const double v = calc->Value();     // as the layout hands it to the page
            figure(calc->DisplayFormat(), DisplayFormat::FigureOfFloat(calc->DisplayFormat(), v),
                   DisplayFormat::FormatFloat(calc->DisplayFormat(), v));
            return cell;
        }
        if (const auto *text = dynamic_cast<const TRDBText *>(e)) {
            // An element without a pipeline of its own reads its report's: the main detail's
            // fields come from the detail rows, the nested report's from the summary rows.
            TReportPipeline *p = text->Pipeline() ? text->Pipeline() : text->Band()->Report()->DataPipeline();
            const int f = p && !p->Eof() ? p->FieldIndex(text->Field()) : -1;
            if (f < 0 || p->IsNull(f)) return cell;     // prints nothing
            const QVariant v = p->Value(f);
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!text->DisplayFormat().isEmpty() && ok) {
                figure(text->DisplayFormat(), DisplayFormat::FigureOfFloat(text->DisplayFormat(), d),
                       DisplayFormat::FormatFloat(text->DisplayFormat(), d));
                return cell;
            }
            cell.text = p->DisplayText(f);
            // A code printed as it stands (the price table) is a whole number when it reads as one.
            const TDecimal whole = TDecimal::FromText(cell.text, &ok);
            // "12" becomes the number 12, while "012" stays text, because 12 written back gives
            // "12" and the leading zero would be lost. A code such as "A7" is no number and stays
            // text too.
            if (ok && !cell.text.isEmpty() && whole == whole.Rounded(0) && cell.text == whole.ToText(0)) {
                look.numberFormat = QStringLiteral("0");
                cell.kind = Cell::Number;
                cell.number = whole.ToDouble();
            } else {
                cell.kind = Cell::Text;
            }
            cell.style = style(look);
            return cell;
        }
        // Has to be tested before the last case, which takes what remains as a caption and would
        // put the rate in the sheet as text.
        if (e == form->Design().Element(QStringLiteral("ppVariableAliquotaComissaoGeral"))) {
            // The summary rule's rate, printed as text: the number it was made from.
            const QString format = TF_RComissoesFaturamentoLiquidacao::FormatoAliquotaGeral();
            figure(format, DisplayFormat::Figure(format, form->AliquotaComissaoGeral()),
                   DisplayFormat::FormatDecimal(format, form->AliquotaComissaoGeral()));
            return cell;
        }
        cell.kind = Cell::Text;
        cell.text = dynamic_cast<const TRLabel *>(e)->Caption();
        cell.style = style(look);
        return cell;
    }

    // Reads the elements as they stand now, so it must be called from the handler of the band just
    // printed, before the pipeline and the sums move on.
    SheetLine lineOf(Line kind, int level)
    {
        SheetLine line;
        line.kind = kind;
        line.level = level;
        const bool bold = kind == AgentTotal || kind == TeamTotal || kind == GrandTotal;
        for (int c = 0; c < kColumnCount; ++c) {
            if (c == kKindColumn) {
                Cell &k = line.cells[size_t(c)];
                k.kind = Cell::Text;
                k.text = QString::fromUtf8(kindText(kind));
                TCellStyle look;
                look.bold = bold;
                k.style = bold ? style(look) : -1;
                continue;
            }
            line.cells[size_t(c)] = cellOf(element(kColumns[size_t(c)].byLine[kind]), bold);
        }
        return line;
    }

    void write(const SheetLine &line)
    {
        book.SetRowLevel(0, row, line.level);
        for (int c = 0; c < kColumnCount; ++c) {
            const Cell &cell = line.cells[size_t(c)];
            // A null figure leaves no cell at all, while a zero is written as a number, so the two
            // stay distinct in the sheet.
            if (cell.kind == Cell::Empty) continue;
            if (cell.kind == Cell::Number) book.WriteNumber(0, row, c, cell.number, cell.style);
            else book.WriteText(0, row, c, cell.text, cell.style);
            widths[size_t(c)] = std::max(widths[size_t(c)], double(cell.text.size()));
        }
        ++row;
    }

    // ------------------------------------------------------------ bands

    void pageHeader()
    {
        // The band prints on every page, but the sheet gets its title and headings once, from the
        // first page.
        if (headerDone) return;
        headerDone = true;
        TCellStyle title;
        title.bold = true;
        title.points = 14;
        book.WriteText(0, 0, 0, caption("ppLabel2"), style(title));
        TCellStyle mark;
        mark.bold = true;
        mark.align = TCellStyle::Right;
        book.WriteText(0, 0, kColumnCount - 1, caption("ppLabel17"), style(mark));
        TCellStyle label;
        label.italic = true;
        label.align = TCellStyle::Right;
        TCellStyle value;
        value.italic = true;
        int r = 1;
        for (const auto &[name, text] : kHeaderBlock) {
            book.WriteText(0, r, 0, caption(name), style(label));
            book.WriteText(0, r, 1, caption(text), style(value));
            ++r;
        }
        // Group titles centred over their columns, column titles aligned as printed.
        TCellStyle across;
        across.bold = true;
        across.align = TCellStyle::CenterAcross;
        for (int c = 0; c < kColumnCount; ++c) {
            const char *group = kColumns[size_t(c)].group;
            if (!group) continue;
            // The title goes into the first of its neighbouring columns and the others get blank
            // cells of the same style, over which it is centred without merging: "Faturado" is
            // written in column 3, with blanks in 4 and 5.
            const bool first = c == 0 || !kColumns[size_t(c - 1)].group || qstrcmp(kColumns[size_t(c - 1)].group, group) != 0;
            if (first) book.WriteText(0, kGroupHeadingRow, c, caption(group), style(across));
            else book.WriteBlank(0, kGroupHeadingRow, c, style(across));
        }
        for (int c = 0; c < kColumnCount; ++c) {
            TCellStyle head;
            head.bold = true;
            const char *name = kColumns[size_t(c)].heading;
            head.align = name ? alignOf(dynamic_cast<TRTextElement *>(element(name))->Alignment()) : TCellStyle::Left;
            book.WriteText(0, kHeadingRow, c, heading(c), style(head));
        }
    }

    TReportPipeline &rows() const { return form->ppBDERelatorio; }

    QStringList groupOfRow() const
    {
        // One part per group, outer first: team, then agent. The team's part makes an agent who
        // appears under two teams count as two groups. A null counts as empty text.
        QStringList key;
        for (const auto &g : form->ppRelatorio.Groups()) {
            const int f = rows().FieldIndex(g->BreakField());
            key << (f < 0 || rows().IsNull(f) ? QString() : rows().DisplayText(f));
        }
        return key;
    }

    void flushHeld()
    {
        // The map orders by row, then kind: if row 4 closes both agent and team, the details of
        // rows 2, 3 and 4 come first, then {4, AgentTotal}, then {4, TeamTotal}.
        for (const auto &[key, line] : held) write(line);
        held.clear();
    }

    // A line printed for pipeline row `rec`. A row printed again (the layout took its group to
    // the next page) replaces what it printed before, with everything after it.
    void hold(int rec, Line kind, SheetLine line)
    {
        if (rec < written)
            throw Exception(QStringLiteral("VEN111: a linha %1 do relatório foi impressa de novo depois de gravada na planilha")
                                .arg(rec + 1));
        held[{rec, int(kind)}] = std::move(line);
    }

    void detail()
    {
        const int rec = rows().RecNo();
        if (rec < written)
            throw Exception(QStringLiteral("VEN111: a linha %1 do relatório foi impressa de novo depois de gravada na planilha")
                                .arg(rec + 1));
        // With rows 5 to 7 held and the agent moved to the next page, row 5 prints again. As -1
        // sorts before the first kind, rows 5, 6 and 7 are dropped with their totals and taken
        // anew.
        held.erase(held.lower_bound({rec, -1}), held.end());
        // A new agent: the layout never goes back past his first row, so what came before is final.
        const QStringList group = groupOfRow();
        // After the erase only rows before this one are held, so the former agent's total and his
        // team's, keyed by his last row, are written with him. On the first row heldGroup is empty
        // and differs from the two-part key; nothing is held yet, so nothing is written.
        if (group != heldGroup) {
            flushHeld();
            written = rec;
            heldGroup = group;
        }
        // An agent whose lines are summed in a subtotal folds into it; a single line is his total.
        const TReportBand *subtotal = form->Design().Band(QStringLiteral("ppGroupFooterBand2"));
        // Outline levels: details at 2 fold into an agent total at 1, which folds into the team
        // total at 0. Without a subtotal, the single line stands at 1 in its place.
        hold(rec, Detail, lineOf(Detail, subtotal->Visible() ? 2 : 1));
    }
    // In a footer the pipeline stands on the group's last row, so a total sorts right after that
    // row's detail.
    void agentTotal() { hold(rows().RecNo(), AgentTotal, lineOf(AgentTotal, 1)); }
    void teamTotal() { hold(rows().RecNo(), TeamTotal, lineOf(TeamTotal, 0)); }

    void summaryTitle()
    {
        flushHeld();
        // Row numbers lie below this, so a detail printed again after the summary has begun throws
        // instead of landing beneath it.
        written = INT_MAX;
        summaryBegun = true;
        TCellStyle bold;
        bold.bold = true;
        book.WriteText(0, row, 0, caption("ppLabel18"), style(bold));
        ++row;
    }
    void summaryLine() { summary[form->ppLinhasResumo.RecNo()] = lineOf(Summary, 0); }
    // The summary lines are written only when the closing band has printed, in pipeline order.
    // SaveAs tests complete, so a run that ends earlier yields no file.
    void grandTotal()
    {
        for (const auto &[rec, line] : summary) write(line);
        summary.clear();
        write(lineOf(GrandTotal, 0));
        complete = true;
    }
};

// Bind a band only once: the destructor restores in binding order, so a second entry would leave
// the band with the first export handler, which refers to a destroyed Run.
TVen111Workbook::TVen111Workbook(TF_RComissoesFaturamentoLiquidacao *form) : m_run(std::make_unique<Run>(form))
{
    Run &r = *m_run;
    r.bind("ppHeaderBand1", &Run::pageHeader);
    r.bind("ppDetailBand1", &Run::detail);
    r.bind("ppGroupFooterBand2", &Run::agentTotal);
    r.bind("ppGroupFooterBand1", &Run::teamTotal);
    r.bind("ppTitleBand1", &Run::summaryTitle);
    r.bind("ppDetailBand2", &Run::summaryLine);
    r.bind("ppSummaryBand2", &Run::grandTotal);
}

TVen111Workbook::~TVen111Workbook()
{
    // Without this, the form's next print would call into a Run that no longer exists.
    for (auto &[band, handler] : m_run->bound) band->AfterPrint = std::move(handler);
}

void TVen111Workbook::SaveAs(const QString &fileName)
{
    Run &r = *m_run;
    if (!r.complete) throw Exception(QStringLiteral("VEN111: o relatório não chegou ao \"Total Geral:\"; a planilha não foi gravada."));
    // Two characters of room: a longest text of 9, such as "-1,234.56", gives a width of 11.
    for (int c = 0; c < kColumnCount; ++c) r.book.SetColumnWidth(0, c, r.widths[size_t(c)] + 2);
    r.book.FreezePanes(0, kFirstLineRow, 0);
    // On paper as on the report's page: landscape, every column, the headings on every page.
    r.book.SetPrintLandscapeFitWidth(0, kFirstLineRow);
    // row is the next free one, so row - 1 is the grand total. The filter range also takes in
    // totals and summary lines, which the kind column lets a reader select or hide.
    r.book.SetAutoFilter(0, kHeadingRow, 0, r.row - 1, kColumnCount - 1);
    r.book.SaveAs(fileName);
}

void TVen111Workbook::Write(TF_RComissoesFaturamentoLiquidacao *form, const QString &fileName)
{
    TWaitCursor wait;
    // Created before Generate so that the handlers are attached when the first band prints. Being
    // a local object, it also detaches them when generating or saving throws.
    TVen111Workbook workbook(form);
    form->ppRelatorio.Generate();
    workbook.SaveAs(fileName);
}
