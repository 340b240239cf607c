#pragma once
// The report page viewer: shows one page of a report's laid-out pages at a zoom (fit to the
// page width, whole page, or a percentage), centred on a grey desk with a free border,
// with scroll bars when the page is larger than the view.
//
// A long report shows its first page at once: the rest is laid out in slices from the event
// loop while the user pages and zooms, and the page count in the status grows until the
// layout ends ("Página 1 de 37…", then "Página 1 de 412").
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>

#include <memory>

class QScrollBar;
class TReport;
class TReportDocument;
class TReportGeneration;
class QTimer;

class TPageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum TZoomSetting { zsWholePage, zsPageWidth, zsPercentage };
    Q_ENUM(TZoomSetting)

    explicit TPageViewer(QWidget *parent = nullptr);
    ~TPageViewer() override;

    TReport *Report() const { return m_report; }
    void SetReport(TReport *report);
    // Lays the report out as far as its first page and shows it; the rest follows from the
    // event loop. Errors of the report propagate (here, or to the module's exception handler
    // when they arise later; the pages laid out so far stay).
    void GenerateReport();
    // The layout is still under way.
    bool Generating() const { return m_generation != nullptr; }
    // Lays out the rest at once (printing needs every page).
    void FinishGeneration();
    // Drops a layout under way (the window closes).
    void StopGeneration();
    // Shows already laid-out pages.
    void SetDocument(std::shared_ptr<TReportDocument> doc);
    std::shared_ptr<TReportDocument> Document() const { return m_doc; }

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Pages outside 1..count show the nearest page.
    void GotoPage(int page);
    int AbsolutePageNo() const { return m_page + 1; }
    int PageCount() const;
    QString Status() const { return m_status; }

    TZoomSetting ZoomSetting() const { return m_zoomSetting; }
    void SetZoomSetting(TZoomSetting z);
    int ZoomPercentage() const { return m_percentage; }
    // Sets the percentage and switches to percentage mode.
    void SetZoomPercentage(int percent);
    // The zoom in effect (1.0 = 100 %).
    double Zoom() const;

    // Prints the shown pages after the report's print dialog. False when cancelled.
    bool Print();

    // The scroll box: its bars and the height of its client area.
    QScrollBar *VertScrollBar() const { return verticalScrollBar(); }
    QScrollBar *HorzScrollBar() const { return horizontalScrollBar(); }
    int ClientHeight() const;

    static constexpr int PageBorder = 30;

    // What the printed line under a point of the viewport stands for (its band's tag);
    // invalid off the page or on a line that stands for nothing.
    QVariant TagAt(QPoint viewportPos) const;
    // The same for the point last clicked (any button): it stays on its line while the user
    // scrolls, pages or zooms, until the next click.
    QVariant ClickedTag() const;
    // The line last clicked stands for something and is shown marked.
    bool LineMarked() const { return m_markPage >= 0; }

    // Shows page `pageIndex` (0-based) scrolled so that `mm` (from the page's top-left corner)
    // is in view; a box already in view does not move the page.
    void ShowArea(int pageIndex, const QRectF &mm);
    // Shows page `pageIndex` with the height `yMM` at the top of the view.
    void ScrollTo(int pageIndex, double yMM);
    // A box of a page drawn over in the view only (a found text); the page itself, and what
    // prints, stay as they are.
    void SetHighlight(int pageIndex, const QRectF &mm);
    void ClearHighlight();
    int HighlightPage() const { return m_highlightPage; }
    QRectF HighlightBox() const { return m_highlight; }

signals:
    void PageChange();
    void StatusChange();
    // A click marked a line, or none.
    void LineClicked();
    // The layout handed over more pages (the count may stay: the last ones may be final now).
    void PagesAdded();
    // A double click on a line that stands for something.
    void TagDoubleClicked(const QVariant &tag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Where the shown page's top-left corner lies in the viewport, for a page `width` pixels wide.
    QPoint pageOrigin(int width) const;
    // The point of the viewport in millimetres on the shown page.
    QPointF pageMM(QPoint viewportPos) const;
    QSizeF pageSizePx(double zoom) const;
    void updateGeometry();
    void setStatus(const QString &s);
    void showPage(int index);
    QString statusText() const;
    void layoutSlice(int budgetMs);
    void layoutTick();
    void pagesChanged();

    TReport *m_report = nullptr;
    std::shared_ptr<TReportDocument> m_doc;
    int m_page = 0;
    TZoomSetting m_zoomSetting = zsPageWidth;
    int m_percentage = 100;
    QString m_status;
    QImage m_cache;
    int m_cachePage = -1;
    double m_cacheZoom = 0;
    std::unique_ptr<TReportGeneration> m_generation;
    QTimer *m_layoutTimer;
    QElapsedTimer m_layoutClock;
    QElapsedTimer m_statusClock;     // since the count was last shown
    bool m_inSlice = false;
    int m_clickPage = -1;       // where the last click landed: page and millimetres
    QPointF m_clickMM;
    int m_markPage = -1;        // the clicked line, when it stands for something
    QRectF m_mark;
    int m_highlightPage = -1;
    QRectF m_highlight;
    // A box of the shown page in viewport pixels.
    QRectF viewportBox(const QRectF &mm) const;
};
