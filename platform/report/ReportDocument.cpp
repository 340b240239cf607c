/*
 * Measures and draws laid-out pages. Layout and drawing share one set of font entries, measured in
 * millimetres at a fixed resolution, so text starts at the same place on a screen, a printer or an
 * image. RenderPage does the drawing, and PagePicture and PageImage only prepare a device for it.
 * Draw items refer to fonts, formats and pictures by index, so those tables must keep their order
 * once items exist. Measuring fills per-font caches even in const methods.
 */
#include "ReportDocument.h"

#include "DisplayFormat.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QPainter>

namespace {
// The reports are drawn in the Windows core fonts; the Liberation families have the same
// widths, so the millimetre layout holds.
const struct { const char *from, *to; } kFontMap[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
};
}

void TReportDocument::InstallFontSubstitutions()
{
    for (const auto &m : kFontMap)
        QFont::insertSubstitution(QString::fromLatin1(m.from), QString::fromLatin1(m.to));
}

// Case is ignored, so "arial" gives Liberation Sans; a family not in the table comes back
// unchanged. QtFont() maps names through here and so does not depend on InstallFontSubstitutions()
// having run.
QString TReportDocument::FontFamily(const QString &family)
{
    for (const auto &m : kFontMap)
        if (family.compare(QLatin1String(m.from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(m.to);
    return family;
}

QFont TReportDocument::QtFont(const TRFont &f)
{
    QFont font(FontFamily(f.family));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // Unhinted outlines scale linearly, so widths measured once hold on every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Printed reports are not kerned; widths are then the sum of the characters' advances.
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

namespace {
// One reference pixel is 25.4 / 1200, about 0.021 mm; measured pixels are turned into millimetres
// with this factor.
constexpr double kRefDpi = 1200.0;
// Characters below this code have a slot in each font's advance and glyph tables; text with others
// takes the slower Qt route.
constexpr int kCachedChars = 0x3000;

const QPaintDevice *referenceDevice()
{
    // Text is measured at a fixed high resolution so that the layout does not depend on the
    // device that will show it.
    static QImage *img = [] {
        // One pixel is enough, since only the resolution is used: 1200 / 0.0254 rounds to 47244
        // dots per metre. The image is made once and kept until the program ends.
        auto *i = new QImage(1, 1, QImage::Format_RGB32);
        i->setDotsPerMeterX(int(kRefDpi / 0.0254 + 0.5));
        i->setDotsPerMeterY(int(kRefDpi / 0.0254 + 0.5));
        return i;
    }();
    return img;
}
}

// Returns the index of an equal font or appends a new entry. Entries are never reordered here, so
// indexes already stored in draw items stay right.
int TReportDocument::addFont(const TRFont &f)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].spec == f) return int(i);
    FontEntry e;
    e.spec = f;
    e.font = QtFont(f);
    const QFontMetricsF fm(e.font, referenceDevice());
    e.ascent = fm.ascent() * 25.4 / kRefDpi;
    e.lineSpacing = fm.lineSpacing() * 25.4 / kRefDpi;
    // Both tables start with marks for "not looked up yet". Zero would not do, as it is a real
    // answer: a zero advance, or the glyph index of a character the face lacks.
    e.advances.assign(kCachedChars, -1.0);
    e.glyphs.assign(kCachedChars, 0xffffffffu);
    m_fonts.push_back(std::move(e));
    return int(m_fonts.size() - 1);
}

int TReportDocument::addFormat(const QString &f)
{
    int i = int(m_formats.indexOf(f));
    if (i < 0) {
        m_formats << f;
        i = int(m_formats.size() - 1);
    }
    return i;
}

double TReportDocument::TextWidth(int font, const QString &text) const
{
    // Fonts are unkerned and unhinted, so a text's width is the sum of its characters'
    // advances; they are measured once per font.
    const FontEntry &fe = m_fonts[size_t(font)];
    double w = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // A single character outside the table makes Qt measure the whole text, and the partial
        // sum is dropped.
        if (u >= kCachedChars || c.isSurrogate())
            return QFontMetricsF(fe.font, referenceDevice()).horizontalAdvance(text) * 25.4 / kRefDpi;
        double &a = fe.advances[u];
        if (a < 0) a = QFontMetricsF(fe.font, referenceDevice()).horizontalAdvance(c) * 25.4 / kRefDpi;
        w += a;
    }
    return w;
}

