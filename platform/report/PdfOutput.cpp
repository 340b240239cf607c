#include "PdfOutput.h"

#include "PdfFont.h"
#include "ReportDocument.h"

#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QIODevice>
#include <QImage>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
constexpr double kPtPerMm = 72.0 / 25.4;
// A zero-width pen is the thinnest line the device draws: one dot at 600 dpi.
constexpr double kHairlinePt = 72.0 / 600;
// A dense page stream shrinks to a quarter at level 3; the higher levels save a tenth more
// for up to twice the time.
constexpr int kDeflateLevel = 3;
// Output is handed to the device in blocks of this size.
constexpr size_t kFlushBytes = 1 << 18;
// Glyph positions drift from the layout's advances by rounding; past this (points) the
// string gets a correction.
constexpr double kDriftPt = 0.01;

// A stream is deflated as runs, each ending on a byte boundary and not final, then an empty final
// block: the runs' deflated forms may come from earlier documents. Runs marked as repeated (a
// face's own tables, the same in every subset of it; a company's logo) are deflated once per
// process, within a budget of the memory they hold.
constexpr size_t kRepeatedBudget = 16 << 20;
constexpr size_t kRepeatedMin = 1024;   // shorter runs deflate about as fast as they are found

struct RepeatedRuns {
    std::mutex lock;
    std::unordered_map<std::string, std::string> deflated;   // by the run's bytes
    size_t bytes = 0;
};

RepeatedRuns &repeatedRuns()
{
    static RepeatedRuns runs;
    return runs;
}

void deflateRun(const char *data, size_t size, std::string &out)
{
    const QString failed = QStringLiteral("Erro ao gerar o PDF: falta memória para comprimir a página.");
    z_stream z{};
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw Exception(failed);
    struct End {
        z_stream &z;
        ~End() { deflateEnd(&z); }
    } end{z};
    // zlib counts in 32 bits: the input goes in slices, the output comes out in blocks.
    constexpr size_t kSlice = size_t(1) << 30;
    char block[1 << 16];
    size_t fed = 0;
    for (;;) {
        if (z.avail_in == 0 && fed < size) {
            const size_t n = std::min(size - fed, kSlice);
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + fed));
            z.avail_in = uInt(n);
            fed += n;
        }
        const bool last = fed == size;
        z.next_out = reinterpret_cast<Bytef *>(block);
        z.avail_out = uInt(sizeof block);
        if (deflate(&z, last ? Z_SYNC_FLUSH : Z_NO_FLUSH) == Z_STREAM_ERROR) throw Exception(failed);
        out.append(block, sizeof block - z.avail_out);
        if (last && z.avail_in == 0 && z.avail_out != 0) break;
    }
}

void deflateRepeatedRun(const char *data, size_t size, std::string &out)
{
    RepeatedRuns &runs = repeatedRuns();
    // Past a quarter of the budget a run would soon push out everything else: deflated as it comes.
    if (size > kRepeatedBudget / 4) return deflateRun(data, size, out);
    std::string key(data, size);
    {
        std::lock_guard<std::mutex> hold(runs.lock);
        if (const auto it = runs.deflated.find(key); it != runs.deflated.end()) {
            out += it->second;
            return;
        }
    }
    std::string deflated;
    deflateRun(data, size, deflated);
    out += deflated;
    const size_t held = key.size() + deflated.size();
    std::lock_guard<std::mutex> hold(runs.lock);
    if (runs.bytes + held > kRepeatedBudget) {
        runs.deflated.clear();
        runs.bytes = 0;
    }
    if (runs.deflated.emplace(std::move(key), std::move(deflated)).second) runs.bytes += held;
}

// Appends numbers as PDF wants them: no exponent, at most `decimals` places, no trailing zeros.
void appendNumber(std::string &out, double v, int decimals)
{
    static const long long scales[] = {1, 10, 100, 1000};
    const long long scale = scales[decimals];
    long long n = std::llround(v * double(scale));
    char buf[32];
    char *end = buf + sizeof buf;
    char *p = end;
    const bool negative = n < 0;
    if (negative) n = -n;
    long long frac = n % scale, whole = n / scale;
    if (frac) {
        int places = decimals;
        while (frac % 10 == 0) {
            frac /= 10;
            --places;
        }
        for (int i = 0; i < places; ++i, frac /= 10) *--p = char('0' + frac % 10);
        *--p = '.';
    }
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative) *--p = '-';
    out.append(p, size_t(end - p));
}

void appendInt(std::string &out, long long v) { appendNumber(out, double(v), 0); }

void appendColor(std::string &out, QRgb c, const char *op)
{
    appendNumber(out, qRed(c) / 255.0, 3);
    out += ' ';
    appendNumber(out, qGreen(c) / 255.0, 3);
    out += ' ';
    appendNumber(out, qBlue(c) / 255.0, 3);
    out += ' ';
    out += op;
    out += '\n';
}

