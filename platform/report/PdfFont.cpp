/*
 * Prepares one font for embedding in a PDF. WithTables secures a face whose tables can be read,
 * the constructor copies and checks those tables, and Glyph then maps characters while recording
 * which glyphs the document needs. FontName, ToUnicode and Program work from that record, so they
 * belong after the last Glyph call; a glyph asked for later would be absent from what they
 * returned. A font with no glyf or loca table takes a second path through its CFF table and is
 * written whole. Unusable fonts raise Exception.
 */
#include "PdfFont.h"

#include "platform/core/Exceptions.h"

#include <QFile>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// A font table past this size is refused rather than read: the largest TrueType fonts
// (full CJK sets) stay well below it.
constexpr int kMaxTableBytes = 32 << 20;
// Also the length of m_lowCache: a code point below this indexes the vector directly, the rest go
// through the hash map.
constexpr char32_t kLowChars = 0x3000;

// Font tables are big-endian: bytes 01 F4 read as 500. The casts to uchar keep a byte above 7F
// from being sign-extended. The caller must know that at + 1 lies inside the table.
quint16 u16(const QByteArray &b, int at)
{
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}
// For fields that may be negative, such as the descent: FF 38 reads as -200.
qint16 s16(const QByteArray &b, int at) { return qint16(u16(b, at)); }
quint32 u32(const QByteArray &b, int at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xffff));
}
// Writes the low 16 bits as four digits, 0x41 as 0041. Higher bits are dropped, so ToUnicode
// splits larger code points into surrogates first.
void hex4(QByteArray &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out.append(digits[(v >> shift) & 0xf]);
}
// Sums the table as big-endian 32-bit words, wrapping on overflow. A short last word counts as if
// filled with zeros, which agrees with the padding sfnt writes: 00 00 00 01 02 gives 1 +
// 0x02000000.
quint32 checksum(const QByteArray &t)
{
    quint32 sum = 0;
    const int n = int(t.size());
    for (int i = 0; i < n; i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) word = (word << 8) | (i + k < n ? uchar(t[i + k]) : 0);
        sum += word;
    }
    return sum;
}
// PostScript names allow printable ASCII but the delimiters; anything else goes.
QByteArray psSafe(const QByteArray &name)
{
    QByteArray out;
    for (char c : name)
        if (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c)) out.append(c);
    return out;
}
}

// Returns the face itself when Qt gives its head table, else a new one loaded from the font's file
// at the same pixel size and hinting. `family` serves the error messages; the search goes by the
// names the face reports.
QRawFont TPdfFont::WithTables(const QRawFont &face, const QString &family)
{
    if (!face.fontTable("head").isEmpty()) return face;
    // Qt hands out no tables of PostScript-outline faces: the file fontconfig gives for the
    // same family and style is read instead, within the same budget as a table.
    const QByteArray familyName = face.familyName().toUtf8(), styleName = face.styleName().toUtf8();
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyName.constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(styleName.constData()));
    // Both substitutions must come before FcFontMatch, which expects a pattern completed with the
    // configuration's rules and defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    // The strings fontconfig returns belong to `match`, so they are copied into QStrings before it
    // is destroyed. An index left at -1 by a failed lookup is refused below along with other faces
    // of a collection.
    QString path, matchedFamily;
    int index = -1;
    FcChar8 *value = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
        path = QString::fromUtf8(reinterpret_cast<const char *>(value));
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        matchedFamily = QString::fromUtf8(reinterpret_cast<const char *>(value));
    if (match) FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (match) FcPatternDestroy(match);
    QFile file(path);
    // One face per file only: Qt loads the first face of data it is given.
    if (path.isEmpty() || index != 0 || matchedFamily != face.familyName() || file.size() > kMaxTableBytes
        || !file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("O arquivo da fonte \"%1\" não foi encontrado para o PDF.").arg(family));
    QRawFont loaded(file.read(kMaxTableBytes), face.pixelSize(), face.hintingPreference());
    if (!loaded.isValid() || loaded.fontTable("head").isEmpty())
        throw Exception(QStringLiteral("A fonte \"%1\" não pôde ser usada no PDF.").arg(family));
    return loaded;
}