QString TReportDocument::ItemText(const TDrawItem &it) const
{
    // A format index of 0 or more means the item prints its number; with -1, the default, it
    // prints its text.
    if (it.format >= 0) return DisplayFormat::FormatFloat(m_formats.at(it.format), it.number);
    return it.text;
}

double TReportDocument::ItemTextX(const TDrawItem &it, const QString &text) const
{
    if (it.align == quint8(TRAlignment::Left)) return it.x;
    const double w = TextWidth(it.font, text);
    // Any alignment other than left or right is centred. For a box at x 10 with width 30 and a
    // text 12 wide, right gives 28 and centre 19. A text wider than the box starts left of it: at
    // width 34, right gives 6.
    return it.align == quint8(TRAlignment::Right) ? it.x + it.w - w : it.x + (it.w - w) / 2;
}

void TReportDocument::RenderPage(int index, QPainter &painter, double dpi, QPointF origin) const
{
    const TReportPage &page = Page(index);
    // Device pixels per millimetre. Sizes in points use dpi / 72 instead.
    const double k = dpi / 25.4;
    auto X = [&](double mm) { return origin.x() + mm * k; };
    auto Y = [&](double mm) { return origin.y() + mm * k; };

    // Text is drawn as glyph runs placed with the layout's own advances: no shaping per
    // item, and the same geometry on every device.
    std::vector<QRawFont> raw(m_fonts.size());
    // These two remember whether the painter still holds the last text pen, so runs of text in one
    // colour set it once. Code that changes the pen must clear textPen, or the next text could
    // take a line's colour.
    QRgb currentColor = 0;
    bool textPen = false;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;

    for (const TDrawItem &it : page.items) {
        switch (it.kind) {
        case TDrawItem::Text: {
            const QString text = ItemText(it);
            if (text.isEmpty()) break;
            const FontEntry &fe = m_fonts[it.font];
            QRawFont &rf = raw[it.font];
            if (!rf.isValid()) {
                rf = QRawFont::fromFont(fe.font);
                // Raw fonts are sized in pixels, so they are made anew for each call: 9 points at
                // 96 dpi is 12 pixels.
                rf.setPixelSize(fe.spec.size * dpi / 72.0);
            }
            if (!textPen || currentColor != it.color) {
                painter.setPen(QPen(QColor::fromRgba(it.color), 0));
                currentColor = it.color;
                textPen = true;
            }
            const double w = TextWidth(it.font, text);
            const double x = ItemTextX(it, text);
            const double baseline = Y(it.y + fe.ascent);
            glyphs.resize(text.size());
            positions.resize(text.size());
            double pen = x;
            bool cached = true;
            for (int i = 0; i < text.size() && cached; ++i) {
                const ushort u = text.at(i).unicode();
                if (u >= kCachedChars || text.at(i).isSurrogate()) { cached = false; break; }
                // The glyph cache lives in the document although rf belongs to this call: glyph
                // indexes depend on the face and not on its size, so they hold at every dpi.
                quint32 &g = fe.glyphs[u];
                if (g == 0xffffffffu) {
                    const QList<quint32> one = rf.glyphIndexesForString(QString(text.at(i)));
                    g = one.isEmpty() ? 0 : one.first();
                }
                // A character the face lacks: Qt's own drawing takes it from a fallback face.
                if (g == 0 && u >= 0x20) { cached = false; break; }
                glyphs[i] = g;
                positions[i] = QPointF(X(pen), baseline);
                pen += fe.advances[u] >= 0 ? fe.advances[u] : TextWidth(it.font, QString(text.at(i)));
            }
            // The 0.05 mm of slack keeps rounding from clipping a text that fits: in a 14 mm box,
            // 14.04 is drawn whole and 14.2 is cut. Auto-sized texts may run past their box.
            const bool clip = !it.autoSize && w > it.w + 0.05;
            if (clip) {
                painter.save();
                painter.setClipRect(QRectF(X(it.x), Y(it.y), it.w * k, it.h * k));
            }
            if (cached) {
                QGlyphRun run;
                run.setRawFont(rf);
                run.setGlyphIndexes(glyphs);
                run.setPositions(positions);
                run.setUnderline(fe.spec.underline);
                // The glyph positions already are device coordinates, so the run is drawn at the
                // zero point.
                painter.drawGlyphRun(QPointF(0, 0), run);
            } else {
                QFont f = fe.font;
                const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72;
                // The painter scales point sizes by the device's own resolution, so the ratio
                // corrects for it: 9 points at dpi 192 on a 96 dpi device becomes 18 points, which
                // is the wanted 24 pixels.
                if (deviceDpi > 0) f.setPointSizeF(fe.spec.size * dpi / deviceDpi);
                painter.setFont(f);
                painter.drawText(QPointF(X(x), baseline), text);
            }
            if (clip) {
                painter.restore();
                textPen = false;
            }
            break;
        }
        case TDrawItem::Line: {
            QPen pen(QColor::fromRgba(it.color), it.pen / 72.0 * dpi);
            // Qt's default square cap would lengthen the line by half its width at both ends.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            textPen = false;
            painter.drawLine(QPointF(X(it.x), Y(it.y)), QPointF(X(it.x + it.w), Y(it.y + it.h)));
            break;
        }
        case TDrawItem::Rect: {
            const QRectF r(X(it.x), Y(it.y), it.w * k, it.h * k);
            // The fill goes first so that the outline stays on top. fillRect leaves the pen alone,
            // so textPen is cleared only when an outline is drawn.
            if (qAlpha(it.fill)) painter.fillRect(r, QColor::fromRgba(it.fill));
            if (it.pen > 0) {
                painter.setPen(QPen(QColor::fromRgba(it.color), it.pen / 72.0 * dpi));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                textPen = false;
            }
            break;
        }
        case TDrawItem::Image:
            if (it.image >= 0 && size_t(it.image) < m_images.size())
                painter.drawImage(QRectF(X(it.x), Y(it.y), it.w * k, it.h * k), m_images[size_t(it.image)]);
            break;
        }
    }
}

