#pragma once
// The band report engine.
//
// A report is a page setup (millimetres) and bands; bands hold elements placed in millimetres
// from the band's top-left corner (x from the left margin). One layout pass walks the data
// pipeline and produces the pages as display lists (ReportDocument.h); the same pages go to
// the screen viewer, to a printer and to a PDF file, so "page n of m" is exact everywhere.
//
//   TReport r;
//   r.SetDataPipeline(&pipeline);
//   r.PageSetup().SetA4(QPageLayout::Landscape); r.PageSetup().SetMargins(6.35);
//   auto *g = r.AddGroup("ID_EQUIPE_VENDA");
//   auto *t = r.Detail()->Add<TRDBText>("ppDBText1");
//   t->SetField("VALOR"); t->SetBounds(136.5, 0, 14.0, 3.4); t->SetDisplayFormat("#,0.00;-#,0.00");
//   r.SetDeviceType("PDFFile"); r.SetTextFileName(path); r.Print();
#include "Pipeline.h"

#include "platform/core/Decimal.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class TReport;
class TReportBand;
class TReportGroup;
class TReportDocument;
class TReportGeneration;
class TReportLayout;
struct TReportRunState;
struct TPreparedBand;

using TNotifyHandler = std::function<void()>;

enum class TRAlignment { Left, Right, Center };

struct TRFont {
    QString family = QStringLiteral("Arial");
    double size = 10;          // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    static TRFont Make(double pt, bool bold = false, bool italic = false)
    {
        TRFont f;
        f.size = pt;
        f.bold = bold;
        f.italic = italic;
        return f;
    }
    bool operator==(const TRFont &o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic
            && underline == o.underline && color == o.color;
    }
};

// ---------------------------------------------------------------- elements

class TReportElement {
public:
    explicit TReportElement(const QString &name) : m_name(name) {}
    virtual ~TReportElement() = default;
    TReportElement(const TReportElement &) = delete;
    TReportElement &operator=(const TReportElement &) = delete;

    const QString &Name() const { return m_name; }
    TReportBand *Band() const { return m_band; }

    // Position and size in millimetres, relative to the band (x from the left margin).
    void SetBounds(double left, double top, double width, double height)
    {
        m_bounds = QRectF(left, top, width, height);
    }
    const QRectF &Bounds() const { return m_bounds; }
    double Left() const { return m_bounds.left(); }
    double Top() const { return m_bounds.top(); }
    double Width() const { return m_bounds.width(); }
    double Height() const { return m_bounds.height(); }

    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }

private:
    friend class TReportBand;
    friend class TReportLayout;
    // Adds what the element prints to one printing of its band (LayoutElements.cpp). Called
    // for hidden elements too: a data text keeps its row's value all the same.
    virtual void layOut(TReportLayout &layout, TPreparedBand &band) = 0;

    QString m_name;
    QRectF m_bounds;
    bool m_visible = true;
    TReportBand *m_band = nullptr;
};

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
    // fit: it is set in a smaller face, and past a floor its box widens (see the layout).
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

// Multi-line text: fixed lines, or a field's text. Breaks lines between words, keeps empty
// lines and, when stretching, makes its band as tall as its text.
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

class TRLine : public TReportElement {
public:
    enum Orientation { Horizontal, Vertical };
    using TReportElement::TReportElement;
    // A horizontal line runs along the top of its bounds, a vertical one along the left.
    Orientation LineOrientation() const { return m_orientation; }
    void SetOrientation(Orientation o) { m_orientation = o; }
    double Weight() const { return m_weight; }          // points
    void SetWeight(double pt) { m_weight = pt; }
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c) { m_color = c; }
    // A vertical line reaches the bottom of its band when the band grows.
    bool StretchWithParent() const { return m_stretch; }
    void SetStretchWithParent(bool on) { m_stretch = on; }

    // Convenience: a horizontal line of `length` mm at (left, top) / vertical of `length`.
    void SetHorizontal(double left, double top, double length)
    {
        m_orientation = Horizontal;
        SetBounds(left, top, length, 0);
    }
    void SetVertical(double left, double top, double length)
    {
        m_orientation = Vertical;
        SetBounds(left, top, 0, length);
    }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    Orientation m_orientation = Horizontal;
    double m_weight = 0.75;
    QColor m_color = Qt::black;
    bool m_stretch = false;
};

