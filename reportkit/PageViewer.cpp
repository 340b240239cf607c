#include "reportkit/PageViewer.h"

#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/report/BandReport.h"
#include "platform/report/ReportDocument.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace {
constexpr double kScreenDpi = 96.0;   // 100 % shows the paper at its size on a 96 dpi screen
// Layout time per turn of the event loop: short enough for the window to follow the mouse.
constexpr int kSliceMs = 25;
// A layout longer than this shows the busy cursor over the page.
constexpr int kBusyAfterMs = 500;
constexpr int kStatusEveryMs = 200;
}

TPageViewer::TPageViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Dark);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::NoFocus);
    // One slice per turn of the event loop, the window's own events in between: a zero
    // interval may fire twice in one turn.
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setSingleShot(true);
    m_layoutTimer->setTimerType(Qt::PreciseTimer);
    m_layoutTimer->setInterval(1);
    ConnectGuarded(m_layoutTimer, &QTimer::timeout, this, [this] { layoutTick(); });
}

TPageViewer::~TPageViewer() = default;

void TPageViewer::SetReport(TReport *report)
{
    StopGeneration();
    m_report = report;
    m_doc.reset();
    m_page = 0;
    m_cachePage = -1;
    m_clickPage = m_markPage = m_highlightPage = -1;
    updateGeometry();
    viewport()->update();
}

void TPageViewer::GenerateReport()
{
    if (!m_report) return;
    StopGeneration();
    setStatus(QStringLiteral("Gerando páginas..."));
    m_generation = m_report->StartGeneration();
    m_layoutClock.start();
    SetDocument(m_generation->Document());
    // The first page at once (a short report whole); the rest from the event loop.
    do layoutSlice(kSliceMs);
    while (m_generation && PageCount() == 0);
    showPage(0);
}

void TPageViewer::layoutSlice(int budgetMs)
{
    m_inSlice = true;
    bool done = false;
    try {
        done = m_generation->Step(budgetMs);
    } catch (...) {
        m_inSlice = false;
        StopGeneration();
        throw;
    }
    m_inSlice = false;
    if (done) {
        m_generation.reset();
        m_layoutTimer->stop();
        unsetCursor();
        // The shown page now reads its final "page n of m".
        m_cachePage = -1;
        viewport()->update();
    } else {
        m_layoutTimer->start();
        if (!testAttribute(Qt::WA_SetCursor) && m_layoutClock.elapsed() > kBusyAfterMs) setCursor(Qt::BusyCursor);
    }
    pagesChanged();
    emit PagesAdded();
}

void TPageViewer::layoutTick()
{
    // A message box of a band handler would turn the event loop inside a slice.
    if (!m_generation || m_inSlice) return;
    layoutSlice(kSliceMs);
}

void TPageViewer::FinishGeneration()
{
    if (!m_generation) return;
    TWaitCursor wait;
    layoutSlice(-1);
}

void TPageViewer::StopGeneration()
{
    m_layoutTimer->stop();
    unsetCursor();
    m_generation.reset();
}

void TPageViewer::SetDocument(std::shared_ptr<TReportDocument> doc)
{
    m_doc = std::move(doc);
    m_cachePage = -1;
    m_clickPage = m_markPage = m_highlightPage = -1;
    showPage(0);
}

void TPageViewer::pagesChanged()
{
    const int count = PageCount();
    if (count == 0) return;
    // The first page may have come in this slice; a page shown stays where it is.
    if (m_page >= count) showPage(m_page);
    // A few times a second is enough to see the count grow; the final count at once.
    if (m_generation && m_statusClock.isValid() && m_statusClock.elapsed() < kStatusEveryMs) return;
    m_statusClock.start();
    setStatus(statusText());
}

int TPageViewer::PageCount() const { return m_doc ? m_doc->PageCount() : 0; }

void TPageViewer::FirstPage() { GotoPage(1); }
void TPageViewer::PriorPage() { GotoPage(AbsolutePageNo() - 1); }
void TPageViewer::NextPage() { GotoPage(AbsolutePageNo() + 1); }
void TPageViewer::LastPage() { GotoPage(PageCount()); }
void TPageViewer::GotoPage(int page) { showPage(page - 1); }