TPdfFont::TPdfFont(const QRawFont &raw, const QString &family) : m_raw(raw), m_family(family)
{
    // The minimum sizes cover the fixed offsets read below: hhea is read up to byte 35, maxp up to
    // byte 5. Tables fetched as not required may come back empty.
    m_head = table("head", true, 54);
    m_hhea = table("hhea", true, 36);
    m_maxp = table("maxp", true, 6);
    m_hmtx = table("hmtx", true);
    m_loca = table("loca", false);
    m_glyf = table("glyf", false);
    m_cvt = table("cvt ", false);
    m_fpgm = table("fpgm", false);
    m_prep = table("prep", false);

    m_unitsPerEm = u16(m_head, 18);
    m_longLoca = s16(m_head, 50) == 1;
    for (int i = 0; i < 4; ++i) m_bbox[i] = s16(m_head, 36 + 2 * i);
    m_glyphCount = u16(m_maxp, 4);
    m_metricCount = u16(m_hhea, 34);
    if (m_glyf.isEmpty() || m_loca.isEmpty()) {
        // PostScript outlines: the font goes whole (the PDF reads OpenType as it stands).
        m_cff = table("CFF ", true);
        // m_extra keeps the tag pointers themselves, which is fine for string literals. Those of
        // these tables the font lacks stay empty and sfnt leaves them out.
        for (const char *tag : {"OS/2", "cmap", "name", "post"}) m_extra.emplace_back(tag, table(tag, false));
    }
    // The index holds one entry more than there are glyphs, since a glyph ends where the next
    // begins: 100 glyphs need 404 bytes with long offsets, 202 with short ones. A font that goes
    // whole has no such index to check.
    const qsizetype locaNeeded = m_cff.isEmpty() ? qsizetype(m_glyphCount + 1) * (m_longLoca ? 4 : 2) : 0;
    // Later code relies on these checks: Width divides by the units and subtracts one from the
    // metric count, glyph 0 must exist, and glyphSpan reads the index without checking its length.
    if (m_unitsPerEm < 16 || m_glyphCount == 0 || m_metricCount == 0 || m_metricCount > m_glyphCount
        || m_hmtx.size() < qsizetype(m_metricCount) * 4 || m_loca.size() < locaNeeded)
        throw Exception(QStringLiteral("A fonte \"%1\" está danificada e não pode ir para o PDF.").arg(m_family));
    m_ascent = s16(m_hhea, 4);
    m_descent = s16(m_hhea, 6);
    m_capHeight = m_ascent;
    const QByteArray os2 = table("OS/2", false);
    // The cap height sits at bytes 88 and 89 and exists from version 2 of the table on; otherwise
    // the ascent stands in for it.
    if (os2.size() >= 90 && u16(os2, 0) >= 2) m_capHeight = s16(os2, 88);
    const QByteArray post = table("post", false);
    if (post.size() >= 16) {
        // A signed 16.16 fixed-point number: 0xFFF40000 is -786432, which divided by 65536 gives
        // -12 degrees.
        m_italicAngle = qint32(u32(post, 4)) / 65536.0;
        m_fixedPitch = u32(post, 12) != 0;
    }

    // The PostScript name (name id 6), from the Windows or the Mac record.
    const QByteArray name = table("name", false);
    if (name.size() >= 6) {
        const int count = u16(name, 2), strings = u16(name, 4);
        // Records are 12 bytes each after a 6-byte header. The loop ends at the first record that
        // yields a usable name; one whose text would run past the table is skipped, not treated as
        // an error.
        for (int i = 0; i < count && 6 + i * 12 + 12 <= name.size() && m_psName.isEmpty(); ++i) {
            const int rec = 6 + i * 12;
            const int platform = u16(name, rec), id = u16(name, rec + 6);
            const int length = u16(name, rec + 8), offset = strings + u16(name, rec + 10);
            if (id != 6 || offset + length > name.size()) continue;
            if (platform == 3 || platform == 0) {
                QByteArray ascii;
                // These platforms store two bytes per character, and the name is expected to be
                // ASCII, so the low seven bits of each pair are kept and psSafe filters the
                // result.
                for (int k = 0; k + 1 < length; k += 2) ascii.append(char(u16(name, offset + k) & 0x7f));
                m_psName = psSafe(ascii);
            } else if (platform == 1) {
                m_psName = psSafe(name.mid(offset, length));
            }
        }
    }
    // Names made wholly of characters psSafe drops end up empty, hence the two fallbacks: family
    // and style, then a fixed word. The name is written into PDF dictionaries, where it cannot be
    // blank.
    if (m_psName.isEmpty()) {
        m_psName = psSafe(raw.familyName().toLatin1());
        const QByteArray style = psSafe(raw.styleName().toLatin1());
        if (!style.isEmpty() && style != "Regular") m_psName += '-' + style;
    }
    if (m_psName.isEmpty()) m_psName = "Font";

    m_text.assign(m_glyphCount, 0);
    m_used.assign(m_glyphCount, false);
    // Glyph 0, the missing-glyph box, stays in the subset even if no text asks for it. Its entry
    // in m_text remains 0, so ToUnicode gives it no character.
    m_used[0] = true;
    m_lowCache.assign(kLowChars, -1);
}

