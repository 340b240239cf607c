#include "reportkit/ReportFinder.h"

#include "platform/report/ReportDocument.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>

namespace {
// Folded form of each UTF-16 unit, worked out on first use: 0xFFFF not yet known, 0 dropped
// (a combining accent), 0xFFFE folds to more than one character (ß -> ss).
constexpr char16_t kUnknown = 0xFFFF, kSeveral = 0xFFFE;

QString foldSlow(QChar c)
{
    QString out;
    for (const QChar d : QString(c).normalized(QString::NormalizationForm_D))
        if (d.category() != QChar::Mark_NonSpacing && d.category() != QChar::Mark_Enclosing) out += d;
    return out.toCaseFolded();
}

char16_t foldedUnit(char16_t u)
{
    static std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> t;
        t.fill(kUnknown);
        return t;
    }();
    char16_t &f = table[u];
    if (f == kUnknown) {
        const QString s = foldSlow(QChar(u));
        f = s.isEmpty() ? 0 : s.size() == 1 ? s.at(0).unicode() : kSeveral;
    }
    return f;
}
}

QString TReportFinder::Fold(const QString &text, std::vector<int> *origin)
{
    QString out;
    out.reserve(text.size());
    if (origin) {
        origin->clear();
        origin->reserve(size_t(text.size()));
    }
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Surrogate pairs are compared as they stand.
        if (u < 0x80 || QChar::isSurrogate(u)) {
            out += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
            if (origin) origin->push_back(i);
            continue;
        }
        const char16_t f = foldedUnit(u);
        if (f == 0) continue;
        const QString several = f == kSeveral ? foldSlow(QChar(u)) : QString(QChar(f));
        out += several;
        if (origin) origin->insert(origin->end(), size_t(several.size()), i);
    }
    return out;
}

void TReportFinder::Reset(std::shared_ptr<const TReportDocument> doc, const QString &text)
{
    m_doc = std::move(doc);
    m_text = Fold(text);
    // Figures print digits and separators only: a text with a letter never matches one, and
    // figures need not be formatted to be read.
    m_figures = std::none_of(m_text.begin(), m_text.end(), [](QChar c) { return c.isLetter(); });
    m_read = 0;
    m_readEarly = false;
    m_matches.clear();
}

bool TReportFinder::Finished() const { return m_doc && m_doc->Complete() && m_read >= m_doc->PageCount(); }

bool TReportFinder::ReadPage()
{
    if (!m_doc || m_text.isEmpty()) return false;
    // "Page n of …" gets its count when the layout ends: pages read before then are read again.
    if (m_readEarly && m_doc->Complete()) {
        m_readEarly = false;
        m_read = 0;
        m_matches.clear();
    }
    if (m_read >= m_doc->PageCount()) return false;
    if (!m_doc->Complete()) m_readEarly = true;
    readPage(m_read++);
    return true;
}

bool TReportFinder::Read(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    while (budgetMs < 0 || clock.elapsed() < budgetMs)
        if (!ReadPage()) return true;
    return !m_doc || m_read >= m_doc->PageCount();
}

void TReportFinder::readPage(int index)
{
    const TReportDocument &doc = *m_doc;
    std::vector<int> origin;
    for (const TDrawItem &it : doc.Page(index).items) {
        if (it.kind != TDrawItem::Text || (it.format >= 0 && !m_figures)) continue;
        const QString text = doc.ItemText(it);
        const QString folded = Fold(text, &origin);
        double x0 = -1;
        for (int at = folded.indexOf(m_text); at >= 0; at = folded.indexOf(m_text, at + int(m_text.size()))) {
            const int from = origin[size_t(at)];
            const size_t past = size_t(at) + size_t(m_text.size());
            // Accents that follow the last character belong to it.
            const int to = past < origin.size() ? origin[past] : int(text.size());
            if (x0 < 0) x0 = doc.ItemTextX(it, text);
            const double left = x0 + doc.TextWidth(it.font, text.left(from));
            const double width = doc.TextWidth(it.font, text.mid(from, to - from));
            m_matches.push_back({index, QRectF(left, it.y, width, it.h)});
        }
    }
}
