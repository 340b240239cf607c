// The layout's texts: measuring, word wrap, fitting figures to their boxes, field values.
#include "DisplayFormat.h"
#include "LayoutEngine.h"

#include "platform/core/Exceptions.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

using namespace ReportLayout;

Q_LOGGING_CATEGORY(lcReportFit, "velmora.report.fit", QtInfoMsg)

// ---------------------------------------------------------------- helpers

int TReportLayout::imageIndex(const QImage &img)
{
    // A before-print handler that loads the same picture on every page makes a new image each
    // time: the document keeps one copy per content, not one per page.
    auto found = m_imageIndex.constFind(img.cacheKey());
    if (found != m_imageIndex.constEnd()) return *found;
    QCryptographicHash digest(QCryptographicHash::Sha1);
    const QImage::Format fmt = img.format();
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(&fmt), sizeof fmt));
    const int w = img.width(), h = img.height();
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(&w), sizeof w));
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(&h), sizeof h));
    for (int y = 0; y < h; ++y)
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(img.constScanLine(y)), img.bytesPerLine()));
    const QByteArray key = digest.result();
    int idx;
    auto same = m_imageByContent.constFind(key);
    if (same != m_imageByContent.constEnd()) {
        idx = *same;
    } else {
        idx = int(m_doc->m_images.size());
        m_doc->m_images.push_back(img);
        m_imageByContent.insert(key, idx);
    }
    m_imageIndex.insert(img.cacheKey(), idx);
    return idx;
}

int TReportLayout::fontIndex(const TRFont &f) { return m_doc->addFont(f); }

double TReportLayout::textWidth(int font, const QString &text) { return m_doc->TextWidth(font, text); }

QStringList TReportLayout::wrap(int font, const QString &text, double widthMM)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList out;
    const double limit = widthMM + kEps;
    auto fits = [&](const QString &s) { return textWidth(font, s) <= limit; };
    // Spaces at the end of a line take no room: they are where the line broke.
    auto trimmedEnd = [](const QString &s) {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1).isSpace()) --n;
        return s.left(n);
    };
    // A piece wider than the box is broken where it reaches the edge, between two characters
    // as the reader sees them (a flag, an emoji with its skin tone, a Hangul syllable, a letter
    // with its marks stay whole): each line the longest run of whole characters that fits, one
    // at least. The fit is found by doubling, then halving, so a line costs its own length
    // times its logarithm, whatever the piece's length. Returns the last part, which fits.
    auto breakPiece = [&](const QString &piece) {
        std::vector<qsizetype> ends;    // where each character ends
        QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, piece);
        for (qsizetype b = chars.toNextBoundary(); b > 0; b = chars.toNextBoundary()) ends.push_back(b);
        size_t first = 0;       // first character of the line being made
        qsizetype at = 0;
        for (;;) {
            const size_t rest = ends.size() - first;
            auto take = [&](size_t n) { return piece.mid(at, ends[first + n - 1] - at); };
            size_t fit = 0, over = 1;
            while (fits(take(over))) {
                if (over == rest) return piece.mid(at);
                fit = over;
                over = std::min(over * 2, rest);
            }
            while (over - fit > 1) {
                const size_t half = fit + (over - fit) / 2;
                (fits(take(half)) ? fit : over) = half;
            }
            // A character alone wider than the box stands alone on its line.
            const size_t n = std::max<size_t>(fit, 1);
            if (n == rest) return piece.mid(at);
            out << trimmedEnd(take(n));
            at = ends[first + n - 1];
            first += n;
        }
    };
    for (const QString &para : t.split(QLatin1Char('\n'))) {
        if (para.trimmed().isEmpty()) {
            out << QString();
            continue;
        }
        // Lines break where the text allows it (after a space or a hyphen, between two
        // ideographs), never inside a piece between two such places unless it alone is too wide.
        QString line;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, para);
        qsizetype from = 0;
        for (qsizetype to = breaks.toNextBoundary(); to > 0; from = to, to = breaks.toNextBoundary()) {
            const QString piece = para.mid(from, to - from);
            if (line.isEmpty() && piece.trimmed().isEmpty()) continue;    // spaces leading a line
            if (fits(trimmedEnd(line + piece))) {
                line += piece;
            } else {
                if (!line.isEmpty()) out << trimmedEnd(line);
                const QString word = trimmedEnd(piece);
                line = fits(word) ? piece : breakPiece(word) + piece.mid(word.size());
            }
            if (breaks.boundaryReasons() & QTextBoundaryFinder::MandatoryBreak && to < para.size()) {
                out << trimmedEnd(line);
                line.clear();
            }
        }
        out << trimmedEnd(line);
    }
    return out;
}

