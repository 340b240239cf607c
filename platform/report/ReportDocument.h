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
    bool clip = false;          // text wider than its box: clip to x..x+w
    quint16 font = 0;           // index into the font table
    float x = 0, y = 0;         // text: pen start x and box top; others: top-left
    float cx = 0;               // text: left of its box (the clip box is cx, y, w, h)
    float w = 0, h = 0;         // box (clip box for text; line end offset for lines)
    QRgb color = 0xff000000;    // text / pen colour
    QRgb fill = 0;              // rectangle fill (alpha 0: none)
    float pen = 0;              // line / outline width in points (0: no outline)
    int image = -1;             // index into the picture table
    QString text;
};

struct TReportPage {
    std::vector<TDrawItem> items;
};

class TReportDocument {
public:
    QSizeF PageSize() const { return m_pageSize; }     // mm
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    int PageCount() const { return int(m_pages.size()); }
    const TReportPage &Page(int index) const { return m_pages.at(size_t(index)); }
    const QString &DocumentName() const { return m_docName; }

    // Draws page `index` (0-based) with the page's top-left corner at `origin` (device pixels),
    // at `dpi` device pixels per inch; fonts follow the painter's device resolution.
    void RenderPage(int index, QPainter &painter, double dpi, QPointF origin = {}) const;
    // The page as a picture at the picture device's own resolution.
    QPicture PagePicture(int index) const;
    // The page as an image at `dpi` (white paper).
    QImage PageImage(int index, double dpi) const;

    // All text of a page, in drawing order (tests and diagnostics).
    QStringList PageTexts(int index) const;

    // Layout helpers shared with the engine.
    static QFont QtFont(const TRFont &f);
    // Maps the report's font names to the installed metric-compatible families.
    static QString FontFamily(const QString &family);

private:
    friend class TReportLayout;
    struct FontEntry {
        TRFont spec;
        QFont font;
        double ascent = 0;      // mm
        double lineSpacing = 0; // mm
    };
    QSizeF m_pageSize;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QString m_docName;
    std::vector<TReportPage> m_pages;
    std::vector<FontEntry> m_fonts;
    std::vector<QImage> m_images;
};