// A text string (the document's information, the outline's titles): ASCII as is, the rest as
// UTF-16 with a byte-order mark, so that every reader shows the name as written.
std::string textString(const QString &s)
{
    bool ascii = true;
    for (QChar c : s) ascii = ascii && c.unicode() >= 32 && c.unicode() < 127;
    std::string out;
    if (ascii) {
        out += '(';
        for (QChar c : s) {
            if (c == u'(' || c == u')' || c == u'\\') out += '\\';
            out += char(c.unicode());
        }
        out += ')';
        return out;
    }
    static const char digits[] = "0123456789ABCDEF";
    out += "<FEFF";
    for (QChar c : s)
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c.unicode() >> shift) & 0xf];
    out += '>';
    return out;
}
}

// Writes the document object by object; everything a page refers to (fonts, pictures,
// transparency) sits in one resource dictionary that the pages inherit, written at the end.
class TPdfWriterState {
public:
    TPdfWriterState(const TReportDocument &doc, QIODevice &out) : m_doc(doc), m_out(out)
    {
        // A document that never got a page size is written on A4.
        const QSizeF mm = doc.PageSize().isEmpty() ? QSizeF(210, 297) : doc.PageSize();
        m_pageWidth = mm.width() * kPtPerMm;
        m_pageHeight = mm.height() * kPtPerMm;
    }

    void Write(const TPdfInfo &info);

private:
    enum : int { kCatalog = 1, kPages, kInfo, kResources, kFirstFree };
    struct GState {
        QRgb fill = 0xff000000, stroke = 0xff000000;
        double lineWidth = 1;
        int alpha = 255;
        int font = -1;
        double fontSize = 0;
    };
    // A font file at one size: the layout rounds advances per size, and the PDF's widths are
    // the layout's, so that each run is one plain string.
    struct Font {
        int file = 0;
        double size = 0;
        std::vector<double> widths;     // by glyph, thousandths of the em (negative: unused)
        double underlinePos = 0, underlineWidth = 0;    // pt
    };

    // Objects and output.
    int newObject() { return int(m_offsets.size()); }
    int beginObject(int number = 0);
    void endObject() { m_buf += "endobj\n"; }
    void stream(const std::string &data, const std::string &extra = {});
    // `runs`: where the data's runs begin, each up to the next, and whether it is written again
    // and again; none: one run, written once.
    void stream(const char *data, size_t size, const std::string &extra, const std::vector<std::pair<size_t, bool>> &runs = {});
    void flush(bool all);

    // Pages.
    void page(const std::vector<TDrawItem> &items);
    void text(const TDrawItem &it, std::vector<std::array<double, 4>> &underlines);
    // A rectangle (pt, from its lower-left corner) and what to do with it: fill, stroke, clip.
    void rect(double x, double y, double w, double h, const char *op);
    void itemBox(const TDrawItem &it, const char *op)
    {
        rect(X(it.x), Y(it.y + it.h), it.w * kPtPerMm, it.h * kPtPerMm, op);
    }
    void setFill(QRgb c);
    void setStroke(QRgb c);
    void setAlpha(int a);
    void selectFont(int f, double size);
    int font(int docFont);
    int fontFile(const QRawFont &face, const QString &family);
    int sizedFont(int file, double size);
    struct Fallback {
        int font = -1;      // index in m_fonts; -1: no face has the character
        quint16 glyph = 0;
    };
    Fallback fallback(int docFont, char32_t codePoint);
    int image(int docImage);
    double X(double mm) const { return mm * kPtPerMm; }
    double Y(double mm) const { return m_pageHeight - mm * kPtPerMm; }

    void writeResources();
    // The outline's objects; returns the outline dictionary's number (0: no outline).
    int writeOutline(int firstPage, int lastPage);

    const TReportDocument &m_doc;
    QIODevice &m_out;
    double m_pageWidth = 0, m_pageHeight = 0;
    std::string m_buf;                  // output not yet handed to the device
    qint64 m_written = 0;               // bytes handed to the device
    std::vector<qint64> m_offsets{-1, -1, -1, -1, -1};  // by object number; 0 is the free head
    std::vector<int> m_pageObjects;

    std::string m_content;              // the page being drawn
    std::string m_deflated;
    GState m_gs, m_saved;
    bool m_inText = false;
    bool m_openType = false;            // a font went in whole, as OpenType
    double m_lineX = 0, m_lineY = 0;    // text line origin inside BT (pt)