// Fetches a table by its four-character tag, spaces included. `required` refuses an empty table;
// `minSize` refuses a short one whether required or not.
QByteArray TPdfFont::table(const char *tag, bool required, int minSize) const
{
    const QByteArray t = m_raw.fontTable(tag);
    if (t.size() > kMaxTableBytes)
        throw Exception(QStringLiteral("A fonte \"%1\" é grande demais para o PDF.").arg(m_family));
    if ((required && t.isEmpty()) || t.size() < minSize)
        throw Exception(QStringLiteral("A fonte \"%1\" não tem contornos TrueType e não pode ir para o PDF.")
                            .arg(m_family));
    return t;
}

// Looks in the caches first, then asks Qt. Returning early on a hit skips no marking, because the
// first lookup already marked the glyph and marks are not cleared.
quint16 TPdfFont::Glyph(char32_t cp)
{
    qint32 *low = cp < kLowChars ? &m_lowCache[cp] : nullptr;
    if (low && *low >= 0) return quint16(*low);
    if (!low) {
        const auto hit = m_highCache.find(cp);
        if (hit != m_highCache.end()) return hit->second;
    }
    QChar units[2];
    int n = 1;
    // Qt takes UTF-16, so a code point above FFFF goes in as two units: 1F600 becomes D83D DE00.
    if (QChar::requiresSurrogates(cp)) {
        units[0] = QChar(QChar::highSurrogate(cp));
        units[1] = QChar(QChar::lowSurrogate(cp));
        n = 2;
    } else {
        units[0] = QChar(char16_t(cp));
    }
    quint32 glyphs[2] = {0, 0};
    int count = 2;
    quint16 g = 0;
    if (m_raw.glyphIndexesForChars(units, n, glyphs, &count) && count >= 1 && glyphs[0] < m_glyphCount)
        g = quint16(glyphs[0]);
    if (g) {
        // The test must come before the mark is set. When several characters share a glyph, the
        // first one asked for is the one text extraction gets back.
        if (!m_used[g]) m_text[g] = cp;
        m_used[g] = true;
    }
    // A 0 is cached too, so a character the font lacks is looked up in it once.
    if (low) *low = g;
    else m_highCache.emplace(cp, g);
    return g;
}

double TPdfFont::Width(quint16 glyph) const
{
    // Glyphs past the last full metric share its advance. With 3 metrics, glyph 500 reads entry 2,
    // at byte 8.
    const quint32 m = std::min<quint32>(glyph, m_metricCount - 1);
    // Rounded to three decimals, the precision WidthsArray prints: 1229 units of 2048 give
    // 600.098.
    return std::round(u16(m_hmtx, int(m) * 4) * 1000.0 / m_unitsPerEm * 1000) / 1000;
}

// Byte range of a glyph's outline in m_glyf; start equal to end means no outline, as for a space.
// Short offsets are stored halved, so 25 stands for byte 50. The caller keeps `glyph` below
// m_glyphCount.
TPdfFont::Span TPdfFont::glyphSpan(quint32 glyph) const
{
    Span s;
    if (m_longLoca) {
        s = {u32(m_loca, int(glyph) * 4), u32(m_loca, int(glyph) * 4 + 4)};
    } else {
        s = {quint32(u16(m_loca, int(glyph) * 2)) * 2, quint32(u16(m_loca, int(glyph) * 2 + 2)) * 2};
    }
    if (s.start > s.end || s.end > quint32(m_glyf.size()))
        throw Exception(QStringLiteral("A fonte \"%1\" está danificada e não pode ir para o PDF.").arg(m_family));
    return s;
}

