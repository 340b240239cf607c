#pragma once
// A report design as data: one row per object, so that a printed form can be read against its
// design table row by row, and a builder that makes the report from the rows.
//
// Rows name their owner in the first column: a band row names the report (empty for the main
// report, a sub-report's report name otherwise) or, for group bands, the group; a group row
// names the report; an element row names its band. Owners come before what they own.
//
//   Band("", "ppHeaderBand1", TBandKind::PageHeader, 47.4),
//   Label("ppHeaderBand1", "ppLabel2", "Relatório ...", At(149.0, 8.2), Width(135.5), {14, Bold}, Right),
//
// Boxes are millimetres from the left margin and the band's top. A text height of 0 is one
// line of its font; a text width of 0 grows with the text.
#include "ReportBand.h"

#include <QHash>

#include <initializer_list>

class TReport;
class TReportGroup;

namespace ReportLayout {

enum class Kind {
    // Structure.
    Band,       // band kind in `band`, height in `height`
    Group,      // break field in `text`
    SubReport,  // its own report is named by `text`
    // Elements.
    Label,      // fixed text
    Variable,   // a text a handler sets (starts as `text`)
    DBText,     // field in `text`
    DBCalc,     // sum of the field in `text`, reset by the group whose footer holds it
    SysVar,     // "PageNoDesc", "PrintDateTime", "PrintDate", "PageNo", "PageCount"
    Memo,       // field in `text`
    HLine,      // `width` long at (left, top)
    VLine,      // `height` long at (left, top)
    Shape,      // rectangle filled with the colour named in `text`
    Image,
};

enum Style : unsigned { Regular = 0, Bold = 1, Italic = 2 };

struct Font {
    double size = 0;        // points; 0 for objects without text
    unsigned style = Regular;
};

enum Option : unsigned {
    None = 0,
    SuppressRepeated = 1u << 0,   // printed only when it differs from the row before
    KeepTogether = 1u << 1,       // group: moves whole to the next page where it fits there
    PreventOrphans = 1u << 2,     // group: never started alone at the foot of a page
    FullHeight = 1u << 3,         // vertical rule that reaches the bottom of a growing band
    NoOutline = 1u << 4,          // shape
    KeepAspect = 1u << 5,         // image
    Grow = 1u << 6,               // memo/text that wraps and makes its band taller
    Fixed = 1u << 7,              // text that keeps its width even when its text is longer
    PreventWidows = 1u << 8,      // group: its footer never starts a page without its last row
};

struct Row {
    const char *owner;
    Kind kind;
    const char *name;
    const char *text;
    double left = 0, top = 0, width = 0, height = 0;
    Font font = {};
    TRAlignment align = TRAlignment::Left;
    const char *format = nullptr;
    unsigned options = None;
    TBandKind band = TBandKind::Detail;   // for Band rows
    // For a SuppressRepeated text: the group whose start prints it again (default: any group).
    const char *group = nullptr;
    // Where the band or group starts is an entry of the document's outline: for a Group row the
    // field whose text names each group, for a Band row the entry's own text.
    const char *outline = nullptr;
};

// Tables write their rows with the constructors below, which read like the design tables and
// let the compiler check what each number is: a place is At(left, top); a size names its width
// and height, so the two cannot trade places; a rule has one length and runs the way its name
// says.
//
//   DBCalc("ppGroupFooterBand2", "ppDBCalc13", "QUANTIDADE_FATURADO", At(136.5, 0.3),
//          {Width(14.0), Height(3.4)}, {7, Bold}, Right, "#,0.000;-#,0.000"),
//   VLine("ppDetailBand1", At(134.3, 0), 3.7, FullHeight),
struct At {
    constexpr At(double x, double y) : left(x), top(y) {}
    double left, top;
};
struct Width {
    constexpr explicit Width(double v) : mm(v) {}
    double mm;
};
struct Height {
    constexpr explicit Height(double v) : mm(v) {}
    double mm;
};
// A box: a width alone (a text one line of its font high), or a width and a height.
struct Size {
    constexpr Size(Width w) : width(w.mm) {}
    constexpr Size(Width w, Height h) : width(w.mm), height(h.mm) {}
    double width = 0, height = 0;
};
// A text as wide as its text.
constexpr Width AutoWidth{0};

// `outline`: the text of the outline entry where the band prints (see Row::outline).
constexpr Row Band(const char *owner, const char *name, TBandKind band, double height, const char *outline = nullptr)
{
    return {owner, Kind::Band, name, nullptr, 0, 0, 0, height, {}, TRAlignment::Left, nullptr, None, band, nullptr,
            outline};
}
// `outline`: the field whose text names each group in the outline.
constexpr Row Group(const char *owner, const char *name, const char *breakField, unsigned options = None,
                    const char *outline = nullptr)
{
    return {owner, Kind::Group, name, breakField, 0, 0, 0, 0, {}, TRAlignment::Left, nullptr, options,
            TBandKind::Detail, nullptr, outline};
}
constexpr Row SubReport(const char *owner, const char *name, const char *report, At at, Size size)
{
    return {owner, Kind::SubReport, name, report, at.left, at.top, size.width, size.height};
}

constexpr Row TextRow(Kind kind, const char *owner, const char *name, const char *text, At at, Size size, Font font,
                       TRAlignment align, const char *format, unsigned options, const char *group = nullptr)
{
    return {owner, kind, name, text, at.left, at.top, size.width, size.height, font, align, format, options,
            TBandKind::Detail, group};
}
constexpr Row Label(const char *owner, const char *name, const char *caption, At at, Size size, Font font = {},
                    TRAlignment align = TRAlignment::Left, unsigned options = None)
{
    return TextRow(Kind::Label, owner, name, caption, at, size, font, align, nullptr, options);
}
// A text a handler sets.
constexpr Row Variable(const char *owner, const char *name, const char *text, At at, Size size, Font font = {},
                       TRAlignment align = TRAlignment::Left, unsigned options = None)
{
    return TextRow(Kind::Variable, owner, name, text, at, size, font, align, nullptr, options);
}
// `group`: for a SuppressRepeated text, the group whose start prints it again.
constexpr Row DBText(const char *owner, const char *name, const char *field, At at, Size size, Font font = {},
                     TRAlignment align = TRAlignment::Left, const char *format = nullptr, unsigned options = None,
                     const char *group = nullptr)
{
    return TextRow(Kind::DBText, owner, name, field, at, size, font, align, format, options, group);
}
constexpr Row DBCalc(const char *owner, const char *name, const char *field, At at, Size size, Font font = {},
                     TRAlignment align = TRAlignment::Left, const char *format = nullptr, unsigned options = None)
{
    return TextRow(Kind::DBCalc, owner, name, field, at, size, font, align, format, options);
}
// `type`: "PageNoDesc", "PrintDateTime", ...; `format`: a page description's pattern.
constexpr Row SysVar(const char *owner, const char *name, const char *type, At at, Size size, Font font = {},
                     TRAlignment align = TRAlignment::Left, const char *format = nullptr, unsigned options = None)
{
    return TextRow(Kind::SysVar, owner, name, type, at, size, font, align, format, options);
}
constexpr Row Memo(const char *owner, const char *name, const char *field, At at, Size size, Font font = {},
                   TRAlignment align = TRAlignment::Left, unsigned options = None)
{
    return TextRow(Kind::Memo, owner, name, field, at, size, font, align, nullptr, options);
}
// Rules: `length` along the top of their place (horizontal) or down from it (vertical).
constexpr Row HLine(const char *owner, const char *name, At at, double length, unsigned options = None)
{
    return {owner, Kind::HLine, name, nullptr, at.left, at.top, length, 0, {}, TRAlignment::Left, nullptr, options};
}
constexpr Row HLine(const char *owner, At at, double length, unsigned options = None)
{
    return HLine(owner, nullptr, at, length, options);
}
constexpr Row VLine(const char *owner, const char *name, At at, double length, unsigned options = None)
{
    return {owner, Kind::VLine, name, nullptr, at.left, at.top, 0, length, {}, TRAlignment::Left, nullptr, options};
}
constexpr Row VLine(const char *owner, At at, double length, unsigned options = None)
{
    return VLine(owner, nullptr, at, length, options);
}
// `color`: the fill, by name.
constexpr Row Shape(const char *owner, const char *name, const char *color, At at, Size size, unsigned options = None)
{
    return {owner, Kind::Shape, name, color, at.left, at.top, size.width, size.height, {}, TRAlignment::Left, nullptr,
            options};
}
constexpr Row Image(const char *owner, const char *name, At at, Size size, unsigned options = None)
{
    return {owner, Kind::Image, name, nullptr, at.left, at.top, size.width, size.height, {}, TRAlignment::Left, nullptr,
            options};
}

// Named objects of a built report, for the handlers and the tests.
class TBuiltReport {
public:
    TReport *Report(const QString &name = {}) const { return m_reports.value(name); }
    TReportBand *Band(const QString &name) const { return m_bands.value(name); }
    TReportGroup *Group(const QString &name) const { return m_groups.value(name); }
    TReportElement *Element(const QString &name) const { return m_elements.value(name); }
    template <typename T> T *Get(const QString &name) const { return dynamic_cast<T *>(Element(name)); }

private:
    friend TBuiltReport Build(TReport &, const Row *, size_t);
    QHash<QString, TReport *> m_reports;
    QHash<QString, TReportBand *> m_bands;
    QHash<QString, TReportGroup *> m_groups;
    QHash<QString, TReportElement *> m_elements;
};

// Adds the rows' bands, groups and elements to `report` (the main report, owner ""). Raises
// Exception naming the row when an owner is unknown or a name is used twice.
TBuiltReport Build(TReport &report, const Row *rows, size_t count);
template <size_t N>
TBuiltReport Build(TReport &report, const Row (&rows)[N]) { return Build(report, rows, N); }
}