    std::vector<int> m_docFontToPdf;    // document font -> index in m_fonts
    std::vector<Font> m_fonts;
    std::map<std::pair<int, double>, int> m_fontBySize;
    std::vector<std::unique_ptr<TPdfFont>> m_files;
    std::map<QString, int> m_fileByFace;
    std::vector<int> m_docImageToPdf;   // document picture -> object number
    std::map<int, int> m_imageObjects;  // object number -> resource index
    std::map<int, int> m_alphas;        // alpha -> used
    std::map<std::pair<int, char32_t>, Fallback> m_fallbacks;   // by document font and character
    QString m_text;
    struct Glyph {
        quint16 id;
        double advance;     // the layout's (pt); negative: the font's own
        int font;           // index in m_fonts
        char32_t missing;   // a character no face has, shown as the missing-glyph box
    };
    std::vector<Glyph> m_glyphs;
};

int TPdfWriterState::beginObject(int number)
{
    if (number == 0) {
        number = int(m_offsets.size());
        m_offsets.push_back(-1);
    }
    m_offsets[size_t(number)] = m_written + qint64(m_buf.size());
    appendInt(m_buf, number);
    m_buf += " 0 obj\n";
    return number;
}

void TPdfWriterState::stream(const std::string &data, const std::string &extra)
{
    stream(data.data(), data.size(), extra);
}

void TPdfWriterState::stream(const char *data, size_t size, const std::string &extra,
                             const std::vector<std::pair<size_t, bool>> &runs)
{
    m_deflated.assign("\x78\x5e", 2);    // deflate, 32 KB window, fast level
    for (size_t i = 0, at = 0; at < size; ++i) {
        const bool repeated = i < runs.size() && runs[i].second;
        const size_t end = i + 1 < runs.size() ? std::min(size, std::max(at, runs[i + 1].first)) : size;
        if (repeated && end - at >= kRepeatedMin) deflateRepeatedRun(data + at, end - at, m_deflated);
        else deflateRun(data + at, end - at, m_deflated);
        at = end;
    }
    m_deflated.append("\x03\x00", 2);    // an empty final block
    const uLong sum = adler32_z(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data), size);
    for (int shift : {24, 16, 8, 0}) m_deflated += char((sum >> shift) & 0xff);
    const size_t length = m_deflated.size();
    m_buf += "<< /Length ";
    appendInt(m_buf, qint64(length));
    m_buf += " /Filter /FlateDecode";
    m_buf += extra;
    m_buf += " >>\nstream\n";
    m_buf.append(m_deflated.data(), length);
    m_buf += "\nendstream\n";
    endObject();
    flush(false);
}

void TPdfWriterState::flush(bool all)
{
    if (m_buf.empty() || (!all && m_buf.size() < kFlushBytes)) return;
    if (m_out.write(m_buf.data(), qint64(m_buf.size())) != qint64(m_buf.size()))
        throw Exception(QStringLiteral("Erro ao gravar o PDF: %1").arg(m_out.errorString()));
    m_written += qint64(m_buf.size());
    m_buf.clear();
}

void TPdfWriterState::setFill(QRgb c)
{
    setAlpha(qAlpha(c));
    if ((m_gs.fill & 0xffffff) == (c & 0xffffff)) return;
    m_gs.fill = c;
    appendColor(m_content, c, "rg");
}

void TPdfWriterState::setStroke(QRgb c)
{
    setAlpha(qAlpha(c));
    if ((m_gs.stroke & 0xffffff) == (c & 0xffffff)) return;
    m_gs.stroke = c;
    appendColor(m_content, c, "RG");
}

void TPdfWriterState::setAlpha(int a)
{
    if (a == m_gs.alpha) return;
    m_gs.alpha = a;
    m_alphas[a] = 1;
    m_content += "/A";
    appendInt(m_content, a);
    m_content += " gs\n";
}

void TPdfWriterState::rect(double x, double y, double w, double h, const char *op)
{
    for (double v : {x, y, w, h}) {
        appendNumber(m_content, v, 2);
        m_content += ' ';
    }
    m_content += "re ";
    m_content += op;
    m_content += '\n';
}

void TPdfWriterState::selectFont(int f, double size)
{
    if (m_gs.font == f && m_gs.fontSize == size) return;
    m_gs.font = f;
    m_gs.fontSize = size;
    m_content += "/F";
    appendInt(m_content, f);
    m_content += ' ';
    appendNumber(m_content, size, 3);
    m_content += " Tf\n";
}

int TPdfWriterState::font(int docFont)
{
    if (size_t(docFont) < m_docFontToPdf.size() && m_docFontToPdf[size_t(docFont)] >= 0)
        return m_docFontToPdf[size_t(docFont)];
    if (m_docFontToPdf.size() <= size_t(docFont)) m_docFontToPdf.resize(size_t(docFont) + 1, -1);
    const TReportDocument::FontEntry &fe = m_doc.m_fonts.at(size_t(docFont));
    // The font file Qt draws the screen with, so the same outlines and widths.
    const QRawFont screen = QRawFont::fromFont(fe.font);
    if (!screen.isValid())
        throw Exception(QStringLiteral("A fonte \"%1\" não pôde ser usada no PDF.").arg(fe.spec.family));
    const int f = sizedFont(fontFile(screen, fe.spec.family), fe.spec.size);
    m_docFontToPdf[size_t(docFont)] = f;
    return f;
}

