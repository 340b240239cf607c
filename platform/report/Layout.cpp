// The layout pass: walks a report's pipeline once and fills the pages' display lists.
#include "DisplayFormat.h"
#include "Report.h"
#include "ReportDocument.h"

#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
constexpr double kEps = 1e-6;

// A printed figure never loses a digit: a text wider than its box is set in a smaller face,
// a quarter point at a time, down to 5/7 of its size (5 pt for a 7-point field, still read at
// a glance); past that floor its box widens into the space beside it, leftwards for
// right-aligned text, rightwards for left-aligned, both ways for centred. No device clips it.
constexpr double kFitFloor = 5.0 / 7.0;
constexpr double kFitStep = 0.25;     // points
constexpr double kFitSlack = 0.05;    // mm: what the devices let run past a box

enum SysVarCode : quint8 { svNone = 0 };

// A band's content before it is placed: items relative to the band's top.
struct Prepared {
    std::vector<TDrawItem> items;
    std::vector<TRSubReport *> subs;
    double height = 0;
    bool heldBack = false;    // a repeated value was left out
    // The items of growing texts (stretching memos, wrapped fields): where a band is taller
    // than the page, these continue on the next pages while the rest stays on the first part.
    std::vector<size_t> flow;
};

// Rolls the layout back to the start of a kept-together group (level), or to where a footer
// that would start a page alone goes back to (level -1).
struct Rollback {
    const void *body;
    int level;
};
}

// What one generation of the pages keeps apart from the design, so that a design can run
// twice and be read against its table while it runs.
struct TCalcState {
    TDecimal value;
    long long count = 0;
};
struct TTextState {
    QString text;         // of the last row laid out
    QString previous;     // for suppressing repeated values
    bool hasPrevious = false;
};
struct TReportRunState {
    std::unordered_map<const void *, int> slot;     // element -> its state, fixed for the run
    std::vector<TCalcState> calcs;
    std::vector<TTextState> texts;
};

class TReportLayout {
public:
    explicit TReportLayout(TReport &report) : m_main(report), m_doc(std::make_shared<TReportDocument>()) {}
    // Lays out rows for about `budgetMs` (to the end when negative); true when done.
    bool Step(int budgetMs);
    bool Finished() const { return m_finished; }
    const std::shared_ptr<TReportDocument> &Document() const { return m_doc; }

private:
    struct Snapshot {
        bool active = false;
        bool atTop = false;
        bool retried = false;
        int level = 0;             // the break level of the row it was taken at
        size_t pages = 0, items = 0;
        double y = 0, bodyTop = 0, xOffset = 0;
        int rec = 0;
        std::vector<TCalcState> calcs;
        std::vector<TTextState> texts;
        QStringList prevKeys;
        bool havePrev = false;
    };
    struct Body {
        TReport *report = nullptr;
        TReportPipeline *pipe = nullptr;
        std::vector<Snapshot> snaps;
        // Where a group footer that would start a page alone goes back to: the start of the
        // last row, or of the kept-together group that row belongs to.
        Snapshot widow;
        bool widows = false;       // some group keeps its footer with its rows
    };
    // Where the walk over one report's rows stands between two rows.
    struct BodyRun {
        Body body;
        std::vector<TCalcState *> calcs;
        std::vector<const TRDBCalc *> calcDesign;
        std::vector<int> calcField;
        TReportBand *detail = nullptr;
        // Suppressed repeated values and the group level whose start prints them again.
        std::vector<std::pair<TTextState *, int>> repeats;
        QStringList prevKeys;
        bool havePrev = false;
        int rec = 0;
        int resumeLevel = -1;      // after a rollback: print headers from this level, no footers
    };
    // A page whose count-dependent texts wait for the end of the run.
    struct PendingCount {
        int page;
        size_t item;
        TRSystemVariable::VarType type;
        QString pattern;
        TDrawItem design;      // the item as designed, fitted again to the final text
    };

    void start();
    void finish();
    void collect(TReport *r);
    void runBody(TReport *r);
    void beginBody(BodyRun &b, TReport *r);
    bool stepBody(BodyRun &b);
    void endBody(BodyRun &b);
    void publishReadyPages();
    void finalizePage(int index);
    void placeBand(TReportBand *band, bool pageBand = false);
    void prepare(TReportBand *band, Prepared &out, bool repeatAll = false);
    void makeRoom(TReportBand *band, const Prepared &p);
    void flowBand(const Prepared &p);
    void keepFooterWithRows(TReportBand *footer);
    void markRowStart(BodyRun &b, int level);
    void append(const Prepared &p, double y);
    void newPage();
    void finishPage();
    void requestBreak();
    void takeSnapshot(Snapshot &s, int rec, const QStringList &prevKeys, bool havePrev);
    void restore(const Snapshot &s);

