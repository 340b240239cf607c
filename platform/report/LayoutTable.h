#pragma once
// A report design as data: one row per object, so that a printed form can be read against its
// design table row by row, and a builder that makes the report from the rows.
//
// Rows name their owner in the first column: a band row names the report (empty for the main
// report, a sub-report's report name otherwise) or, for group bands, the group; a group row
// names the report; an element row names its band. Owners come before what they own.
//
//   {"",              Band::PageHeader, "ppHeaderBand1", {}, 0, 0, 0, 47.4},
//   {"ppHeaderBand1", Kind::Label, "ppLabel2", "Relatório ...", 149.0, 8.2, 135.5, 0, {14, Bold}, Right},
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
};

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