int TPdfWriterState::fontFile(const QRawFont &face, const QString &family)
{
    const QString key = face.familyName() + QChar(0x1f) + face.styleName() + QChar(0x1f)
        + QString::number(int(face.weight())) + QChar(0x1f) + QString::number(int(face.style()));
    auto hit = m_fileByFace.find(key);
    if (hit != m_fileByFace.end()) return hit->second;
    m_files.push_back(std::make_unique<TPdfFont>(TPdfFont::WithTables(face, family), family));
    m_fileByFace.emplace(key, int(m_files.size() - 1));
    return int(m_files.size() - 1);
}

int TPdfWriterState::sizedFont(int file, double size)
{
    const auto key = std::make_pair(file, size);
    auto sized = m_fontBySize.find(key);
    if (sized == m_fontBySize.end()) {
        Font f;
        f.file = file;
        f.size = size;
        f.widths.assign(m_files[size_t(file)]->GlyphCount(), -1.0);
        sized = m_fontBySize.emplace(key, int(m_fonts.size())).first;
        m_fonts.push_back(std::move(f));
    }
    return sized->second;
}

TPdfWriterState::Fallback TPdfWriterState::fallback(int docFont, char32_t codePoint)
{
    const auto key = std::make_pair(docFont, codePoint);
    auto hit = m_fallbacks.find(key);
    if (hit != m_fallbacks.end()) return hit->second;
    // The face the screen draws the character with: Qt lays it out in the item's font and
    // picks it from that font's fallback families.
    const TReportDocument::FontEntry &fe = m_doc.m_fonts.at(size_t(docFont));
    QTextLayout layout(QString::fromUcs4(&codePoint, 1), fe.font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    Fallback found;
    const QRawFont face = runs.isEmpty() ? QRawFont() : runs.first().rawFont();
    if (face.isValid() && face.supportsCharacter(codePoint)) {
        try {
            const int file = fontFile(face, face.familyName());
            const quint16 glyph = m_files[size_t(file)]->Glyph(codePoint);
            if (glyph) found = {sizedFont(file, fe.spec.size), glyph};
        } catch (const Exception &) {
            // A face that cannot be embedded leaves the character to the missing-glyph box, as
            // before; the rest of the document is still written.
        }
    }
    m_fallbacks.emplace(key, found);
    return found;
}

void TPdfWriterState::text(const TDrawItem &it, std::vector<std::array<double, 4>> &underlines)
{
    m_text = m_doc.ItemText(it);
    if (m_text.isEmpty() || qAlpha(it.color) == 0) return;
    const TReportDocument::FontEntry &fe = m_doc.m_fonts.at(it.font);
    const int f = font(it.font);
    // Held by pointer: looking up a fallback face may add to the fonts.
    TPdfFont &pdf = *m_files[size_t(m_fonts[size_t(f)].file)];
    // Measuring first also fills the font's per-character advances used below.
    const double w = m_doc.TextWidth(it.font, m_text);
    const double x = X(m_doc.ItemTextX(it, m_text));
    const double baseline = Y(it.y + fe.ascent);
    const double size = fe.spec.size;

    m_glyphs.clear();
    const qsizetype n = m_text.size();
    const QChar *chars = m_text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = chars[i].unicode();
        if (chars[i].isHighSurrogate() && i + 1 < n && chars[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            ++i;
        }
        const bool measured = cp < fe.advances.size() && fe.advances[cp] >= 0;
        Glyph g{pdf.Glyph(cp), measured ? fe.advances[cp] * kPtPerMm : -1.0, f, 0};
        // A character the face lacks is shown in the face the screen falls back to, so it
        // prints and copies as the character rather than an empty box.
        if (g.id == 0 && cp >= 0x20) {
            const Fallback other = fallback(it.font, cp);
            if (other.font >= 0) {
                g.id = other.glyph;
                g.font = other.font;
            } else {
                g.missing = cp;
            }
        }
        m_glyphs.push_back(g);
    }

    const bool clip = !it.autoSize && w > it.w + 0.05;
    if (clip) {
        if (m_inText) m_content += "ET\n";
        m_inText = false;
        m_saved = m_gs;
        m_content += "q ";
        itemBox(it, "W n");
    }
    if (!m_inText) {
        m_content += "BT\n";
        m_inText = true;
        m_lineX = m_lineY = 0;
    }
    setFill(it.color);
    selectFont(m_glyphs.front().font, size);
    appendNumber(m_content, x - m_lineX, 2);
    m_content += ' ';
    appendNumber(m_content, baseline - m_lineY, 2);
    m_content += " Td";
    m_lineX = x;
    m_lineY = baseline;

    // One string for each face in the run, mostly one. A glyph's width is the layout's advance
    // for it; should one glyph stand for characters of different advances, a correction
    // between glyphs keeps each one where the screen has it.
    double layoutPen = 0, pdfPen = 0;
    for (size_t from = 0, to = 0; from < m_glyphs.size(); from = to) {
        const int runFont = m_glyphs[from].font;
        // A missing character goes alone, so that its box copies as the character itself.
        const char32_t missing = m_glyphs[from].missing;
        for (to = from + 1; !missing && to < m_glyphs.size() && m_glyphs[to].font == runFont && !m_glyphs[to].missing;)
            ++to;
        if (from > 0) {
            m_content += '\n';
            selectFont(runFont, size);
        }
        Font &face = m_fonts[size_t(runFont)];
        const TPdfFont &file = *m_files[size_t(face.file)];
        if (missing) {
            m_content += " /Span <</ActualText <FEFF";
            const QString units = QString::fromUcs4(&missing, 1);
            for (const QChar u : units) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "%04X", unsigned(u.unicode()));
                m_content += hex;
            }
            m_content += ">>> BDC";
        }
        const size_t start = m_content.size();
        m_content += " [(";
        bool corrected = false;
        for (size_t i = from; i < to; ++i) {
            const quint16 g = m_glyphs[i].id;
            const double advance = m_glyphs[i].advance;
            const double drift = layoutPen - pdfPen;
            if (std::abs(drift) > kDriftPt) {
                m_content += ')';
                appendNumber(m_content, -drift * 1000 / size, 1);
                m_content += '(';
                pdfPen = layoutPen;
                corrected = true;
            }
            for (const char b : {char(g >> 8), char(g & 0xff)}) {
                if (b == '(' || b == ')' || b == '\\') m_content += '\\';
                if (b == '\r') m_content += "\\r";
                else if (b == '\n') m_content += "\\n";
                else m_content += b;
            }
            double &width = face.widths[g];
            if (width < 0) width = advance >= 0 ? std::round(advance * 1e6 / size) / 1000 : file.Width(g);
            const double own = width * size / 1000;
            pdfPen += own;
            layoutPen += advance >= 0 ? advance : own;
        }
        if (corrected) {
            m_content += ")] TJ";
        } else {
            // No correction: a plain show, without the array.
            m_content.erase(start + 1, 1);
            m_content += ") Tj";
        }
        if (missing) m_content += " EMC";
    }
    m_content += '\n';

    if (fe.spec.underline) {
        Font &uf = m_fonts[size_t(f)];
        if (uf.underlineWidth <= 0) {
            QImage ref(1, 1, QImage::Format_RGB32);
            ref.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
            ref.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
            const QFontMetricsF fm(fe.font, &ref);
            uf.underlinePos = fm.underlinePos() * 72 / 1200;
            uf.underlineWidth = std::max(fm.lineWidth() * 72 / 1200, 1e-3);
        }
        const double lw = uf.underlineWidth;
        underlines.push_back({x, baseline - uf.underlinePos - lw / 2, w * kPtPerMm, lw});
    }
    if (clip) {
        m_content += "ET\nQ\n";
        m_inText = false;
        m_gs = m_saved;
        if (fe.spec.underline) {
            // Drawn at once, inside the same clip as its text.
            const auto u = underlines.back();
            underlines.pop_back();
            m_content += "q ";
            itemBox(it, "W n");
            setFill(it.color);
            rect(u[0], u[1], u[2], u[3], "f");
            m_content += "Q\n";
            m_gs = m_saved;
        }
    }
}