class TRShape : public TReportElement {
public:
    using TReportElement::TReportElement;
    QColor BrushColor() const { return m_brush; }
    void SetBrushColor(const QColor &c) { m_brush = c; }
    bool Outline() const { return m_outline; }
    void SetOutline(bool on) { m_outline = on; }
    QColor PenColor() const { return m_pen; }
    void SetPenColor(const QColor &c) { m_pen = c; }
    double PenWeight() const { return m_penWeight; }
    void SetPenWeight(double pt) { m_penWeight = pt; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
    double m_penWeight = 0.75;
    bool m_outline = true;
};

class TRImage : public TReportElement {
public:
    using TReportElement::TReportElement;
    const QImage &Picture() const { return m_image; }
    void SetPicture(const QImage &img) { m_image = img; }
    void ClearPicture() { m_image = QImage(); }
    // Stretch: scaled to the box; otherwise printed at its own size (clipped to the box).
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on) { m_stretch = on; }
    bool MaintainAspectRatio() const { return m_aspect; }
    void SetMaintainAspectRatio(bool on) { m_aspect = on; }
    bool Center() const { return m_center; }
    void SetCenter(bool on) { m_center = on; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QImage m_image;
    bool m_stretch = true;
    bool m_aspect = true;
    bool m_center = true;
};

// A report printed in line with its parent band, over its own pipeline: its title, groups,
// detail rows and summary flow from the sub-report's top, across pages when needed.
class TRSubReport : public TReportElement {
public:
    explicit TRSubReport(const QString &name);
    ~TRSubReport() override;
    TReport *Report() const { return m_report.get(); }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    std::unique_ptr<TReport> m_report;
};

// ---------------------------------------------------------------- bands and groups

enum class TBandKind { PageHeader, Title, Detail, GroupHeader, GroupFooter, Summary, PageFooter };

class TReportBand {
public:
    TReportBand(TReport *report, TBandKind kind, const QString &name);
    ~TReportBand();
    TReportBand(const TReportBand &) = delete;
    TReportBand &operator=(const TReportBand &) = delete;

    TReport *Report() const { return m_report; }
    TBandKind Kind() const { return m_kind; }
    const QString &Name() const { return m_name; }
    void SetName(const QString &n) { m_name = n; }

    double Height() const { return m_height; }     // mm; grows with stretching memos
    void SetHeight(double mm) { m_height = mm; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }

    // Runs before the band is laid out, on every printing of it; may hide the band or
    // change element texts.
    TNotifyHandler BeforePrint;
    // Runs after the band has been laid out.
    TNotifyHandler AfterPrint;
    // What a printing of the band stands for (say, the keys of its row), asked once it is placed;
    // a valid answer marks where that printing lies on its page (TReportDocument::TagAt).
    std::function<QVariant()> Tag;

    template <typename T>
    T *Add(const QString &name)
    {
        auto e = std::make_unique<T>(name);
        T *raw = e.get();
        adopt(std::move(e));
        return raw;
    }
    TRLabel *AddLabel(const QString &name, const QString &caption, double left, double top,
                      double width, double height, const TRFont &font,
                      TRAlignment align = TRAlignment::Left);
    TRDBText *AddDBText(const QString &name, const QString &field, double left, double top,
                        double width, double height, const TRFont &font,
                        TRAlignment align = TRAlignment::Left, const QString &format = {});
    TRDBCalc *AddDBCalc(const QString &name, const QString &field, double left, double top,
                        double width, double height, const TRFont &font,
                        TRAlignment align = TRAlignment::Right, const QString &format = {},
                        TReportGroup *resetGroup = nullptr);
    TRLine *AddHLine(double left, double top, double length, double weight = 0.75);
    TRLine *AddVLine(double left, double top, double length, double weight = 0.75);

