// The layout's texts: measuring, word wrap, fitting figures to their boxes, field values.
#include "DisplayFormat.h"
#include "LayoutEngine.h"

#include "platform/core/Exceptions.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

using namespace ReportLayout;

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
    auto fits = [&](const QString &word, qsizetype from, qsizetype n) {
        return textWidth(font, word.mid(from, n)) <= limit;
    };
    // A cut at `p` would split one character: a surrogate pair, a letter and its marks, a
    // joined sequence.
    auto inside = [](const QString &word, qsizetype p) {
        const QChar c = word.at(p), before = word.at(p - 1);
        if (c.isLowSurrogate() && before.isHighSurrogate()) return true;
        if (c.unicode() == 0x200d || before.unicode() == 0x200d) return true;
        const char32_t code = c.isHighSurrogate() && p + 1 < word.size() && word.at(p + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(c, word.at(p + 1))
            : c.unicode();
        const QChar::Category kind = QChar::category(code);
        return kind == QChar::Mark_NonSpacing || kind == QChar::Mark_SpacingCombining || kind == QChar::Mark_Enclosing;
    };
    // A word wider than the box is broken where it reaches the edge: each piece the longest
    // run of whole characters that fits, one at least. The fit is found by doubling, then
    // halving, so a piece costs its own length times its logarithm, whatever the word's length.
    // Returns the last piece, which fits.
    auto breakWord = [&](const QString &word) {
        qsizetype at = 0;
        for (;;) {
            const qsizetype rest = word.size() - at;
            qsizetype fit = 0, over = 1;
            while (fits(word, at, over)) {
                if (over == rest) return word.mid(at);
                fit = over;
                over = std::min(over * 2, rest);
            }
            while (over - fit > 1) {
                const qsizetype half = fit + (over - fit) / 2;
                (fits(word, at, half) ? fit : over) = half;
            }
            // Back to the start of a split character, or past its end when it is the first
            // and alone wider than the box.
            qsizetype cut = at + std::max<qsizetype>(fit, 1);
            while (cut > at && cut < word.size() && inside(word, cut)) --cut;
            if (cut == at)
                for (cut = at + 1; cut < word.size() && inside(word, cut);) ++cut;
            if (cut >= word.size()) return word.mid(at);
            out << word.mid(at, cut - at);
            at = cut;
        }
    };
    for (const QString &para : t.split(QLatin1Char('\n'))) {
        if (para.trimmed().isEmpty()) {
            out << QString();
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (textWidth(font, candidate) <= limit) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) out << line;
            line = textWidth(font, word) <= limit ? word : breakWord(word);
        }
        out << line;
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

void TReportLayout::emitText(TPreparedBand &p, const TRTextElement *e, const QString &text, double top, double boxHeight)
{
    TDrawItem it;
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
    fitText(p.items.back(), text);
}

void TReportLayout::fitNumber(TDrawItem &it, const TRTextElement *e)
{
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
    if (std::fabs(it.number) < f.below) return;
    fitText(it, m_doc->ItemText(it));
}

void TReportLayout::fitText(TDrawItem &it, const QString &text)
{
    if (it.autoSize || text.isEmpty()) return;
    const double box = it.w;
    double w = textWidth(it.font, text);
    if (w <= box + kFitSlack) return;
    const TRFont design = m_doc->m_fonts[size_t(it.font)].spec;
    const double ascent = m_doc->m_fonts[size_t(it.font)].ascent;
    const double floorPt = design.size * kFitFloor;
    // Widths scale with the face (unhinted, unkerned): start at the size that just fits.
    double size = std::max(floorPt, std::floor(design.size * box / w / kFitStep) * kFitStep);
    for (;;) {
        TRFont f = design;
        f.size = size;
        it.font = quint16(fontIndex(f));
        w = textWidth(it.font, text);
        if (w <= box + kFitSlack || size <= floorPt) break;
        size = std::max(floorPt, size - kFitStep);
    }
    // On the same baseline as the figures beside it.
    it.y += float(ascent - m_doc->m_fonts[size_t(it.font)].ascent);
    if (w > box) {
        const double grow = w - box;
        if (it.align == quint8(TRAlignment::Right)) it.x -= float(grow);
        else if (it.align == quint8(TRAlignment::Center)) it.x -= float(grow / 2);
        it.w = float(w);
    }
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

