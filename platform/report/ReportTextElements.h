#pragma once
// The elements that print text: fixed labels, a pipeline's fields, running calculations,
// page numbers and dates, and multi-line memos.
#include "ReportElement.h"
#include "ReportTextStyle.h"

#include "platform/core/Decimal.h"

#include <QColor>
#include <QString>

class TReportGroup;
class TReportPipeline;

// Common to the elements that print text.
class TRTextElement : public TReportElement {
public:
    using TReportElement::TReportElement;
    TRFont &Font() { return m_font; }
    const TRFont &Font() const { return m_font; }
    void SetFont(const TRFont &f) { m_font = f; }
    TRAlignment Alignment() const { return m_align; }
    void SetAlignment(TRAlignment a) { m_align = a; }
    // Grows to the width of its text. A text held to its width is never cut where it does not
    // fit: it is set in a smaller face (a figure with the other figures of its printed line, in
    // the narrow face below 6 pt), and past a floor its box takes the free space beside it,
    // never a rule or another text (see the layout).
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on) { m_autoSize = on; }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on) { m_transparent = on; }
    QColor BackColor() const { return m_back; }
    void SetBackColor(const QColor &c) { m_back = c; m_transparent = false; }
    // Number display format ("#,0.00;-#,0.00"); empty: the value's own text.
    const QString &DisplayFormat() const { return m_format; }
    void SetDisplayFormat(const QString &f) { m_format = f; }

private:
    TRFont m_font;
    TRAlignment m_align = TRAlignment::Left;
    bool m_autoSize = false;
    bool m_transparent = true;
    QColor m_back = Qt::white;
    QString m_format;
};

// Fixed text; a before-print handler may change it.
class TRLabel : public TRTextElement {
public:
    using TRTextElement::TRTextElement;
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &c) { m_caption = c; }
    // Aliases: a text variable is a label whose value a handler sets.
    const QString &Text() const { return m_caption; }
    void SetText(const QString &t) { m_caption = t; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QString m_caption;
};

// A field of a pipeline (the report's own unless another is set).
class TRDBText : public TRTextElement {
public:
    using TRTextElement::TRTextElement;
    const QString &Field() const { return m_field; }
    void SetField(const QString &f) { m_field = f; }
    TReportPipeline *Pipeline() const { return m_pipeline; }
    void SetPipeline(TReportPipeline *p) { m_pipeline = p; }
    // Prints only when the text differs from the row before, and always on the first row of
    // a page and at the start of its group or of any group outside it: a reader never has to
    // look for a row's group on another page or in another group.
    bool SuppressRepeatedValues() const { return m_suppress; }
    void SetSuppressRepeatedValues(bool on) { m_suppress = on; }
    // The group whose start prints a suppressed value again; nullptr: the start of any group.
    TReportGroup *ReprintGroup() const { return m_reprintGroup; }
    void SetReprintGroup(TReportGroup *g) { m_reprintGroup = g; }
    // Word-wraps and grows its band downwards (a data memo).
    bool WordWrap() const { return m_wrap; }
    void SetWordWrap(bool on) { m_wrap = on; }
    // Text of the last row laid out by the running (or last) generation; numbers with a
    // display format are formatted only when the page is drawn and leave it empty.
    QString Text() const;

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QString m_field;
    TReportPipeline *m_pipeline = nullptr;
    TReportGroup *m_reprintGroup = nullptr;
    bool m_suppress = false;
    bool m_wrap = false;
};

// A running calculation over the detail rows of its report.
class TRDBCalc : public TRTextElement {
public:
    enum Function { Sum, Count, Min, Max };
    using TRTextElement::TRTextElement;
    const QString &Field() const { return m_field; }
    void SetField(const QString &f) { m_field = f; }
    Function CalcType() const { return m_function; }
    void SetCalcType(Function f) { m_function = f; }
    // Starts again at zero whenever this group starts; nullptr: over the whole report.
    TReportGroup *ResetGroup() const { return m_resetGroup; }
    void SetResetGroup(TReportGroup *g) { m_resetGroup = g; }
    // The value so far in the running (or last) generation of the pages: exact for sums.
    TDecimal DecimalValue() const;
    double Value() const { return DecimalValue().ToDouble(); }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QString m_field;
    Function m_function = Sum;
    TReportGroup *m_resetGroup = nullptr;
};

// Page numbers, print date and time. Sized to their text unless told otherwise. A page
// description takes its pattern from the display format ("%1/%2"; default "Página %1 de %2").
class TRSystemVariable : public TRTextElement {
public:
    enum VarType { PageNo, PageCount, PageNoDesc, PrintDate, PrintTime, PrintDateTime, DocumentName };
    explicit TRSystemVariable(const QString &name) : TRTextElement(name) { SetAutoSize(true); }
    VarType Type() const { return m_type; }
    void SetType(VarType t) { m_type = t; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    VarType m_type = PageNoDesc;
};

// Multi-line text: fixed lines, or a field's text. Breaks lines where the text allows (a word
// too wide alone between whole characters), keeps empty lines and, when stretching, makes its
// band as tall as its text.
class TRMemo : public TRTextElement {
public:
    using TRTextElement::TRTextElement;
    const QString &Lines() const { return m_lines; }
    void SetLines(const QString &text) { m_lines = text; }
    const QString &Field() const { return m_field; }
    void SetField(const QString &f) { m_field = f; }
    TReportPipeline *Pipeline() const { return m_pipeline; }
    void SetPipeline(TReportPipeline *p) { m_pipeline = p; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on) { m_stretch = on; }
    bool WordWrap() const { return m_wrap; }
    void SetWordWrap(bool on) { m_wrap = on; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QString m_lines;
    QString m_field;
    TReportPipeline *m_pipeline = nullptr;
    bool m_stretch = true;
    bool m_wrap = true;
};