void TPageViewer::showPage(int index)
{
    const int count = PageCount();
    m_page = count > 0 ? qBound(0, index, count - 1) : 0;
    updateGeometry();
    viewport()->update();
    emit PageChange();
    if (count > 0) setStatus(statusText());
}

QString TPageViewer::statusText() const
{
    // While the layout runs the count is what has been laid out so far.
    const QString status = QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(PageCount());
    return m_doc && !m_doc->Complete() ? status + QStringLiteral("…") : status;
}

void TPageViewer::setStatus(const QString &s)
{
    if (s == m_status) return;
    m_status = s;
    emit StatusChange();
}

void TPageViewer::SetZoomSetting(TZoomSetting z)
{
    m_zoomSetting = z;
    updateGeometry();
    viewport()->update();
}

void TPageViewer::SetZoomPercentage(int percent)
{
    m_percentage = qBound(1, percent, 1000);
    SetZoomSetting(zsPercentage);
}

QSizeF TPageViewer::pageSizePx(double zoom) const
{
    const QSizeF mm = m_doc ? m_doc->PageSize() : QSizeF(210, 297);
    return QSizeF(mm.width() / 25.4 * kScreenDpi * zoom, mm.height() / 25.4 * kScreenDpi * zoom);
}

double TPageViewer::Zoom() const
{
    if (m_zoomSetting == zsPercentage) return m_percentage / 100.0;
    // Fitted from the whole widget, so that the scroll bars coming and going do not change
    // the zoom; a page taller than the view keeps room for the vertical bar.
    const QSizeF full = pageSizePx(1.0);
    const QRect area = contentsRect();
    const double bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const double availH = area.height() - 2 * PageBorder;
    double availW = area.width() - 2 * PageBorder;
    if (m_zoomSetting == zsWholePage)
        return std::max(0.05, std::min(availW / full.width(), availH / full.height()));
    if (full.height() * (availW / full.width()) > availH) availW -= bar;
    return std::max(0.05, availW / full.width());
}

int TPageViewer::ClientHeight() const { return viewport()->height(); }

void TPageViewer::updateGeometry()
{
    const QSizeF page = pageSizePx(Zoom());
    const int contentW = int(page.width()) + 2 * PageBorder;
    const int contentH = int(page.height()) + 2 * PageBorder;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    h->setPageStep(viewport()->width());
    v->setPageStep(viewport()->height());
    h->setRange(0, std::max(0, contentW - viewport()->width()));
    v->setRange(0, std::max(0, contentH - viewport()->height()));
}

void TPageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGeometry();
}

void TPageViewer::scrollContentsBy(int, int) { viewport()->update(); }

void TPageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!m_doc || PageCount() == 0) return;
    const double zoom = Zoom();
    if (m_cachePage != m_page || std::abs(m_cacheZoom - zoom) > 1e-9) {
        // Drawing a page formats its values: a failure reaches the error dialog after the paint.
        m_cache = QImage();
        m_cachePage = m_page;
        m_cacheZoom = zoom;
        Application()->GuardLater(this, [&] { m_cache = m_doc->PageImage(m_page, kScreenDpi * zoom); });
    }
    if (m_cache.isNull()) return;
    const QPoint origin = pageOrigin(m_cache.width());
    const int x = origin.x(), y = origin.y();
    p.fillRect(QRect(x + 3, y + 3, m_cache.width(), m_cache.height()), QColor(0, 0, 0, 60));
    p.drawImage(x, y, m_cache);
    // Marks of the view, over the page's picture: the clicked line, the found text.
    p.setRenderHint(QPainter::Antialiasing);
    if (m_markPage == m_page) {
        p.setPen(QPen(QColor(30, 90, 200, 200), 1));
        p.setBrush(QColor(60, 130, 230, 45));
        p.drawRect(viewportBox(m_mark));
    }
    if (m_highlightPage == m_page) {
        p.setPen(QPen(QColor(220, 110, 0), 1.5));
        p.setBrush(QColor(255, 200, 0, 110));
        p.drawRect(viewportBox(m_highlight.adjusted(-0.4, -0.2, 0.4, 0.2)));
    }
}

