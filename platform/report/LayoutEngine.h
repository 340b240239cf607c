#pragma once
// The layout pass's own types, shared by its sources (Layout.cpp: the run over rows and pages;
// LayoutText.cpp: text measuring and fitting; LayoutElements.cpp: what each element prints).
// Not for the engine's callers: they include Report.h.
#include "Report.h"
#include "ReportDocument.h"
#include "ReportRunState.h"

#include <QDateTime>
#include <QHash>

#include <unordered_map>
#include <vector>

namespace ReportLayout {
constexpr double kEps = 1e-6;

// A printed figure never loses a digit and is never drawn over a rule or another text. The
// figures of one printed line that do not fit their boxes shrink together, a quarter point at a
// time, so the line keeps one face and size; below kNarrowBelow the family's narrow face is
// taken where one is installed; kFitFloorPt is the smallest size read at a glance. Past that
// floor a figure takes the free space beside its box (leftwards for right-aligned text,
// rightwards for left-aligned, both ways for centred) and, where there is not enough, shrinks
// further rather than print over its neighbour; the log names it. No device clips it.
constexpr double kFitFloorPt = 5.0;
constexpr double kNarrowBelow = 6.0;  // points
constexpr double kFitStep = 0.25;     // points
constexpr double kFitGap = 0.5;       // mm kept free between a widened figure and what is beside it
constexpr double kFitSlack = 0.05;    // mm: what the devices let run past a box
}

// A band's content before it is placed: items relative to the band's top.
struct TPreparedBand {
    std::vector<TDrawItem> items;
    std::vector<TRSubReport *> subs;
    double height = 0;
    bool heldBack = false;    // a repeated value was left out
    // The items of growing texts (stretching memos, wrapped fields): where a band is taller
    // than the page, these continue on the next pages while the rest stays on the first part.
    std::vector<size_t> flow;
    // What the elements read while the band is laid out.
    TReportPipeline *pipe = nullptr;    // the band's report's own
    bool inDetail = false;
    bool repeatAll = false;             // print repeated values all the same
    // Texts that may be wider than their boxes, fitted once the band holds everything
    // (TReportLayout::fitBand); figures share one size per printed line.
    struct Fit {
        size_t item;
        const TRTextElement *element;
        bool figure;
        bool mayOverflow;   // false: a figure surely inside its box, kept for its line's size
    };
    std::vector<Fit> fits;
};

// Rolls the layout back to the start of a kept-together group (level), or to where a footer
// that would start a page alone goes back to (level -1).
struct TLayoutRollback {
    const void *body;
    int level;
};


class TReportLayout {
public:
    explicit TReportLayout(TReport &report) : m_main(report), m_doc(std::make_shared<TReportDocument>()) {}
    // Lays out rows for about `budgetMs` (to the end when negative); true when done.
    bool Step(int budgetMs);
    bool Finished() const { return m_finished; }
    const std::shared_ptr<TReportDocument> &Document() const { return m_doc; }

    // For the elements laying themselves out (TReportElement::layOut).
    // Where the band's x = 0 lies on the page (a sub-report's band is offset by its place).
    double originX() const { return m_left + m_xOffset; }
    double lineSpacing(int font) const { return m_doc->m_fonts[size_t(font)].lineSpacing; }
    int fontIndex(const TRFont &f);
    double textWidth(int font, const QString &text);
    QStringList wrap(int font, const QString &text, double widthMM);
    void emitText(TPreparedBand &p, const TRTextElement *e, const QString &text, double top, double boxHeight,
                  bool figure = false);
    void fitText(TDrawItem &it, const QString &text);
    void fitNumber(TPreparedBand &p, const TRTextElement *e);
    void fitBand(TPreparedBand &p);
    TDrawItem textItem(const TRTextElement *e, double top, double boxHeight);
    qint16 formatIndex(const TRTextElement *e);
    int fieldIndex(const void *key, TReportPipeline *pipe, const QString &field);
    QString fieldText(const TRTextElement *e, TReportPipeline *pipe, const QString &field);
    TCalcState &calcState(const TRDBCalc *c) { return m_state->calcs[size_t(m_state->slot.at(c))]; }
    TTextState &textState(const TRDBText *t) { return m_state->texts[size_t(m_state->slot.at(t))]; }
    int imageIndex(const QImage &img);


private:
    struct Snapshot {
        bool active = false;
        bool atTop = false;
        bool retried = false;
        int level = 0;             // the break level of the row it was taken at
        size_t pages = 0, items = 0, tagged = 0, groupStarts = 0;
        double y = 0, bodyTop = 0, xOffset = 0;
        int rec = 0;
        std::vector<TCalcState> calcs;
        std::vector<TTextState> texts;
        std::vector<TGroupStart> pendingStarts;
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
    void prepare(TReportBand *band, TPreparedBand &out, bool repeatAll = false);
    void resolveStretchingRules(TPreparedBand &p);
    void makeRoom(TReportBand *band, const TPreparedBand &p);
    void flowBand(const TPreparedBand &p, const QVariant &tag);
    void tagArea(const QVariant &tag, double top, double height);
    void keepFooterWithRows(TReportBand *footer);
    void markRowStart(BodyRun &b, int level);
    void append(const TPreparedBand &p, double y);
    void newPage();
    void finishPage();
    void requestBreak();
    void takeSnapshot(Snapshot &s, int rec, const QStringList &prevKeys, bool havePrev);
    void restore(const Snapshot &s);

    QString breakKey(TReportPipeline *pipe, const TReportGroup *g);
    QString systemText(TRSystemVariable::VarType type, const QString &pattern, int page, const QString &count) const;
    static void mergeRules(TReportPage &page);
    // Fitting texts to their boxes (LayoutText.cpp).
    struct Fitting;
    int sizedFont(const TRFont &design, const QString &family, double size);
    double sizeThatFits(const TRFont &design, const QString &family, const QString &text, double width,
                        double floorPt);
    void setFont(TDrawItem &it, int font);
    void widenIntoFreeSpace(TPreparedBand &p, const TPreparedBand::Fit &fit, const QString &text, double floorPt);
    QString narrowFamily(const QString &family);

    TReport &m_main;
    std::shared_ptr<TReportDocument> m_doc;
    std::shared_ptr<TReportRunState> m_state;
    std::unique_ptr<BodyRun> m_mainRun;   // between steps
    bool m_started = false;
    bool m_finished = false;
    std::vector<PendingCount> m_pendingCounts;
    std::vector<Body *> m_bodies;        // innermost last
    std::vector<const TReportBand *> m_detailsOnPage;   // detail bands placed on this page
    // Groups of the main report that started at the current row: they start where the first
    // band of the row that prints anything is placed (a header, or the row itself).
    std::vector<TGroupStart> m_pendingStarts;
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
    QHash<QString, QString> m_narrow;                 // family -> its installed narrow face, or empty
    std::unordered_map<const void *, bool> m_fitLogged;   // elements the log has named
    QHash<qint64, int> m_imageIndex;                  // by the image's cache key
    QHash<QByteArray, int> m_imageByContent;          // by a digest of its pixels

    QSizeF m_pageSize;
    double m_left = 0, m_top = 0, m_bottom = 0;
    double m_xOffset = 0;
    double m_y = 0, m_bodyTop = 0, m_bodyBottom = 0;
    int m_page = -1;
    QDateTime m_printTime;
};