int TReportLayout::fieldIndex(const void *key, TReportPipeline *pipe, const QString &field)
{
    auto it = m_fieldIdx.find(key);
    if (it != m_fieldIdx.end()) return it->second;
    const int idx = pipe ? pipe->FieldIndex(field) : -1;
    m_fieldIdx.emplace(key, idx);
    return idx;
}

QString TReportLayout::fieldText(const TRTextElement *e, TReportPipeline *pipe, const QString &field)
{
    if (!pipe || pipe->Eof()) return {};
    // A field the pipeline does not have prints empty.
    const int idx = fieldIndex(e, pipe, field);
    if (idx < 0 || pipe->IsNull(idx)) return {};
    if (!e->DisplayFormat().isEmpty()) {
        const QVariant v = pipe->Value(idx);
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) return DisplayFormat::FormatFloat(e->DisplayFormat(), d);
    }
    return pipe->DisplayText(idx);
}

QString TReportLayout::breakKey(TReportPipeline *pipe, const TReportGroup *g)
{
    const int idx = fieldIndex(g, pipe, g->BreakField());
    if (idx < 0)
        throw Exception(QStringLiteral("Field '%1' not found").arg(g->BreakField()));
    return pipe->IsNull(idx) ? QStringLiteral("\x01null") : pipe->DisplayText(idx);
}

namespace {
// A text that spells a number ("2,18", "101", "-3.370,5%"): a handler's figure is a figure too.
bool isFigure(const QString &text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit()) digit = true;
        else if (c != u'.' && c != u',' && c != u'-' && c != u'+' && c != u'%') return false;
    }
    return digit;
}
}

void TReportLayout::emitText(TPreparedBand &p, const TRTextElement *e, const QString &text, double top,
                             double boxHeight, bool figure)
{
    if (!e->Transparent()) {
        TDrawItem bg;
        bg.kind = TDrawItem::Rect;
        bg.x = float(originX() + e->Left());
        bg.y = float(top);
        bg.w = float(e->Width());
        bg.h = float(boxHeight);
        bg.fill = e->BackColor().rgba();
        p.items.push_back(bg);
    }
    if (text.isEmpty()) return;
    p.items.push_back(textItem(e, top, boxHeight));
    p.items.back().text = text;
    if (!p.items.back().autoSize) p.fits.push_back({p.items.size() - 1, e, figure || isFigure(text), true});
}

void TReportLayout::fitNumber(TPreparedBand &p, const TRTextElement *e)
{
    const TDrawItem &it = p.items.back();
    if (it.autoSize) return;
    // Figures are formatted when drawn; one is formatted here only when it may not fit.
    FitsBelow &f = m_fitsBelow[e];
    if (f.font != it.font || f.format != it.format || f.width != it.w) {
        f = FitsBelow{it.font, it.format, it.w, 0};
        const QString &format = m_doc->m_formats.at(size_t(it.format));
        const auto width = [&](const QString &t) { return textWidth(it.font, t); };
        for (int digits = 1; digits <= 18; ++digits) {
            if (DisplayFormat::WidthBound(format, digits, width) > it.w + kFitSlack) break;
            f.below = std::pow(10.0, digits) - 1;
        }
    }
    p.fits.push_back({p.items.size() - 1, e, true, std::fabs(it.number) >= f.below});
}

