#pragma once
// Finds a text in a report's laid-out pages as a Portuguese reader types it: without regard
// to case or accents ("joao" finds "João"), within one printed text at a time. Pages are read
// in order as the layout hands them over, so a search can start while the report is still
// being laid out and go on as pages arrive.
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class TReportDocument;

class TReportFinder {
public:
    struct Match {
        int page = 0;     // 0-based
        QRectF box;       // mm from the page's top-left corner: the matched characters
    };

    // Starts over on `doc` for `text` (folded as the reader types it); nothing read yet.
    void Reset(std::shared_ptr<const TReportDocument> doc, const QString &text);
    const QString &Text() const { return m_text; }
    const TReportDocument *Document() const { return m_doc.get(); }

    // Reads the next laid-out page not read yet; false when there is none (yet).
    bool ReadPage();
    // Reads pages for about `budgetMs` milliseconds (negative: every laid-out page); true when
    // every laid-out page has been read.
    bool Read(int budgetMs);
    // Pages read so far (from the first).
    int PagesRead() const { return m_read; }
    // Every page of a complete report has been read: the matches are all there are.
    bool Finished() const;
    // Matches in page order, and in each page in the order the page prints its texts.
    const std::vector<Match> &Matches() const { return m_matches; }

    // A text as it is compared: case folded, accents dropped. `origin`, when given, receives
    // for each folded character the index of the character it comes from.
    static QString Fold(const QString &text, std::vector<int> *origin = nullptr);

private:
    void readPage(int index);
    std::shared_ptr<const TReportDocument> m_doc;
    QString m_text;            // folded
    bool m_figures = true;     // the text can be part of a formatted figure
    int m_read = 0;
    bool m_readEarly = false;  // a page was read before the page count was known
    std::vector<Match> m_matches;
};
