#pragma once
// The laid-out pages of a report: one display list per page, in millimetres from the page's
// top-left corner. Text positions come from the layout's reference metrics, so every device
// draws the same geometry; fonts and pictures are shared by all pages.
#include "Report.h"

#include <QFont>
#include <QPicture>
#include <QSizeF>

#include <vector>

class QPainter;

struct TDrawItem {
    enum Kind : quint8 { Text, Line, Rect, Image };
    Kind kind = Text;
    quint8 align = 0;           // text: TRAlignment within the box
    bool autoSize = false;      // text: may run past its box
    quint8 sysvar = 0;          // text: TRSystemVariable::VarType + 1 until resolved
    quint16 font = 0;           // text: index into the font table
    qint16 format = -1;         // text: display format of `number` (formatted when drawn)
    float x = 0, y = 0;         // top-left of the box (text, rectangle, image) or line start
    float w = 0, h = 0;         // box size; for lines the offset to the line's end
    QRgb color = 0xff000000;    // text / pen colour
    QRgb fill = 0;              // rectangle fill (alpha 0: none)
    float pen = 0;              // line / outline width in points (0: no outline)
    int image = -1;             // index into the picture table
    double number = 0;
    QString text;
};

// Where a printing of a tagged band lies on its page (mm), and its tag.
struct TTaggedArea {
    QRectF rect;
    QVariant tag;
};

// Where a group of the report starts once laid out (after keep-together has placed it): the
// PDF outline and the preview's group panel read it, so neither guesses from band values.
struct TGroupStart {
    int level = 0;      // 0: outermost group (the summary is a level-0 entry too)
    QString title;      // as the reader should see it, e.g. "Equipe 2 - SUL"
    int page = 0;       // 0-based
    double y = 0;       // mm from the page's top edge to the top of the group's first band
};

struct TReportPage {
    std::vector<TDrawItem> items;
    std::vector<TTaggedArea> tagged;
};

class TReportDocument {
public:
    QSizeF PageSize() const { return m_pageSize; }     // mm
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    // The pages laid out for good. While a generation is under way (TReportGeneration) the
    // count grows and the last pages are still being filled; they are not counted yet.
    int PageCount() const { return m_ready; }
    // Every page is laid out and "page n of m" is final.
    bool Complete() const { return m_complete; }
    const TReportPage &Page(int index) const { return m_pages.at(size_t(index)); }
    const QString &DocumentName() const { return m_docName; }
    const TDocumentInfo &DocumentInfo() const { return m_info; }
    // Group starts in page order; those on pages below PageCount() are final.
    const std::vector<TGroupStart> &GroupStarts() const { return m_groupStarts; }

    // Draws page `index` (0-based) with the page's top-left corner at `origin` (device pixels),
    // at `dpi` device pixels per inch; fonts follow the painter's device resolution.
    void RenderPage(int index, QPainter &painter, double dpi, QPointF origin = {}) const;
    // The page as a picture at the picture device's own resolution.
    QPicture PagePicture(int index) const;
    // The page as an image at `dpi` (white paper).
    QImage PageImage(int index, double dpi) const;

    // The tag of the printed band under `mm` (from the page's top-left corner) on page `index`:
    // the innermost where tagged bands nest; invalid where none is, or the page is not laid out.
    QVariant TagAt(int index, QPointF mm) const;

    // All text of a page, in drawing order (tests and diagnostics).
    QStringList PageTexts(int index) const;
    struct TextRun {
        QString text;
        double x, y;    // mm: start of the text and top of its box
    };
    std::vector<TextRun> PageTextRuns(int index) const;
    // Pictures held by the document: one per distinct content.
    int ImageCount() const { return int(m_images.size()); }

    // The text a text item prints, in which face, and where it starts (mm).
    QString ItemText(const TDrawItem &item) const;
    const TRFont &ItemFont(const TDrawItem &item) const { return m_fonts.at(item.font).spec; }
    double ItemTextX(const TDrawItem &item, const QString &text) const;
    // Width in mm of a text in one of the document's fonts.
    double TextWidth(int font, const QString &text) const;

    // Layout helpers shared with the engine.
    static QFont QtFont(const TRFont &f);
    // Maps the report's font names to the installed metric-compatible families.
    static QString FontFamily(const QString &family);
    // Makes the same mapping for every widget font (screens designed in those fonts).
    static void InstallFontSubstitutions();

private:
    friend class TReportLayout;
    friend class TPdfWriterState;
    struct FontEntry {
        TRFont spec;
        QFont font;
        double ascent = 0;      // mm
        double lineSpacing = 0; // mm
        // Per-character advances in mm, measured on first use (negative: not yet).
        mutable std::vector<double> advances;
        mutable std::vector<quint32> glyphs;
    };
    int addFont(const TRFont &f);
    int addFormat(const QString &f);
    QSizeF m_pageSize;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QString m_docName;
    TDocumentInfo m_info;
    std::vector<TReportPage> m_pages;
    std::vector<TGroupStart> m_groupStarts;
    int m_ready = 0;
    bool m_complete = false;
    std::vector<FontEntry> m_fonts;
    std::vector<QImage> m_images;
    QStringList m_formats;
};