namespace {
// Whether two boxes share some height: texts and rules beside each other on one printed line.
bool sideBySide(double top1, double height1, double top2, double height2)
{
    return top1 < top2 + height2 - kEps && top2 < top1 + height1 - kEps;
}

// A box as wide as its text, on the side away from the text's alignment.
void widenTo(TDrawItem &it, double width)
{
    if (width <= it.w) return;
    const double grow = width - it.w;
    if (it.align == quint8(TRAlignment::Right)) it.x -= float(grow);
    else if (it.align == quint8(TRAlignment::Center)) it.x -= float(grow / 2);
    it.w = float(width);
}
}

QString TReportLayout::narrowFamily(const QString &family)
{
    auto hit = m_narrow.constFind(family);
    if (hit != m_narrow.constEnd()) return *hit;
    // The narrow face is a family of its own ("Liberation Sans Narrow", "DejaVu Sans
    // Condensed"), as the font database lists them.
    const QString installed = TReportDocument::FontFamily(family);
    const QStringList families = QFontDatabase::families();
    QString narrow;
    for (const char *suffix : {" Narrow", " Condensed"}) {
        const QString name = installed + QLatin1String(suffix);
        if (families.contains(name, Qt::CaseInsensitive)) {
            narrow = name;
            break;
        }
    }
    m_narrow.insert(family, narrow);
    return narrow;
}

int TReportLayout::sizedFont(const TRFont &design, const QString &family, double size)
{
    TRFont f = design;
    f.family = family;
    f.size = size;
    return fontIndex(f);
}

double TReportLayout::sizeThatFits(const TRFont &design, const QString &family, const QString &text, double width,
                                   double floorPt)
{
    // Widths scale with the face (unhinted, unkerned): start at the size that just fits, then
    // step down where rounding says otherwise. Never larger than designed, never below the floor.
    const double w = textWidth(sizedFont(design, family, design.size), text);
    if (w <= width + kFitSlack) return design.size;
    double size = std::max(floorPt, std::floor(design.size * width / w / kFitStep) * kFitStep);
    while (size > floorPt && textWidth(sizedFont(design, family, size), text) > width + kFitSlack)
        size = std::max(floorPt, size - kFitStep);
    return size;
}

void TReportLayout::setFont(TDrawItem &it, int font)
{
    // On the same baseline as the texts beside it.
    it.y += float(m_doc->m_fonts[size_t(it.font)].ascent - m_doc->m_fonts[size_t(font)].ascent);
    it.font = quint16(font);
}

