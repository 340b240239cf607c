#pragma once
// A TrueType font as a PDF embeds it (CIDFontType2, Identity-H): the codes in the page
// streams are the font's own glyph ids, the embedded program keeps the outlines of just the
// glyphs the document uses (ids unchanged), and a ToUnicode map gives the characters back to
// text extraction, accents included.
#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <unordered_map>
#include <vector>

class TPdfFont {
public:
    // `face`, or when Qt does not give its tables, the same face read from its file.
    static QRawFont WithTables(const QRawFont &face, const QString &family);

    // Reads the font's tables (each within a size budget); raises Exception when the font
    // has no TrueType outlines or its tables do not hold together.
    TPdfFont(const QRawFont &raw, const QString &family);

    // The glyph of a code point (0 when the font lacks it), marked as used by the document.
    quint16 Glyph(char32_t codePoint);
    // Advance of a glyph in thousandths of the em, as the font's own metrics give it.
    double Width(quint16 glyph) const;
    quint32 GlyphCount() const { return m_glyphCount; }

    // Dictionary entries and streams of the embedded font.
    QByteArray FontName() const;            // PostScript name, with a tag when a subset
    QByteArray Descriptor() const;          // font descriptor entries but /FontFile2
    // The /W array of the glyphs with a width (negative: none) in `widths`, by glyph.
    static QByteArray WidthsArray(const std::vector<double> &widths);
    QByteArray ToUnicode() const;           // the CMap program
    // The embedded program: TrueType with only the used outlines (ids unchanged), or, for
    // PostScript outlines, the whole font as OpenType. `tables`: where each table begins, by tag.
    QByteArray Program(std::vector<std::pair<size_t, QByteArray>> *tables = nullptr) const;
    bool IsWhole() const { return !m_cff.isEmpty(); }

private:
    QByteArray table(const char *tag, bool required, int minSize = 0) const;
    struct Span {
        quint32 start, end;
    };
    Span glyphSpan(quint32 glyph) const;
    static QByteArray sfnt(std::vector<std::pair<const char *, const QByteArray *>> tables, quint32 version,
                           std::vector<std::pair<size_t, QByteArray>> *starts);

    QRawFont m_raw;
    QString m_family;
    QByteArray m_psName;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf, m_cvt, m_fpgm, m_prep, m_cff;
    std::vector<std::pair<const char *, QByteArray>> m_extra;   // further tables of a whole font
    quint32 m_glyphCount = 0;
    quint32 m_metricCount = 0;
    double m_unitsPerEm = 1000;
    bool m_longLoca = false;
    int m_bbox[4] = {0, 0, 0, 0};
    int m_ascent = 0, m_descent = 0, m_capHeight = 0;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
    // Per glyph: the code point it was first asked for; used glyphs are marked.
    std::vector<char32_t> m_text;
    std::vector<bool> m_used;
    std::vector<qint32> m_lowCache;     // code points below kLowChars: glyph, or -1 unknown
    std::unordered_map<char32_t, quint16> m_highCache;
};