int TPdfWriterState::image(int docImage)
{
    if (m_docImageToPdf.size() < m_doc.m_images.size()) m_docImageToPdf.resize(m_doc.m_images.size(), 0);
    int &object = m_docImageToPdf[size_t(docImage)];
    if (object) return object;
    // Each picture once, however many pages show it.
    const QImage &src = m_doc.m_images[size_t(docImage)];
    const QImage rgb = src.convertToFormat(QImage::Format_RGB888);
    std::string pixels;
    pixels.reserve(size_t(rgb.width()) * size_t(rgb.height()) * 3);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
    std::string extra;
    if (src.hasAlphaChannel()) {
        const QImage alpha = src.convertToFormat(QImage::Format_Alpha8);
        std::string mask;
        mask.reserve(size_t(alpha.width()) * size_t(alpha.height()));
        for (int y = 0; y < alpha.height(); ++y)
            mask.append(reinterpret_cast<const char *>(alpha.constScanLine(y)), size_t(alpha.width()));
        const int maskObject = beginObject();
        std::string dict = " /Type /XObject /Subtype /Image /Width ";
        appendInt(dict, alpha.width());
        dict += " /Height ";
        appendInt(dict, alpha.height());
        dict += " /ColorSpace /DeviceGray /BitsPerComponent 8";
        stream(mask.data(), mask.size(), dict, {{0, true}});
        extra = " /SMask ";
        appendInt(extra, maskObject);
        extra += " 0 R";
    }
    object = beginObject();
    std::string dict = " /Type /XObject /Subtype /Image /Width ";
    appendInt(dict, rgb.width());
    dict += " /Height ";
    appendInt(dict, rgb.height());
    dict += " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    stream(pixels.data(), pixels.size(), dict + extra, {{0, true}});
    m_imageObjects.emplace(object, int(m_imageObjects.size()));
    return object;
}