QPicture TReportDocument::PagePicture(int index) const
{
    QPicture pic;
    QPainter p(&pic);
    RenderPage(index, p, pic.logicalDpiY());
    // Recording must end before the picture is returned.
    p.end();
    return pic;
}

QImage TReportDocument::PageImage(int index, double dpi) const
{
    // A 210 x 297 mm page at 96 dpi gives 794 x 1123 pixels.
    const QSize px(qRound(m_pageSize.width() / 25.4 * dpi), qRound(m_pageSize.height() / 25.4 * dpi));
    QImage img(px, QImage::Format_RGB32);
    // The image states its own resolution, so the device ratio in RenderPage's drawText branch
    // comes out at about 1.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    RenderPage(index, p, dpi);
    return img;
}

QStringList TReportDocument::PageTexts(int index) const
{
    QStringList out;
    for (const TextRun &r : PageTextRuns(index)) out << r.text;
    return out;
}

// Skips empty texts just as RenderPage does. The y given is the top of the item's box, not the
// baseline.
std::vector<TReportDocument::TextRun> TReportDocument::PageTextRuns(int index) const
{
    std::vector<TextRun> out;
    for (const TDrawItem &it : Page(index).items) {
        if (it.kind != TDrawItem::Text) continue;
        const QString text = ItemText(it);
        if (!text.isEmpty()) out.push_back({text, ItemTextX(it, text), it.y});
    }
    return out;
}

QVariant TReportDocument::TagAt(int index, QPointF mm) const
{
    // The limit is m_ready and not the size of m_pages, because the last pages may still be
    // filling during a generation.
    if (index < 0 || index >= m_ready) return {};
    const TTaggedArea *inner = nullptr;
    for (const TTaggedArea &a : Page(index).tagged) {
        if (!a.rect.contains(mm)) continue;
        // The smallest area counts as the innermost: a 200 x 4 mm row wins over the 200 x 40 mm
        // band around it. Of equal areas the first one stored stays.
        if (!inner || a.rect.height() * a.rect.width() < inner->rect.height() * inner->rect.width()) inner = &a;
    }
    return inner ? inner->tag : QVariant();
}