    int fontIndex(const TRFont &f);
    double textWidth(int font, const QString &text);
    QStringList wrap(int font, const QString &text, double widthMM);
    void emitText(Prepared &p, const TRTextElement *e, const QString &text, double top, double boxHeight);
    void fitText(TDrawItem &it, const QString &text);
    void fitNumber(TDrawItem &it, const TRTextElement *e);
    TDrawItem textItem(const TRTextElement *e, double top, double boxHeight);
    qint16 formatIndex(const TRTextElement *e);
    int fieldIndex(const void *key, TReportPipeline *pipe, const QString &field);
    QString fieldText(const TRTextElement *e, TReportPipeline *pipe, const QString &field);
    QString breakKey(TReportPipeline *pipe, const TReportGroup *g);
    QString systemText(TRSystemVariable::VarType type, const QString &pattern, int page, const QString &count) const;
    static void mergeRules(TReportPage &page);

    TCalcState &calcState(const TRDBCalc *c) { return m_state->calcs[size_t(m_state->slot.at(c))]; }
    TTextState &textState(const TRDBText *t) { return m_state->texts[size_t(m_state->slot.at(t))]; }
    int imageIndex(const QImage &img);

    TReport &m_main;
    std::shared_ptr<TReportDocument> m_doc;
    std::shared_ptr<TReportRunState> m_state;
    std::unique_ptr<BodyRun> m_mainRun;   // between steps
    bool m_started = false;
    bool m_finished = false;
    std::vector<PendingCount> m_pendingCounts;
    std::vector<Body *> m_bodies;        // innermost last
    std::vector<const TReportBand *> m_detailsOnPage;   // detail bands placed on this page
    std::vector<TRDBCalc *> m_calcs;
    std::vector<TRDBText *> m_texts;
    std::unordered_map<const void *, int> m_fieldIdx;
    std::unordered_map<const void *, int> m_formatIdx;
    // Per number element: below which magnitude its figures surely fit, for its box and face.
    struct FitsBelow {
        int font = -1, format = -1;
        float width = -1;
        double below = 0;
    };
    std::unordered_map<const void *, FitsBelow> m_fitsBelow;
    QHash<qint64, int> m_imageIndex;                  // by the image's cache key
    QHash<QByteArray, int> m_imageByContent;          // by a digest of its pixels

    QSizeF m_pageSize;
    double m_left = 0, m_top = 0, m_bottom = 0;
    double m_xOffset = 0;
    double m_y = 0, m_bodyTop = 0, m_bodyBottom = 0;
    int m_page = -1;
    QDateTime m_printTime;
};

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

