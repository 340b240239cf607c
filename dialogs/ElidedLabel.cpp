/*
 * Paints the text on one line, elided on the right when too wide, and answers tooltip requests
 * itself; IsElided() and paintEvent() measure with the same font and contents rectangle, so the
 * whole text pops up when the drawn one is shortened.
 */
#include "dialogs/ElidedLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent) {}

bool TElidedLabel::IsElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool TElidedLabel::event(QEvent *event)
{
    // The tooltip is the whole text only while the label shortens it.
    if (event->type() == QEvent::ToolTip) {
        if (IsElided()) QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else QToolTip::hideText();
        // Handled in both cases, so a toolTip() set on the label is not shown.
        return true;
    }
    return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown,
                          foregroundRole());
}