QByteArray TPdfFont::FontName() const
{
    if (IsWhole()) return m_psName;
    // The subset tag names which glyphs this copy holds.
    quint32 h = 2166136261u;
    // Hashes the used ids in rising order, so the same set gives the same tag whatever order the
    // text asked for them in.
    for (quint32 g = 0; g < m_glyphCount; ++g)
        if (m_used[g]) h = (h ^ g) * 16777619u;
    QByteArray tag(6, 'A');
    // Six base-26 digits, lowest first: a hash of 27 would give BBAAAA.
    for (int i = 0; i < 6; ++i, h /= 26) tag[i] = char('A' + h % 26);
    return tag + '+' + m_psName;
}

QByteArray TPdfFont::Descriptor() const
{
    // Scales font units to thousandths of the em, rounded to whole numbers: 1900 of 2048 becomes
    // 928.
    auto em = [&](int v) { return QByteArray::number(qRound(v * 1000.0 / m_unitsPerEm)); };
    // Flags: nonsymbolic (32), fixed pitch (1), italic (64).
    const int flags = 32 | (m_fixedPitch ? 1 : 0) | (m_italicAngle != 0 ? 64 : 0);
    return "/Flags " + QByteArray::number(flags) + " /FontBBox [" + em(m_bbox[0]) + ' ' + em(m_bbox[1]) + ' '
        + em(m_bbox[2]) + ' ' + em(m_bbox[3]) + "] /ItalicAngle " + QByteArray::number(m_italicAngle, 'f', 2)
        + " /Ascent " + em(m_ascent) + " /Descent " + em(m_descent) + " /CapHeight " + em(m_capHeight)
        + " /StemV 80";
}

QByteArray TPdfFont::WidthsArray(const std::vector<double> &widths)
{
    // Runs of consecutive glyphs share one entry: first [w1 w2 ...].
    QByteArray out("[");
    const size_t n = widths.size();
    size_t g = 0;
    // A negative width ends a run and is skipped. Widths -1, 500, 250.5, -1, 600 give [1 [500.000
    // 250.500] 4 [600.000] ].
    while (g < n) {
        if (widths[g] < 0) {
            ++g;
            continue;
        }
        out += QByteArray::number(qulonglong(g)) + " [";
        for (bool first = true; g < n && widths[g] >= 0; ++g, first = false) {
            if (!first) out += ' ';
            out += QByteArray::number(widths[g], 'f', 3);
        }
        out += "] ";
    }
    out += ']';
    return out;
}