void TReportLayout::emitText(Prepared &p, const TRTextElement *e, const QString &text, double top, double boxHeight)
{
    TDrawItem it;
    if (!e->Transparent()) {
        TDrawItem bg;
        bg.kind = TDrawItem::Rect;
        bg.x = float(m_left + m_xOffset + e->Left());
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
    it.x = float(m_left + m_xOffset + e->Left());
    it.y = float(top);
    it.w = float(e->Width());
    it.h = float(boxHeight > 0 ? boxHeight : m_doc->m_fonts[size_t(font)].lineSpacing);
    return it;
}

// ---------------------------------------------------------------- bands

void TReportLayout::prepare(TReportBand *band, Prepared &p, bool repeatAll)
{
    p.height = band->Height();
    TReport *owner = band->Report();
    TReportPipeline *pipe = owner->DataPipeline();
    const bool inDetail = band->Kind() == TBandKind::Detail;

    for (const auto &ep : band->Elements()) {
        TReportElement *e = ep.get();
        if (auto *t = dynamic_cast<TRDBText *>(e)) {
            TReportPipeline *tp = t->Pipeline() ? t->Pipeline() : pipe;
            // Numbers with a display format are formatted when drawn: the layout keeps the value.
            if (!t->SuppressRepeatedValues() && !t->WordWrap() && !t->DisplayFormat().isEmpty() && tp && !tp->Eof()) {
                const int idx = fieldIndex(t, tp, t->Field());
                bool ok = false;
                const double d = idx >= 0 && !tp->IsNull(idx) ? tp->Value(idx).toDouble(&ok) : 0;
                if (ok) {
                    textState(t).text.clear();
                    if (!e->Visible()) continue;
                    p.items.push_back(textItem(t, t->Top(), t->Height()));
                    p.items.back().number = d;
                    p.items.back().format = formatIndex(t);
                    fitNumber(p.items.back(), t);
                    continue;
                }
            }
            QString text = fieldText(t, tp, t->Field());
            // The comparison runs on every row, printed or not.
            TTextState &ts = textState(t);
            bool suppressed = false;
            if (t->SuppressRepeatedValues() && inDetail) {
                suppressed = !repeatAll && ts.hasPrevious && ts.previous == text;
                ts.previous = text;
                ts.hasPrevious = true;
            }
            ts.text = text;
            if (!e->Visible()) continue;
            if (suppressed) {
                p.heldBack = true;
                continue;
            }
            if (t->WordWrap()) {
                const int font = fontIndex(t->Font());
                const QStringList lines = wrap(font, text, t->Width());
                const double ls = m_doc->m_fonts[size_t(font)].lineSpacing;
                const size_t first = p.items.size();
                for (int i = 0; i < lines.size(); ++i)
                    emitText(p, t, lines.at(i), t->Top() + i * ls, ls);
                for (size_t k = first; k < p.items.size(); ++k) p.flow.push_back(k);
                p.height = std::max(p.height, t->Top() + std::max(t->Height(), lines.size() * ls));
            } else {
                emitText(p, t, text, t->Top(), t->Height());
            }
            continue;
        }
        if (!e->Visible()) continue;
        if (auto *l = dynamic_cast<TRLabel *>(e)) {
            emitText(p, l, l->Caption(), l->Top(), l->Height());
        } else if (auto *c = dynamic_cast<TRDBCalc *>(e)) {
            const TCalcState &cs = calcState(c);
            const double v = c->CalcType() == TRDBCalc::Count ? double(cs.count) : cs.value.ToDouble();
            if (c->DisplayFormat().isEmpty()) {
                emitText(p, c, FormatSettings::FloatToStr(v), c->Top(), c->Height());
            } else {
                p.items.push_back(textItem(c, c->Top(), c->Height()));
                p.items.back().number = v;
                p.items.back().format = formatIndex(c);
                fitNumber(p.items.back(), c);
            }
        } else if (auto *m = dynamic_cast<TRMemo *>(e)) {
            TReportPipeline *mp = m->Pipeline() ? m->Pipeline() : pipe;
            const QString text = m->Field().isEmpty() ? m->Lines() : fieldText(m, mp, m->Field());
            const int font = fontIndex(m->Font());
            const double ls = m_doc->m_fonts[size_t(font)].lineSpacing;
            QStringList lines;
            if (m->WordWrap()) {
                lines = wrap(font, text, m->Width());
            } else {
                QString t = text;
                t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                lines = t.split(QLatin1Char('\n'));
            }
            const int shown = m->Stretch() ? int(lines.size())
                                           : std::min<int>(int(lines.size()), std::max(1, int((m->Height() + kEps) / ls)));
            const size_t first = p.items.size();
            for (int i = 0; i < shown; ++i)
                emitText(p, m, lines.at(i), m->Top() + i * ls, ls);
            if (m->Stretch()) {
                for (size_t k = first; k < p.items.size(); ++k) p.flow.push_back(k);
                p.height = std::max(p.height, m->Top() + std::max(m->Height(), shown * ls));
            }
        } else if (auto *v = dynamic_cast<TRSystemVariable *>(e)) {
            p.items.push_back(textItem(v, v->Top(), v->Height()));
            p.items.back().sysvar = quint8(v->Type() + 1);
            // A page description may carry its own pattern ("%1/%2"); resolved with the pages.
            if (!v->DisplayFormat().isEmpty()) p.items.back().format = formatIndex(v);
        } else if (auto *ln = dynamic_cast<TRLine *>(e)) {
            TDrawItem it;
            it.kind = TDrawItem::Line;
            it.x = float(m_left + m_xOffset + ln->Left());
            it.y = float(ln->Top());
            it.pen = float(ln->Weight());
            it.color = ln->Color().rgba();
            if (ln->LineOrientation() == TRLine::Horizontal) {
                it.w = float(ln->Width());
            } else {
                it.h = float(ln->Height());
                it.autoSize = ln->StretchWithParent();    // reaches the band's final bottom
            }
            p.items.push_back(it);
        } else if (auto *s = dynamic_cast<TRShape *>(e)) {
            TDrawItem it;
            it.kind = TDrawItem::Rect;
            it.x = float(m_left + m_xOffset + s->Left());
            it.y = float(s->Top());
            it.w = float(s->Width());
            it.h = float(s->Height());
            it.fill = s->BrushColor().rgba();
            it.pen = s->Outline() ? float(s->PenWeight()) : 0.f;
            it.color = s->PenColor().rgba();
            p.items.push_back(it);
        } else if (auto *im = dynamic_cast<TRImage *>(e)) {
            const QImage &img = im->Picture();
            if (img.isNull()) continue;
            const int idx = imageIndex(img);
            QRectF box(m_left + m_xOffset + im->Left(), im->Top(), im->Width(), im->Height());
            QSizeF size = box.size();
            if (!im->Stretch()) {
                const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
                const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
                size = QSizeF(img.width() * 1000.0 / dpmX, img.height() * 1000.0 / dpmY);
                if (size.width() > box.width() || size.height() > box.height())
                    size.scale(box.size(), Qt::KeepAspectRatio);
            } else if (im->MaintainAspectRatio()) {
                size = QSizeF(img.size()).scaled(box.size(), Qt::KeepAspectRatio);
            }
            QRectF r(box.topLeft(), size);
            if (im->Center()) r.moveCenter(box.center());
            TDrawItem it;
            it.kind = TDrawItem::Image;
            it.image = idx;
            it.x = float(r.x());
            it.y = float(r.y());
            it.w = float(r.width());
            it.h = float(r.height());
            p.items.push_back(it);
        } else if (auto *sub = dynamic_cast<TRSubReport *>(e)) {
            p.subs.push_back(sub);
        }
    }
    // Stretching vertical lines reach the band's final bottom.
    for (auto &it : p.items)
        if (it.kind == TDrawItem::Line && it.autoSize) {
            it.h = float(p.height - it.y);
            it.autoSize = false;
        }
}

void TReportLayout::append(const Prepared &p, double y)
{
    auto &items = m_doc->m_pages[size_t(m_page)].items;
    for (const TDrawItem &src : p.items) {
        items.push_back(src);
        items.back().y = float(src.y + y);
    }
}

void TReportLayout::placeBand(TReportBand *band, bool pageBand)
{
    if (!band) return;
    if (band->BeforePrint) band->BeforePrint();
    if (!band->Visible()) return;
    Prepared p;
    prepare(band, p);
    if (!pageBand) makeRoom(band, p);
    if (band->Kind() == TBandKind::Detail) {
        // The first row of a page shows the values it repeats from the row before.
        const bool first = std::find(m_detailsOnPage.begin(), m_detailsOnPage.end(), band) == m_detailsOnPage.end();
        if (first && p.heldBack) {
            p = Prepared();
            prepare(band, p, true);
            makeRoom(band, p);
        }
        if (first) m_detailsOnPage.push_back(band);
    }
    const double bandY = m_y;
    const int bandPage = m_page;
    const bool split = !pageBand && !p.flow.empty() && bandY + p.height > m_bodyBottom + kEps;
    if (split) {
        flowBand(p);
    } else {
        append(p, bandY);
        m_y = bandY + p.height;
    }
    for (TRSubReport *sub : p.subs) {
        const double saveX = m_xOffset;
        // Below a band that went on over pages, its sub-reports follow its last part.
        if (!split) m_y = bandY + sub->Top();
        m_xOffset += sub->Left();
        runBody(sub->Report());
        m_xOffset = saveX;
        if (m_page == bandPage) m_y = std::max(m_y, bandY + p.height);
    }
    if (band->AfterPrint) band->AfterPrint();
}

void TReportLayout::flowBand(const Prepared &p)
{
    // A band taller than the rest of the page: its growing texts go on below the page's body
    // on as many pages as they need, each part at the band's top; nothing is cut or lost.
    const double room = m_bodyBottom - m_y;
    std::vector<bool> flows(p.items.size(), false);
    for (size_t i : p.flow) flows[i] = true;
    std::vector<TDrawItem> rest;
    Prepared part;
    for (size_t i = 0; i < p.items.size(); ++i) {
        const TDrawItem &it = p.items[i];
        if (flows[i] && it.y + it.h > room + kEps) {
            rest.push_back(it);
            continue;
        }
        part.items.push_back(it);
        // Rules that reach the band's bottom end at the page's body.
        TDrawItem &kept = part.items.back();
        if (kept.kind == TDrawItem::Line && kept.w == 0 && std::abs(kept.y + kept.h - p.height) < 1e-3)
            kept.h = float(std::max(0.0, room - kept.y));
    }
    append(part, m_y);
    double bottom = p.height;    // of the band, from the top of its last part
    while (!rest.empty()) {
        newPage();
        const double top = std::min_element(rest.begin(), rest.end(), [](const TDrawItem &a, const TDrawItem &b) {
                               return a.y < b.y;
                           })->y;
        const double space = std::max(m_bodyBottom - m_y, 0.0);
        part.items.clear();
        std::vector<TDrawItem> later;
        for (const TDrawItem &it : rest) {
            const double y = it.y - top;
            // The first line goes on whatever the page's room, so that every part moves on.
            if (y + it.h <= space + kEps || y < kEps) {
                part.items.push_back(it);
                part.items.back().y = float(y);
            } else {
                later.push_back(it);
            }
        }
        append(part, m_y);
        bottom = p.height - top;
        rest.swap(later);
    }
    m_y += bottom;
}

void TReportLayout::makeRoom(TReportBand *band, const Prepared &p)
{
    if (m_y + p.height <= m_bodyBottom + kEps || m_y <= m_bodyTop + kEps) return;
    requestBreak();
    if (band->Kind() == TBandKind::GroupFooter) keepFooterWithRows(band);
    newPage();
}

void TReportLayout::keepFooterWithRows(TReportBand *footer)
{
    for (auto it = m_bodies.rbegin(); it != m_bodies.rend(); ++it) {
        Body *b = *it;
        if (b->report != footer->Report()) continue;
        for (const auto &g : b->report->Groups())
            if (g->Footer() == footer && g->PreventWidows() && b->widow.active && !b->widow.atTop)
                throw Rollback{b, -1};
        return;
    }
}

void TReportLayout::markRowStart(BodyRun &b, int level)
{
    // A row inside a kept-together group that has not moved yet takes the whole group along.
    Body &body = b.body;
    for (int i = 0; i < level && i < int(body.snaps.size()); ++i) {
        const Snapshot &s = body.snaps[size_t(i)];
        if (s.active && !s.atTop && !s.retried) {
            if (!body.widow.active || body.widow.level != i || body.widow.rec != s.rec) {
                body.widow = s;
                body.widow.level = i;
            }
            return;
        }
    }
    takeSnapshot(body.widow, b.rec, b.prevKeys, b.havePrev);
    body.widow.level = level;
}

// ---------------------------------------------------------------- pages

void TReportLayout::finishPage()
{
    TReportBand *footer = m_main.FindBand(TBandKind::PageFooter);
    if (!footer) return;
    if (footer->BeforePrint) footer->BeforePrint();
    if (!footer->Visible()) return;
    Prepared p;
    prepare(footer, p);
    append(p, m_pageSize.height() - m_bottom - footer->Height());
    if (footer->AfterPrint) footer->AfterPrint();
}

void TReportLayout::newPage()
{
    if (m_page >= 0) finishPage();
    m_detailsOnPage.clear();
    m_doc->m_pages.emplace_back();
    m_page = int(m_doc->m_pages.size()) - 1;
    m_y = m_top;
    const double saveX = m_xOffset;
    m_xOffset = 0;
    placeBand(m_main.FindBand(TBandKind::PageHeader), true);
    m_xOffset = saveX;
    m_bodyTop = m_y;
    TReportBand *footer = m_main.FindBand(TBandKind::PageFooter);
    m_bodyBottom = m_pageSize.height() - m_bottom - (footer ? footer->Height() : 0);
}

void TReportLayout::requestBreak()
{
    // The outermost kept-together group that did not start at a page top goes to the next page.
    for (Body *b : m_bodies)
        for (size_t level = 0; level < b->snaps.size(); ++level) {
            const Snapshot &s = b->snaps[level];
            if (s.active && !s.atTop && !s.retried)
                throw Rollback{b, int(level)};
        }
}

void TReportLayout::takeSnapshot(Snapshot &s, int rec, const QStringList &prevKeys, bool havePrev)
{
    s.active = true;
    s.atTop = m_y <= m_bodyTop + kEps;
    s.pages = m_doc->m_pages.size();
    s.items = m_doc->m_pages.back().items.size();
    s.y = m_y;
    s.bodyTop = m_bodyTop;
    s.xOffset = m_xOffset;
    s.rec = rec;
    s.prevKeys = prevKeys;
    s.havePrev = havePrev;
    s.calcs = m_state->calcs;
    s.texts = m_state->texts;
}

void TReportLayout::restore(const Snapshot &s)
{
    m_doc->m_pages.resize(s.pages);
    m_page = int(s.pages) - 1;
    m_doc->m_pages.back().items.resize(s.items);
    m_y = s.y;
    m_bodyTop = s.bodyTop;
    m_xOffset = s.xOffset;
    m_state->calcs = s.calcs;
    m_state->texts = s.texts;
}

// ---------------------------------------------------------------- body

void TReportLayout::collect(TReport *r)
{
    auto visit = [&](TReportBand *b) {
        if (!b) return;
        for (const auto &e : b->Elements()) {
            if (auto *c = dynamic_cast<TRDBCalc *>(e.get())) {
                m_state->slot[c] = int(m_calcs.size());
                m_calcs.push_back(c);
            } else if (auto *t = dynamic_cast<TRDBText *>(e.get())) {
                m_state->slot[t] = int(m_texts.size());
                m_texts.push_back(t);
            }
            else if (auto *s = dynamic_cast<TRSubReport *>(e.get())) collect(s->Report());
        }
    };
    for (auto k : {TBandKind::PageHeader, TBandKind::Title, TBandKind::Detail, TBandKind::Summary, TBandKind::PageFooter})
        visit(r->FindBand(k));
    for (const auto &g : r->Groups()) {
        visit(g->Header());
        visit(g->Footer());
    }
}

void TReportLayout::runBody(TReport *r)
{
    BodyRun b;
    m_bodies.push_back(&b.body);
    struct Pop {
        std::vector<Body *> &v;
        ~Pop() { v.pop_back(); }
    } pop{m_bodies};
    beginBody(b, r);
    while (stepBody(b)) {}
    endBody(b);
}

void TReportLayout::beginBody(BodyRun &b, TReport *r)
{
    TReportPipeline *pipe = r->DataPipeline();
    b.body = Body{r, pipe, std::vector<Snapshot>(r->Groups().size()), Snapshot(), false};

    // Calculations and repeated-value memory of this report start afresh on every run.
    for (auto *c : m_calcs)
        if (c->Band()->Report() == r) {
            TCalcState &cs = calcState(c);
            cs = TCalcState();
            b.calcs.push_back(&cs);
            b.calcDesign.push_back(c);
            b.calcField.push_back(pipe ? pipe->FieldIndex(c->Field()) : -1);
        }
    const auto &groups = r->Groups();
    for (auto *t : m_texts)
        if (t->Band()->Report() == r) {
            textState(t).hasPrevious = false;
            if (!t->SuppressRepeatedValues()) continue;
            // Without a group of its own it prints again whenever any group starts.
            int level = int(groups.size()) - 1;
            for (size_t i = 0; i < groups.size(); ++i)
                if (groups[i].get() == t->ReprintGroup()) level = int(i);
            b.repeats.emplace_back(&textState(t), level);
        }
    for (const auto &g : groups) b.body.widows = b.body.widows || g->PreventWidows();

    placeBand(r->FindBand(TBandKind::Title));

    if (pipe) {
        b.detail = r->FindBand(TBandKind::Detail);
        pipe->First();
        pipe->MoveTo(0);
    }
}

bool TReportLayout::stepBody(BodyRun &b)
{
    TReportPipeline *pipe = b.body.pipe;
    if (!pipe) return false;
    const auto &groups = b.body.report->Groups();
    const int n = int(groups.size());
    try {
        const bool eof = pipe->Eof();
        if (eof && !b.havePrev) return false;
        QStringList keys;
        int level = n;
        if (eof) {
            level = 0;
        } else {
            for (const auto &g : groups) keys << breakKey(pipe, g.get());
            if (b.resumeLevel >= 0) level = b.resumeLevel;
            else if (!b.havePrev) level = 0;
            else
                for (int i = 0; i < n; ++i)
                    if (keys.at(i) != b.prevKeys.at(i)) { level = i; break; }
        }
        if (b.havePrev && level < n && b.resumeLevel < 0) {
            // Footers of the groups that end read the group's last row.
            pipe->MoveTo(b.rec - 1);
            for (int i = n - 1; i >= level; --i) {
                placeBand(groups[size_t(i)]->Footer());
                b.body.snaps[size_t(i)] = Snapshot();
            }
            pipe->MoveTo(b.rec);
        }
        b.resumeLevel = -1;
        if (eof) return false;
        if (b.body.widows) markRowStart(b, level);
        for (auto &[state, at] : b.repeats)
            if (level <= at) state->hasPrevious = false;
        if (level < n) {
            // A new group starts on a new page, or moves there rather than leaving
            // its header alone at the foot of this one.
            bool needNew = false;
            for (int i = level; i < n; ++i)
                if (groups[size_t(i)]->NewPage() && b.havePrev) needNew = true;
            double need = b.detail ? b.detail->Height() : 0;
            bool orphanCheck = false;
            for (int i = level; i < n; ++i) {
                if (groups[size_t(i)]->Header()->Visible()) need += groups[size_t(i)]->Header()->Height();
                orphanCheck = orphanCheck || groups[size_t(i)]->PreventOrphans();
            }
            if (orphanCheck && m_y + need > m_bodyBottom + kEps) needNew = true;
            if (needNew && m_y > m_bodyTop + kEps) {
                requestBreak();
                newPage();
            }
            for (int i = level; i < n; ++i) {
                TReportGroup *g = groups[size_t(i)].get();
                for (size_t k = 0; k < b.calcs.size(); ++k)
                    if (b.calcDesign[k]->ResetGroup() == g) *b.calcs[k] = TCalcState();
                Snapshot &s = b.body.snaps[size_t(i)];
                const bool retried = s.retried && s.rec == b.rec;
                s = Snapshot();
                if (g->KeepTogether()) {
                    takeSnapshot(s, b.rec, b.prevKeys, b.havePrev);
                    s.retried = retried;
                }
                placeBand(g->Header());
            }
        }
        for (size_t i = 0; i < b.calcs.size(); ++i) {
            TCalcState &c = *b.calcs[i];
            ++c.count;
            const int f = b.calcField[i];
            if (f < 0 || pipe->IsNull(f)) continue;
            const TDecimal v = TDecimal::FromVariant(pipe->Value(f));
            switch (b.calcDesign[i]->CalcType()) {
            case TRDBCalc::Sum: c.value += v; break;
            case TRDBCalc::Min: c.value = c.count == 1 || v < c.value ? v : c.value; break;
            case TRDBCalc::Max: c.value = c.count == 1 || c.value < v ? v : c.value; break;
            case TRDBCalc::Count: break;
            }
        }
        placeBand(b.detail);
        b.prevKeys = keys;
        b.havePrev = true;
        ++b.rec;
        pipe->MoveTo(b.rec);
    } catch (const Rollback &rb) {
        if (rb.body != &b.body) throw;
        const Snapshot s = rb.level >= 0 ? b.body.snaps[size_t(rb.level)] : b.body.widow;
        const int level = rb.level >= 0 ? rb.level : s.level;
        restore(s);
        for (size_t i = size_t(level); i < b.body.snaps.size(); ++i) b.body.snaps[i] = Snapshot();
        if (level < n) {
            b.body.snaps[size_t(level)].retried = true;
            b.body.snaps[size_t(level)].rec = s.rec;
        }
        b.body.widow = Snapshot();
        newPage();
        b.rec = s.rec;
        b.prevKeys = s.prevKeys;
        b.havePrev = s.havePrev;
        b.resumeLevel = level;
        pipe->MoveTo(b.rec);
    }
    return true;
}

void TReportLayout::endBody(BodyRun &b)
{
    if (b.body.pipe && b.havePrev) b.body.pipe->MoveTo(b.rec - 1);    // the summary reads the last row
    placeBand(b.body.report->FindBand(TBandKind::Summary));
}

// ---------------------------------------------------------------- run

void TReportLayout::start()
{
    m_started = true;
    m_pageSize = m_main.PageSetup().PageSize();
    m_doc->m_pageSize = m_pageSize;
    m_doc->m_orientation = m_main.PageSetup().Orientation();
    m_doc->m_docName = m_main.DocumentName();
    m_left = m_main.PageSetup().MarginLeft();
    m_top = m_main.PageSetup().MarginTop();
    m_bottom = m_main.PageSetup().MarginBottom();
    m_printTime = QDateTime::currentDateTime();
    m_state = std::make_shared<TReportRunState>();
    m_main.m_runState = m_state;
    m_main.m_document.reset();
    collect(&m_main);
    m_state->calcs.resize(m_calcs.size());
    m_state->texts.resize(m_texts.size());

    if (m_main.BeforePrint) m_main.BeforePrint();
    newPage();
    m_mainRun = std::make_unique<BodyRun>();
    m_bodies.push_back(&m_mainRun->body);
    beginBody(*m_mainRun, &m_main);
}

bool TReportLayout::Step(int budgetMs)
{
    if (m_finished) return true;
    try {
        if (!m_started) {
            start();
        } else {
            // Between two steps the report is the window's: its values are this run's again,
            // and the pipeline stands where this run left it.
            m_main.m_runState = m_state;
            if (m_mainRun->body.pipe) m_mainRun->body.pipe->MoveTo(m_mainRun->rec);
        }
        QElapsedTimer clock;
        clock.start();
        do {
            if (!stepBody(*m_mainRun)) {
                finish();
                return true;
            }
        } while (budgetMs < 0 || clock.elapsed() < budgetMs);
        publishReadyPages();
    } catch (...) {
        // A failed run ends here; the pages laid out for good stay readable.
        m_finished = true;
        m_bodies.clear();
        m_mainRun.reset();
        throw;
    }
    return false;
}

void TReportLayout::finish()
{
    endBody(*m_mainRun);
    m_bodies.clear();
    m_mainRun.reset();
    finishPage();
    const int count = int(m_doc->m_pages.size());
    for (int p = m_doc->m_ready; p < count; ++p) finalizePage(p);
    const QString total = QString::number(count);
    for (const PendingCount &c : m_pendingCounts) {
        TDrawItem &it = m_doc->m_pages[size_t(c.page)].items[c.item];
        it = c.design;
        it.text = systemText(c.type, c.pattern, c.page, total);
        fitText(it, it.text);
    }
    m_pendingCounts.clear();
    m_doc->m_ready = count;
    m_doc->m_complete = true;
    m_finished = true;
    m_main.m_document = m_doc;
}

void TReportLayout::publishReadyPages()
{
    // The page being filled may still grow, and a kept-together group that may yet move to
    // the next page takes the pages from its start with it.
    size_t ready = m_doc->m_pages.size() - 1;
    for (const Snapshot &s : m_mainRun->body.snaps)
        if (s.active && !s.atTop && !s.retried) ready = std::min(ready, s.pages - 1);
    const Snapshot &w = m_mainRun->body.widow;
    if (w.active && !w.atTop) ready = std::min(ready, w.pages - 1);
    for (int p = m_doc->m_ready; p < int(ready); ++p) finalizePage(p);
    m_doc->m_ready = std::max(m_doc->m_ready, int(ready));
}

void TReportLayout::finalizePage(int index)
{
    TReportPage &page = m_doc->m_pages[size_t(index)];
    mergeRules(page);
    // The page count is known at the end only: until then it reads "…".
    for (size_t i = 0; i < page.items.size(); ++i) {
        TDrawItem &it = page.items[i];
        if (!it.sysvar) continue;
        const auto type = TRSystemVariable::VarType(it.sysvar - 1);
        const QString pattern = it.format >= 0 ? m_doc->m_formats.at(size_t(it.format)) : QString();
        it.sysvar = 0;
        it.format = -1;
        if (type == TRSystemVariable::PageCount || type == TRSystemVariable::PageNoDesc)
            m_pendingCounts.push_back({index, i, type, pattern, it});
        it.text = systemText(type, pattern, index, QStringLiteral("…"));
        fitText(it, it.text);
    }
}

QString TReportLayout::systemText(TRSystemVariable::VarType type, const QString &pattern, int page,
                                  const QString &count) const
{
    const QString date = FormatSettings::DateToStr(m_printTime.date());
    const QString time = m_printTime.time().toString(QStringLiteral("HH:mm:ss"));
    if (type == TRSystemVariable::PageNoDesc && !pattern.isEmpty()) return QString(pattern).arg(page + 1).arg(count);
    switch (type) {
    case TRSystemVariable::PageNo: return QString::number(page + 1);
    case TRSystemVariable::PageCount: return count;
    case TRSystemVariable::PageNoDesc: return QStringLiteral("Página %1 de %2").arg(page + 1).arg(count);
    case TRSystemVariable::PrintDate: return date;
    case TRSystemVariable::PrintTime: return time;
    case TRSystemVariable::PrintDateTime: return date + QLatin1Char(' ') + time;
    case TRSystemVariable::DocumentName: return m_doc->m_docName;
    }
    return {};
}

void TReportLayout::mergeRules(TReportPage &page)
{
    // The column rules of consecutive rows become one line each: fewer items to draw and a
    // smaller PDF, the same picture.
    std::vector<size_t> rules;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const TDrawItem &it = page.items[i];
        if (it.kind == TDrawItem::Line && it.w == 0 && it.h > 0) rules.push_back(i);
    }
    if (rules.size() < 2) return;
    std::stable_sort(rules.begin(), rules.end(), [&](size_t a, size_t b) {
        const TDrawItem &x = page.items[a], &y = page.items[b];
        if (x.x != y.x) return x.x < y.x;
        if (x.pen != y.pen) return x.pen < y.pen;
        if (x.color != y.color) return x.color < y.color;
        return x.y < y.y;
    });
    std::vector<bool> dropped(page.items.size(), false);
    size_t keep = rules[0];
    for (size_t k = 1; k < rules.size(); ++k) {
        TDrawItem &a = page.items[keep];
        const TDrawItem &b = page.items[rules[k]];
        if (a.x == b.x && a.pen == b.pen && a.color == b.color && b.y <= a.y + a.h + 1e-4f && b.y >= a.y) {
            a.h = std::max(a.h, b.y + b.h - a.y);
            dropped[rules[k]] = true;
        } else {
            keep = rules[k];
        }
    }
    std::vector<TDrawItem> out;
    out.reserve(page.items.size());
    for (size_t i = 0; i < page.items.size(); ++i)
        if (!dropped[i]) out.push_back(std::move(page.items[i]));
    page.items.swap(out);
}