QRectF TPageViewer::viewportBox(const QRectF &mm) const
{
    const double pxPerMM = kScreenDpi * Zoom() / 25.4;
    const QPointF origin = pageOrigin(qRound(pageSizePx(Zoom()).width()));
    return QRectF(origin + mm.topLeft() * pxPerMM, mm.size() * pxPerMM);
}

void TPageViewer::ShowArea(int pageIndex, const QRectF &mm)
{
    if (pageIndex != m_page) showPage(pageIndex);
    const QRectF box = viewportBox(mm);
    // Brought in at a third of the view from its top (or left), where the eye looks first.
    QScrollBar *v = verticalScrollBar();
    if (box.top() < 0 || box.bottom() > viewport()->height())
        v->setValue(v->value() + int(box.top()) - viewport()->height() / 3);
    QScrollBar *h = horizontalScrollBar();
    if (box.left() < 0 || box.right() > viewport()->width())
        h->setValue(h->value() + int(box.left()) - viewport()->width() / 3);
}

void TPageViewer::ScrollTo(int pageIndex, double yMM)
{
    if (pageIndex != m_page) showPage(pageIndex);
    verticalScrollBar()->setValue(qRound(yMM * kScreenDpi * Zoom() / 25.4));
}

void TPageViewer::SetHighlight(int pageIndex, const QRectF &mm)
{
    m_highlightPage = pageIndex;
    m_highlight = mm;
    viewport()->update();
}

void TPageViewer::ClearHighlight()
{
    if (m_highlightPage < 0) return;
    m_highlightPage = -1;
    viewport()->update();
}

QPoint TPageViewer::pageOrigin(int width) const
{
    const int contentW = width + 2 * PageBorder;
    int x = PageBorder - horizontalScrollBar()->value();
    if (contentW < viewport()->width()) x = (viewport()->width() - width) / 2;
    return QPoint(x, PageBorder - verticalScrollBar()->value());
}

QPointF TPageViewer::pageMM(QPoint viewportPos) const
{
    const double pxPerMM = kScreenDpi * Zoom() / 25.4;
    // As wide as the page's picture is drawn.
    const int width = qRound(pageSizePx(Zoom()).width());
    return QPointF(viewportPos - pageOrigin(width)) / pxPerMM;
}

QVariant TPageViewer::TagAt(QPoint viewportPos) const
{
    if (!m_doc || PageCount() == 0) return {};
    return m_doc->TagAt(m_page, pageMM(viewportPos));
}

QVariant TPageViewer::ClickedTag() const
{
    if (!m_doc || m_clickPage < 0) return {};
    return m_doc->TagAt(m_clickPage, m_clickMM);
}

void TPageViewer::mousePressEvent(QMouseEvent *event)
{
    if (m_doc && PageCount() > 0) {
        m_clickPage = m_page;
        m_clickMM = pageMM(event->position().toPoint());
        // The line marked is the one the tag comes from: the innermost tagged band there.
        const TTaggedArea *inner = nullptr;
        for (const TTaggedArea &t : m_doc->Page(m_page).tagged) {
            if (!t.rect.contains(m_clickMM)) continue;
            if (!inner || t.rect.width() * t.rect.height() < inner->rect.width() * inner->rect.height()) inner = &t;
        }
        m_markPage = inner && inner->tag.isValid() ? m_page : -1;
        if (inner) m_mark = inner->rect;
        viewport()->update();
        emit LineClicked();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TPageViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QVariant tag = TagAt(event->position().toPoint());
    if (tag.isValid()) emit TagDoubleClicked(tag);
}

bool TPageViewer::Print()
{
    if (!m_report) return false;
    FinishGeneration();
    QPrinter printer(QPrinter::HighResolution);
    m_report->SetUpPrinter(printer);
    if (!m_report->ExecPrintDialog(printer)) return false;
    m_report->PrintToPrinter(printer);
    return true;
}