void TPdfWriterState::page(const std::vector<TDrawItem> &items)
{
    m_content.clear();
    m_gs = GState();
    m_inText = false;
    // Rules, boxes and pictures first, then the text over them in one text object: the
    // layout never covers text, and the page stream stays short.
    for (const TDrawItem &it : items) {
        switch (it.kind) {
        case TDrawItem::Text:
            break;
        case TDrawItem::Line: {
            if (qAlpha(it.color) == 0) break;
            const double pw = it.pen > 0 ? it.pen : kHairlinePt;
            if (it.w == 0 || it.h == 0) {
                // A straight rule with flat ends is a filled rectangle: one operator.
                setFill(it.color);
                const double x0 = X(std::min(it.x, it.x + it.w)), x1 = X(std::max(it.x, it.x + it.w));
                const double y0 = Y(std::max(it.y, it.y + it.h)), y1 = Y(std::min(it.y, it.y + it.h));
                if (it.h == 0) rect(x0, y0 - pw / 2, x1 - x0, pw, "f");
                else rect(x0 - pw / 2, y0, pw, y1 - y0, "f");
            } else {
                setStroke(it.color);
                if (m_gs.lineWidth != pw) {
                    m_gs.lineWidth = pw;
                    appendNumber(m_content, pw, 3);
                    m_content += " w\n";
                }
                appendNumber(m_content, X(it.x), 2);
                m_content += ' ';
                appendNumber(m_content, Y(it.y), 2);
                m_content += " m ";
                appendNumber(m_content, X(it.x + it.w), 2);
                m_content += ' ';
                appendNumber(m_content, Y(it.y + it.h), 2);
                m_content += " l S\n";
            }
            break;
        }
        case TDrawItem::Rect:
            if (qAlpha(it.fill)) {
                setFill(it.fill);
                itemBox(it, "f");
            }
            if (it.pen > 0 && qAlpha(it.color)) {
                setStroke(it.color);
                if (m_gs.lineWidth != it.pen) {
                    m_gs.lineWidth = it.pen;
                    appendNumber(m_content, it.pen, 3);
                    m_content += " w\n";
                }
                itemBox(it, "S");
            }
            break;
        case TDrawItem::Image: {
            if (it.image < 0 || size_t(it.image) >= m_doc.m_images.size() || it.w <= 0 || it.h <= 0
                || m_doc.m_images[size_t(it.image)].isNull())
                break;
            const int object = image(it.image);
            setAlpha(255);
            m_content += "q ";
            appendNumber(m_content, it.w * kPtPerMm, 3);
            m_content += " 0 0 ";
            appendNumber(m_content, it.h * kPtPerMm, 3);
            m_content += ' ';
            appendNumber(m_content, X(it.x), 2);
            m_content += ' ';
            appendNumber(m_content, Y(it.y + it.h), 2);
            m_content += " cm /Im";
            appendInt(m_content, m_imageObjects.at(object));
            m_content += " Do Q\n";
            break;
        }
        }
    }
    std::vector<std::array<double, 4>> underlines;
    for (const TDrawItem &it : items)
        if (it.kind == TDrawItem::Text) text(it, underlines);
    if (m_inText) m_content += "ET\n";
    m_inText = false;
    for (const auto &u : underlines) rect(u[0], u[1], u[2], u[3], "f");

    const int content = beginObject();
    stream(m_content);
    const int pageObject = beginObject();
    m_buf += "<< /Type /Page /Parent 2 0 R /Contents ";
    appendInt(m_buf, content);
    m_buf += " 0 R >>\n";
    endObject();
    m_pageObjects.push_back(pageObject);
}