    const std::vector<std::unique_ptr<TReportElement>> &Elements() const { return m_elements; }
    TReportElement *FindElement(const QString &name) const;

private:
    void adopt(std::unique_ptr<TReportElement> e);
    TReport *m_report;
    TBandKind m_kind;
    QString m_name;
    double m_height = 0;
    bool m_visible = true;
    std::vector<std::unique_ptr<TReportElement>> m_elements;
};

class TReportGroup {
public:
    TReportGroup(TReport *report, const QString &breakField, const QString &name);
    const QString &Name() const { return m_name; }
    const QString &BreakField() const { return m_field; }
    void SetBreakField(const QString &f) { m_field = f; }
    TReportBand *Header() const { return m_header.get(); }
    TReportBand *Footer() const { return m_footer.get(); }
    // Moves the whole group (header, rows, footer) to the next page when it does not fit in
    // the rest of the page but would fit on a fresh one.
    bool KeepTogether() const { return m_keepTogether; }
    void SetKeepTogether(bool on) { m_keepTogether = on; }
    // Never starts a group at the foot of a page without at least its first row.
    bool PreventOrphans() const { return m_preventOrphans; }
    void SetPreventOrphans(bool on) { m_preventOrphans = on; }
    // Never prints the footer alone at the top of a page: the group's last row (or the
    // kept-together group that row belongs to) moves to the next page with it.
    bool PreventWidows() const { return m_preventWidows; }
    void SetPreventWidows(bool on) { m_preventWidows = on; }
    // Starts every group on a new page.
    bool NewPage() const { return m_newPage; }
    void SetNewPage(bool on) { m_newPage = on; }

private:
    QString m_name;
    QString m_field;
    std::unique_ptr<TReportBand> m_header;
    std::unique_ptr<TReportBand> m_footer;
    bool m_keepTogether = false;
    bool m_preventOrphans = false;
    bool m_preventWidows = false;
    bool m_newPage = false;
};

// ---------------------------------------------------------------- page setup and report

// One generation of a report's pages, laid out a slice at a time. Its document's page count
// grows as pages are laid out for good (a kept-together group may still move the last ones);
// dropping the generation stops the layout.
//
//   auto run = report.StartGeneration();
//   while (!run->Step(40)) { /* show run->Document()->PageCount() pages, handle events */ }
class TReportGeneration {
public:
    ~TReportGeneration();
    TReportGeneration(const TReportGeneration &) = delete;
    TReportGeneration &operator=(const TReportGeneration &) = delete;

    // Lays out rows for about `budgetMs` milliseconds (at least one row), or to the end when
    // negative; true when every page is laid out. Errors of the pipelines and the band
    // handlers propagate and end the generation.
    bool Step(int budgetMs);
    bool Finished() const;
    std::shared_ptr<TReportDocument> Document() const;

private:
    friend class TReport;
    explicit TReportGeneration(TReport &report);
    std::unique_ptr<TReportLayout> m_layout;
};

class TPageSetup {
public:
    // Paper size as given in portrait (width < height); the orientation turns it.
    void SetPaper(double widthMM, double heightMM) { m_paper = QSizeF(widthMM, heightMM); }
    void SetA4(QPageLayout::Orientation o = QPageLayout::Portrait)
    {
        m_paper = QSizeF(210, 297);
        m_orientation = o;
    }
    QSizeF Paper() const { return m_paper; }
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    void SetMargins(double all) { m_top = m_bottom = m_left = m_right = all; }
    void SetMargins(double left, double top, double right, double bottom)
    {
        m_left = left; m_top = top; m_right = right; m_bottom = bottom;
    }
    double MarginTop() const { return m_top; }
    double MarginBottom() const { return m_bottom; }
    double MarginLeft() const { return m_left; }
    double MarginRight() const { return m_right; }

    // The page as laid out (orientation applied).
    QSizeF PageSize() const;
    double PrintableWidth() const { return PageSize().width() - m_left - m_right; }

private:
    QSizeF m_paper{210, 297};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    double m_top = 6.35, m_bottom = 6.35, m_left = 6.35, m_right = 6.35;
};

class TReport {
public:
    TReport();
    ~TReport();
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    TPageSetup &PageSetup() { return m_page; }
    const TPageSetup &PageSetup() const { return m_page; }

    TReportPipeline *DataPipeline() const { return m_pipeline; }
    void SetDataPipeline(TReportPipeline *p) { m_pipeline = p; }