void TReportLayout::fitBand(TPreparedBand &p)
{
    if (std::none_of(p.fits.begin(), p.fits.end(), [](const TPreparedBand::Fit &f) { return f.mayOverflow; })) return;
    std::vector<QString> texts(p.fits.size());
    std::vector<bool> over(p.fits.size(), false);
    std::vector<TRFont> design(p.fits.size());
    bool any = false;
    for (size_t i = 0; i < p.fits.size(); ++i) {
        if (!p.fits[i].mayOverflow) continue;
        const TDrawItem &it = p.items[p.fits[i].item];
        texts[i] = m_doc->ItemText(it);
        over[i] = textWidth(it.font, texts[i]) > it.w + kFitSlack;
        any = any || over[i];
    }
    if (!any) return;
    for (size_t i = 0; i < p.fits.size(); ++i) design[i] = m_doc->m_fonts[size_t(p.items[p.fits[i].item].font)].spec;

    // Figures side by side make one printed line; each line takes the largest size at which
    // all its figures fit, in the regular face down to kNarrowBelow, then in the narrow face.
    std::vector<bool> done(p.fits.size(), false);
    for (size_t i = 0; i < p.fits.size(); ++i) {
        if (done[i] || !p.fits[i].figure) continue;
        std::vector<size_t> line{i};
        const TDrawItem &first = p.items[p.fits[i].item];
        for (size_t k = i + 1; k < p.fits.size(); ++k) {
            const TDrawItem &other = p.items[p.fits[k].item];
            if (!done[k] && p.fits[k].figure && sideBySide(first.y, first.h, other.y, other.h)) line.push_back(k);
        }
        for (size_t k : line) done[k] = true;
        // The face each figure of the line is set in: its own, or its family's narrow one.
        auto faceOf = [&](size_t k, bool narrow) {
            const QString n = narrow ? narrowFamily(design[k].family) : QString();
            return n.isEmpty() ? design[k].family : n;
        };
        auto lineSize = [&](bool narrow) {
            double size = 1e9;
            for (size_t k : line) {
                if (!over[k]) continue;
                const double floorPt = std::min(kFitFloorPt, design[k].size);
                size = std::min(size, sizeThatFits(design[k], faceOf(k, narrow), texts[k], p.items[p.fits[k].item].w,
                                                   floorPt));
            }
            return size;
        };
        double size = lineSize(false);
        const bool narrow = size < kNarrowBelow && !narrowFamily(design[i].family).isEmpty();
        if (narrow) size = lineSize(true);
        for (size_t k : line) {
            if (design[k].size <= size && !narrow) continue;
            TDrawItem &it = p.items[p.fits[k].item];
            setFont(it, sizedFont(design[k], faceOf(k, narrow), std::min(design[k].size, size)));
        }
    }
    // Other texts fit alone, in their own face.
    for (size_t i = 0; i < p.fits.size(); ++i) {
        if (p.fits[i].figure || !over[i]) continue;
        TDrawItem &it = p.items[p.fits[i].item];
        const double floorPt = std::min(kFitFloorPt, design[i].size);
        setFont(it, sizedFont(design[i], design[i].family, sizeThatFits(design[i], design[i].family, texts[i], it.w, floorPt)));
    }
    // Past the floor: the free space beside the box, and no more.
    for (size_t i = 0; i < p.fits.size(); ++i) {
        if (!over[i]) continue;
        TDrawItem &it = p.items[p.fits[i].item];
        const double w = textWidth(it.font, texts[i]);
        if (w > it.w + kFitSlack) {
            widenIntoFreeSpace(p, p.fits[i], texts[i], std::min(kFitFloorPt, design[i].size));
        } else {
            // Inside what a device lets run past a box: the box takes it, so none clips.
            widenTo(it, w);
        }
    }
}