void TPdfWriterState::writeResources()
{
    std::string fonts, xobjects, states;
    for (size_t file = 0; file < m_files.size(); ++file) {
        // One program, descriptor and character map per font file; one font per size.
        const TPdfFont &f = *m_files[file];
        // TrueType outlines as a CIDFontType2 subset; PostScript ones whole, as OpenType.
        const bool whole = f.IsWhole();
        m_openType = m_openType || whole;
        std::vector<std::pair<size_t, QByteArray>> tables;
        const QByteArray program = f.Program(&tables);
        // After the directory, runs of the face's own tables, the same in every document that
        // embeds it, and a subset's outlines and their index, each the same in documents that
        // use the same glyphs.
        std::vector<std::pair<size_t, bool>> runs{{0, false}};
        bool ownRun = false;
        for (const auto &[start, tag] : tables) {
            const bool own = whole || (tag != "glyf" && tag != "loca");
            if (!own || !ownRun) runs.emplace_back(start, true);
            ownRun = own;
        }
        const std::string name = f.FontName().toStdString();
        const int fontFile = beginObject();
        std::string length1 = whole ? " /Subtype /OpenType" : " /Length1 ";
        if (!whole) appendInt(length1, program.size());
        stream(program.constData(), size_t(program.size()), length1, runs);
        const int descriptor = beginObject();
        m_buf += "<< /Type /FontDescriptor /FontName /" + name + ' ' + f.Descriptor().toStdString()
            + (whole ? " /FontFile3 " : " /FontFile2 ");
        appendInt(m_buf, fontFile);
        m_buf += " 0 R >>\n";
        endObject();
        const int toUnicode = beginObject();
        const QByteArray cmap = f.ToUnicode();
        stream(cmap.constData(), size_t(cmap.size()), {});
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            if (m_fonts[i].file != int(file)) continue;
            const int cid = beginObject();
            m_buf += std::string("<< /Type /Font /Subtype ") + (whole ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + name
                + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
            appendInt(m_buf, descriptor);
            m_buf += whole ? " 0 R" : " 0 R /CIDToGIDMap /Identity";
            m_buf += " /W " + TPdfFont::WidthsArray(m_fonts[i].widths).toStdString() + " >>\n";
            endObject();
            const int type0 = beginObject();
            m_buf += "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
            appendInt(m_buf, cid);
            m_buf += " 0 R] /ToUnicode ";
            appendInt(m_buf, toUnicode);
            m_buf += " 0 R >>\n";
            endObject();
            fonts += " /F";
            appendInt(fonts, qint64(i));
            fonts += ' ';
            appendInt(fonts, type0);
            fonts += " 0 R";
        }
    }
    for (const auto &[object, index] : m_imageObjects) {
        xobjects += " /Im";
        appendInt(xobjects, index);
        xobjects += ' ';
        appendInt(xobjects, object);
        xobjects += " 0 R";
    }
    for (const auto &entry : m_alphas) {
        states += " /A";
        appendInt(states, entry.first);
        states += " << /ca ";
        appendNumber(states, entry.first / 255.0, 3);
        states += " /CA ";
        appendNumber(states, entry.first / 255.0, 3);
        states += " >>";
    }
    beginObject(kResources);
    m_buf += "<< /Font <<" + fonts + " >> /XObject <<" + xobjects + " >> /ExtGState <<" + states + " >> >>\n";
    endObject();
}

int TPdfWriterState::writeOutline(int firstPage, int lastPage)
{
    // Every group start on a written page, nested by level: an entry's parent is the nearest
    // entry before it of a lower level.
    std::vector<const TGroupStart *> entries;
    for (const TGroupStart &g : m_doc.GroupStarts())
        if (g.page >= firstPage && g.page <= lastPage && g.page < m_doc.PageCount()) entries.push_back(&g);
    if (entries.empty()) return 0;
    const size_t n = entries.size();
    std::vector<int> parent(n, -1);
    std::vector<std::vector<int>> children(n + 1);     // [n]: the outline's own
    std::vector<int> path;                              // open entries, outermost first
    for (size_t k = 0; k < n; ++k) {
        while (!path.empty() && entries[size_t(path.back())]->level >= entries[k]->level) path.pop_back();
        parent[k] = path.empty() ? -1 : path.back();
        children[parent[k] < 0 ? n : size_t(parent[k])].push_back(int(k));
        path.push_back(int(k));
    }
    // A long outline opens on its outermost entries; a short one shows whole.
    const bool open = n <= 60;
    // Readers count what shows below an open entry: all its descendants.
    std::vector<qint64> descendants(n + 1, 0);
    for (size_t k = n; k-- > 0;) {
        const size_t up = parent[k] < 0 ? n : size_t(parent[k]);
        descendants[up] += 1 + descendants[k];
    }
    const int root = int(m_offsets.size());
    m_offsets.resize(m_offsets.size() + n + 1, -1);
    auto object = [&](int k) { return k < 0 ? root : root + 1 + k; };
    auto ref = [&](const char *key, int k) {
        m_buf += key;
        appendInt(m_buf, object(k));
        m_buf += " 0 R";
    };
    beginObject(root);
    m_buf += "<< /Type /Outlines";
    ref(" /First ", children[n].front());
    ref(" /Last ", children[n].back());
    m_buf += " /Count ";
    appendInt(m_buf, open ? descendants[n] : qint64(children[n].size()));
    m_buf += " >>\n";
    endObject();
    for (size_t k = 0; k < n; ++k) {
        const TGroupStart &g = *entries[k];
        beginObject(object(int(k)));
        m_buf += "<< /Title " + textString(g.title);
        ref(" /Parent ", parent[k]);
        const std::vector<int> &siblings = children[parent[k] < 0 ? n : size_t(parent[k])];
        const auto at = std::find(siblings.begin(), siblings.end(), int(k));
        if (at != siblings.begin()) ref(" /Prev ", *(at - 1));
        if (at + 1 != siblings.end()) ref(" /Next ", *(at + 1));
        if (!children[k].empty()) {
            ref(" /First ", children[k].front());
            ref(" /Last ", children[k].back());
            // Closed: the count of what opening it would show, negated.
            m_buf += " /Count ";
            appendInt(m_buf, open ? descendants[k] : -qint64(children[k].size()));
        }
        m_buf += " /Dest [";
        appendInt(m_buf, m_pageObjects[size_t(g.page - firstPage)]);
        m_buf += " 0 R /XYZ 0 ";
        appendNumber(m_buf, std::min(m_pageHeight, Y(g.y)), 2);
        m_buf += " null] >>\n";
        endObject();
        flush(false);
    }
    return root;
}