QByteArray TPdfFont::ToUnicode() const
{
    QByteArray map;
    std::vector<quint32> glyphs;
    // Parts pulled in for composite glyphs have no character of their own and are not marked in
    // m_used, so they do not appear here.
    for (quint32 g = 1; g < m_glyphCount; ++g)
        if (m_used[g] && m_text[g]) glyphs.push_back(g);
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 entries per block.
    for (size_t i = 0; i < glyphs.size(); i += 100) {
        const size_t n = std::min<size_t>(100, glyphs.size() - i);
        out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            const char32_t cp = m_text[glyphs[k]];
            out += '<';
            hex4(out, glyphs[k]);
            out += "> <";
            if (QChar::requiresSurrogates(cp)) {
                hex4(out, QChar::highSurrogate(cp));
                hex4(out, QChar::lowSurrogate(cp));
            } else {
                hex4(out, cp);
            }
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

QByteArray TPdfFont::Program(std::vector<std::pair<size_t, QByteArray>> *tables) const
{
    if (IsWhole()) {
        std::vector<std::pair<const char *, const QByteArray *>> whole{
                {"CFF ", &m_cff}, {"head", &m_head}, {"hhea", &m_hhea}, {"hmtx", &m_hmtx}, {"maxp", &m_maxp}};
        for (const auto &[tag, data] : m_extra) whole.emplace_back(tag, &data);
        return sfnt(whole, 0x4f54544f, tables);    // 'OTTO'
    }
    // The used glyphs and the parts of composite glyphs they are made of; every glyph is
    // visited once, so the work is bounded by the glyph table.
    std::vector<bool> keep(m_used);
    std::vector<quint32> pending;
    for (quint32 g = 0; g < m_glyphCount; ++g)
        if (keep[g]) pending.push_back(g);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        const Span s = glyphSpan(g);
        // A negative contour count marks a composite glyph. Simple and empty glyphs refer to no
        // others, and the header takes 10 bytes.
        if (s.end - s.start < 10 || s16(m_glyf, int(s.start)) >= 0) continue;
        quint32 at = s.start + 10;
        for (;;) {
            if (at + 4 > s.end) break;
            const quint16 flags = u16(m_glyf, int(at));
            const quint16 part = u16(m_glyf, int(at + 2));
            // Marking before pushing puts a part on the list once, so glyphs that refer to each
            // other in a circle still end the loop.
            if (part < m_glyphCount && !keep[part]) {
                keep[part] = true;
                pending.push_back(part);
            }
            // The step over a part depends on its flags: word or byte arguments, then no scale,
            // one, two or a 2x2 matrix. Flags 0x0029 mean word arguments, one scale and more parts
            // to come: 4 + 4 + 2 = 10 bytes.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            at += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
            if (!(flags & 0x0020)) break;
        }
    }

    QByteArray glyf, loca;
    loca.reserve(int(m_glyphCount + 1) * 4);
    for (quint32 g = 0; g < m_glyphCount; ++g) {
        // Dropped glyphs get an index entry too, equal to the next one, so they read as empty and
        // the ids stay put. Keeping glyphs 0 and 2 of three, with 50 and 20 bytes, gives 0, 52,
        // 52, 72.
        put32(loca, quint32(glyf.size()));
        if (!keep[g]) continue;
        const Span s = glyphSpan(g);
        glyf.append(m_glyf.constData() + s.start, qsizetype(s.end - s.start));
        while (glyf.size() % 4) glyf.append('\0');
    }
    put32(loca, quint32(glyf.size()));
    // Changed on a copy, as m_head describes the source font. The index above is written with
    // 32-bit entries even when the source used short ones, so the format field must say so.
    QByteArray head = m_head;
    head[8] = head[9] = head[10] = head[11] = 0;    // checkSumAdjustment
    head[50] = 0;
    head[51] = 1;                                   // long offsets

    return sfnt({{"cvt ", &m_cvt}, {"fpgm", &m_fpgm}, {"glyf", &glyf}, {"head", &head}, {"hhea", &m_hhea},
                 {"hmtx", &m_hmtx}, {"loca", &loca}, {"maxp", &m_maxp}, {"prep", &m_prep}},
                0x00010000, tables);
}

// Assembles a font file from the tables, which it borrows: the arrays pointed to must outlive the
// call. `starts`, when given, receives where each table begins, in file order.
QByteArray TPdfFont::sfnt(std::vector<std::pair<const char *, const QByteArray *>> tables, quint32 version,
                           std::vector<std::pair<size_t, QByteArray>> *starts)
{
    // The directory lists the tables sorted by tag; empty ones are left out.
    tables.erase(std::remove_if(tables.begin(), tables.end(), [](const auto &t) { return t.second->isEmpty(); }),
                 tables.end());
    std::sort(tables.begin(), tables.end(),
              [](const auto &a, const auto &b) { return std::memcmp(a.first, b.first, 4) < 0; });
    const int count = int(tables.size());
    // The header wants search values based on the largest power of two within the count: 9 tables
    // give 8 and 3, so 128, 3 and 16 are written.
    int pow2 = 1, log2 = 0;
    while (pow2 * 2 <= count) {
        pow2 *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, version);
    put16(out, quint16(count));
    put16(out, quint16(pow2 * 16));
    put16(out, quint16(log2));
    put16(out, quint16(count * 16 - pow2 * 16));
    // Offsets are computed ahead of the data and must match how the second loop lays it out. Nine
    // tables put the first at 12 + 144 = 156, and one of 54 bytes moves the next on by 56.
    quint32 offset = quint32(12 + count * 16);
    for (const auto &[tag, data] : tables) {
        out.append(tag, 4);
        put32(out, checksum(*data));
        put32(out, offset);
        put32(out, quint32(data->size()));
        offset += quint32((data->size() + 3) & ~3);
    }
    for (const auto &[tag, data] : tables) {
        if (starts) starts->emplace_back(size_t(out.size()), QByteArray(tag, 4));
        out += *data;
        while (out.size() % 4) out.append('\0');
    }
    return out;
}