std::shared_ptr<TReportDocument> TReport::Generate()
{
    if (m_parent)
        return m_parent->Generate();
    TWaitCursor wait;
    StartGeneration()->Step(-1);
    return m_document;
}

std::unique_ptr<TReportGeneration> TReport::StartGeneration()
{
    if (m_parent) return m_parent->StartGeneration();
    return std::unique_ptr<TReportGeneration>(new TReportGeneration(*this));
}

TReportGeneration::TReportGeneration(TReport &report) : m_layout(std::make_unique<TReportLayout>(report)) {}
TReportGeneration::~TReportGeneration() = default;
bool TReportGeneration::Step(int budgetMs) { return m_layout->Step(budgetMs); }
bool TReportGeneration::Finished() const { return m_layout->Finished(); }
std::shared_ptr<TReportDocument> TReportGeneration::Document() const { return m_layout->Document(); }

// ---------------------------------------------------------------- run state readers

namespace {
const TReportRunState *stateOf(const TReportElement *e, int *slot)
{
    if (!e->Band()) return nullptr;
    const TReportRunState *st = e->Band()->Report()->RunState();
    if (!st) return nullptr;
    auto it = st->slot.find(e);
    if (it == st->slot.end()) return nullptr;
    *slot = it->second;
    return st;
}
}

const TReportRunState *TReport::RunState() const
{
    const TReport *root = this;
    while (root->m_parent) root = root->m_parent;
    return root->m_runState.get();
}

TDecimal TRDBCalc::DecimalValue() const
{
    int slot = 0;
    const TReportRunState *st = stateOf(this, &slot);
    if (!st) return {};
    const TCalcState &c = st->calcs[size_t(slot)];
    return m_function == Count ? TDecimal::FromInt(c.count) : c.value;
}

QString TRDBText::Text() const
{
    int slot = 0;
    const TReportRunState *st = stateOf(this, &slot);
    return st ? st->texts[size_t(slot)].text : QString();
}