void TPdfWriterState::Write(const TPdfInfo &info)
{
    m_buf += "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    m_offsets.resize(kFirstFree, -1);
    const int firstPage = std::max(0, info.firstPage);
    const int lastPage = info.lastPage < 0 ? m_doc.PageCount() - 1 : std::min(info.lastPage, m_doc.PageCount() - 1);
    for (int p = firstPage; p <= lastPage; ++p) page(m_doc.Page(p).items);
    // Readers refuse a PDF without pages; an empty document is one blank page.
    if (m_pageObjects.empty()) page({});
    writeResources();
    const int outline = writeOutline(firstPage, lastPage);

    beginObject(kPages);
    m_buf += "<< /Type /Pages /MediaBox [0 0 ";
    appendNumber(m_buf, m_pageWidth, 2);
    m_buf += ' ';
    appendNumber(m_buf, m_pageHeight, 2);
    m_buf += "] /Resources 4 0 R /Count ";
    appendInt(m_buf, qint64(m_pageObjects.size()));
    m_buf += " /Kids [";
    for (size_t i = 0; i < m_pageObjects.size(); ++i) {
        if (i) m_buf += ' ';
        appendInt(m_buf, m_pageObjects[i]);
        m_buf += " 0 R";
        flush(false);
    }
    m_buf += "] >>\n";
    endObject();
    beginObject(kCatalog);
    // OpenType font programs came with PDF 1.6.
    m_buf += m_openType ? "<< /Type /Catalog /Version /1.6 /Pages 2 0 R" : "<< /Type /Catalog /Pages 2 0 R";
    if (outline) {
        m_buf += " /Outlines ";
        appendInt(m_buf, outline);
        m_buf += " 0 R /PageMode /UseOutlines";
    }
    m_buf += " >>\n";
    endObject();
    const TDocumentInfo &doc = m_doc.DocumentInfo();
    const QString title = !info.title.isEmpty() ? info.title : !doc.title.isEmpty() ? doc.title : m_doc.DocumentName();
    const QDateTime created = (info.created.isValid() ? info.created : QDateTime::currentDateTime()).toUTC();
    beginObject(kInfo);
    m_buf += "<< /Title " + textString(title);
    if (!doc.author.isEmpty()) m_buf += " /Author " + textString(doc.author);
    if (!doc.subject.isEmpty()) m_buf += " /Subject " + textString(doc.subject);
    m_buf += " /Creator " + textString(info.creator) + " /Producer " + textString(info.creator) + " /CreationDate "
        + textString(created.toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'"))) + " >>\n";
    endObject();

    const qint64 xref = m_written + qint64(m_buf.size());
    m_buf += "xref\n0 ";
    appendInt(m_buf, qint64(m_offsets.size()));
    m_buf += "\n0000000000 65535 f \n";
    char entry[24];
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        m_buf += entry;
        flush(false);
    }
    m_buf += "trailer\n<< /Size ";
    appendInt(m_buf, qint64(m_offsets.size()));
    m_buf += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    appendInt(m_buf, xref);
    m_buf += "\n%%EOF\n";
    flush(true);
}

void TPdfOutput::Write(const TReportDocument &doc, QIODevice &out, const TPdfInfo &info)
{
    TPdfWriterState(doc, out).Write(info);
}

void TPdfOutput::Write(const TReportDocument &doc, QIODevice &out, const QString &title, const QString &creator)
{
    TPdfInfo info;
    info.title = title;
    info.creator = creator;
    Write(doc, out, info);
}
