#pragma once
// Where a point of the page shown in a page viewer lies on the screen, worked out as a user
// sees it: the page drawn at 96 dpi times the zoom, a free border around it, centred when it is
// narrower than the view, moved by the scroll bars.
#include "platform/report/ReportDocument.h"
#include "reportkit/PageViewer.h"

#include <QScrollBar>

// `mm` from the page's top-left corner; the answer in the viewer's viewport.
inline QPoint onScreen(const TPageViewer *v, QPointF mm)
{
    const double px = 96.0 * v->Zoom() / 25.4;
    const int width = qRound(v->Document()->PageSize().width() * px);
    int x = TPageViewer::PageBorder - v->HorzScrollBar()->value();
    if (width + 2 * TPageViewer::PageBorder < v->viewport()->width()) x = (v->viewport()->width() - width) / 2;
    const int y = TPageViewer::PageBorder - v->VertScrollBar()->value();
    return QPoint(x + qRound(mm.x() * px), y + qRound(mm.y() * px));
}