    // Bands are created on first use; a band never asked for is not printed.
    TReportBand *Header();       // page header, every page
    TReportBand *Title();        // once, at the start
    TReportBand *Detail();       // once per row
    TReportBand *Summary();      // once, after the last row
    TReportBand *Footer();       // page footer, every page
    TReportBand *FindBand(TBandKind kind) const;
    // Outer group first.
    TReportGroup *AddGroup(const QString &breakField, const QString &name = {});
    const std::vector<std::unique_ptr<TReportGroup>> &Groups() const { return m_groups; }

    // Runs once before every generation of the pages.
    TNotifyHandler BeforePrint;

    // Output: "Screen", "Printer" or "PDFFile".
    const QString &DeviceType() const { return m_device; }
    void SetDeviceType(const QString &d) { m_device = d; }
    const QString &TextFileName() const { return m_fileName; }
    void SetTextFileName(const QString &f) { m_fileName = f; }
    bool ShowPrintDialog() const { return m_showPrintDialog; }
    void SetShowPrintDialog(bool on) { m_showPrintDialog = on; }
    bool AllowPrintToFile() const { return m_allowPrintToFile; }
    void SetAllowPrintToFile(bool on) { m_allowPrintToFile = on; }
    const QString &DocumentName() const { return m_docName; }
    void SetDocumentName(const QString &n) { m_docName = n; }

    // Lays the report out from its pipelines; the pages stay available until the next run.
    // Errors of the pipelines (database errors) propagate.
    std::shared_ptr<TReportDocument> Generate();
    // The same run in slices, so that a window can show the first pages while the rest is
    // laid out (see TReportGeneration). Nothing else may run this report until it ends or
    // is dropped; Document() is the new pages once it has ended.
    std::unique_ptr<TReportGeneration> StartGeneration();
    std::shared_ptr<TReportDocument> Document() const { return m_document; }

    // Sends the report to its device: the screen (through the installed screen handler),
    // the printer (after the print dialog when it is on; false when the user cancels) or a
    // PDF file named by TextFileName. Raises Exception when the output cannot be written.
    bool Print();
    // Prints to a set-up printer (page range and copies as the printer says).
    void PrintToPrinter(QPrinter &printer);
    // Sets a printer up for this report, for every road that prints it: document name, paper
    // and orientation; with no printer installed, output to the PDF file DefaultPrintFileName.
    void SetUpPrinter(QPrinter &printer) const;
    // Where printing to a file goes unless the user says otherwise: the document name plus
    // ".pdf", in the user's documents folder (the home folder when there is none).
    QString DefaultPrintFileName() const;
    // Whether the print dialog offers printing to a file: the report allows it, or no printer
    // is installed and a file is the only output there is.
    bool OffersPrintToFile() const;
    // Writes the report to a PDF file; the file appears complete or not at all.
    void PrintToPdf(const QString &fileName);

    // How "Screen" output is shown (the module's preview window installs itself here).
    using ScreenHandler = std::function<void(TReport *)>;
    static void SetScreenHandler(ScreenHandler h);
    // Replaces the print dialog (tests): returns whether to print.
    using PrintDialogHook = std::function<bool(QPrinter &)>;
    static void SetPrintDialogHook(PrintDialogHook h);
    // Shows the print dialog for this report on `printer`; false when cancelled.
    bool ExecPrintDialog(QPrinter &printer);

    // A sub-report's own report knows its parent (nullptr for a main report).
    TReport *Parent() const { return m_parent; }
    // The state of the running generation of the pages, or of the last one: what the
    // elements' values are read from. Nothing of a run is kept in the design objects.
    const TReportRunState *RunState() const;

private:
    friend class TRSubReport;
    friend class TReportBand;
    friend class TReportLayout;
    TReportBand *band(TBandKind kind, std::unique_ptr<TReportBand> &slot, const char *name);

    TPageSetup m_page;
    TReportPipeline *m_pipeline = nullptr;
    std::unique_ptr<TReportBand> m_header, m_title, m_detail, m_summary, m_footer;
    std::vector<std::unique_ptr<TReportGroup>> m_groups;
    QString m_device = QStringLiteral("Screen");
    QString m_fileName;
    bool m_showPrintDialog = true;
    bool m_allowPrintToFile = false;
    QString m_docName = QStringLiteral("Report");
    TReport *m_parent = nullptr;
    std::shared_ptr<TReportDocument> m_document;
    std::shared_ptr<TReportRunState> m_runState;
};