void TReportLayout::widenIntoFreeSpace(TPreparedBand &p, const TPreparedBand::Fit &fit, const QString &text,
                                       double floorPt)
{
    TDrawItem &it = p.items[fit.item];
    const double boxLeft = it.x, boxRight = it.x + it.w;
    // What may not be drawn over: the rules and the other texts beside the box, and the
    // page's margins.
    double leftLimit = m_left;
    double rightLimit = m_pageSize.width() - m_main.PageSetup().MarginRight();
    auto obstacle = [&](double from, double to) {
        if (to <= boxLeft + kEps) leftLimit = std::max(leftLimit, to + kFitGap);
        else if (from >= boxRight - kEps) rightLimit = std::min(rightLimit, from - kFitGap);
        else if ((from + to) / 2 < (boxLeft + boxRight) / 2) leftLimit = std::max(leftLimit, to + kFitGap);
        else rightLimit = std::min(rightLimit, from - kFitGap);
    };
    for (size_t k = 0; k < p.items.size(); ++k) {
        const TDrawItem &o = p.items[k];
        if (k == fit.item) continue;
        if (o.kind == TDrawItem::Line && o.w == 0) {
            if (sideBySide(it.y, it.h, std::min(o.y, o.y + o.h), std::fabs(o.h))) obstacle(o.x, o.x);
        } else if (o.kind == TDrawItem::Rect && o.pen > 0) {
            if (sideBySide(it.y, it.h, o.y, o.h)) {
                obstacle(o.x, o.x);
                obstacle(o.x + o.w, o.x + o.w);
            }
        } else if (o.kind == TDrawItem::Text && sideBySide(it.y, it.h, o.y, o.h)) {
            const QString other = m_doc->ItemText(o);
            if (other.isEmpty()) continue;
            const double x = m_doc->ItemTextX(o, other);
            obstacle(x, x + textWidth(o.font, other));
        }
    }
    // The designed box is the design's own, whatever lies in it.
    leftLimit = std::min(leftLimit, boxLeft);
    rightLimit = std::max(rightLimit, boxRight);
    const auto align = TRAlignment(it.align);
    const double centre = (boxLeft + boxRight) / 2;
    const double room = align == TRAlignment::Right  ? boxRight - leftLimit
                        : align == TRAlignment::Left ? rightLimit - boxLeft
                                                     : 2 * std::min(centre - leftLimit, rightLimit - centre);
    double w = textWidth(it.font, text);
    const bool shrinks = w > room + kFitSlack;
    if (shrinks) {
        // No free space left: smaller still, whatever the floor, rather than over a neighbour.
        const TRFont face = m_doc->m_fonts[size_t(it.font)].spec;
        setFont(it, sizedFont(face, face.family, sizeThatFits(face, face.family, text, room, kFitStep)));
        w = textWidth(it.font, text);
    }
    widenTo(it, w);
    bool &logged = m_fitLogged[fit.element];
    if (logged) return;
    logged = true;
    const TRFont &now = m_doc->m_fonts[size_t(it.font)].spec;
    if (shrinks)
        qCWarning(lcReportFit).noquote() << QStringLiteral("\"%1\" (%2) não cabe no espaço livre ao lado: impresso em %3 pt, abaixo do mínimo de %4 pt")
                                              .arg(text, fit.element->Name())
                                              .arg(now.size)
                                              .arg(floorPt);
    else
        qCInfo(lcReportFit).noquote() << QStringLiteral("\"%1\" (%2) ocupa o espaço livre ao lado da sua caixa, em %3 pt")
                                           .arg(text, fit.element->Name())
                                           .arg(now.size);
}

void TReportLayout::fitText(TDrawItem &it, const QString &text)
{
    // Page numbers and dates, fitted alone once their text is known.
    if (it.autoSize || text.isEmpty()) return;
    if (textWidth(it.font, text) <= it.w + kFitSlack) return;
    const TRFont design = m_doc->m_fonts[size_t(it.font)].spec;
    setFont(it, sizedFont(design, design.family, sizeThatFits(design, design.family, text, it.w,
                                                              std::min(kFitFloorPt, design.size))));
    widenTo(it, textWidth(it.font, text));
}

qint16 TReportLayout::formatIndex(const TRTextElement *e)
{
    const void *key = &e->DisplayFormat();
    auto it = m_formatIdx.find(key);
    if (it != m_formatIdx.end() && m_doc->m_formats.at(it->second) == e->DisplayFormat()) return qint16(it->second);
    const int idx = m_doc->addFormat(e->DisplayFormat());
    m_formatIdx[key] = idx;
    return qint16(idx);
}

TDrawItem TReportLayout::textItem(const TRTextElement *e, double top, double boxHeight)
{
    const int font = fontIndex(e->Font());
    TDrawItem it;
    it.kind = TDrawItem::Text;
    it.font = quint16(font);
    it.color = e->Font().color.rgba();
    it.align = quint8(e->Alignment());
    it.autoSize = e->AutoSize();
    it.x = float(originX() + e->Left());
    it.y = float(top);
    it.w = float(e->Width());
    it.h = float(boxHeight > 0 ? boxHeight : m_doc->m_fonts[size_t(font)].lineSpacing);
    return it;
}

