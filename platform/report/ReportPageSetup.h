#pragma once
// Paper, orientation and margins of a report, in millimetres.
#include <QPageLayout>
#include <QSizeF>

class TPageSetup {
public:
    // Paper size as given in portrait (width < height); the orientation turns it.
    void SetPaper(double widthMM, double heightMM) { m_paper = QSizeF(widthMM, heightMM); }
    void SetA4(QPageLayout::Orientation o = QPageLayout::Portrait)
    {
        m_paper = QSizeF(210, 297);
        m_orientation = o;
    }
    QSizeF Paper() const { return m_paper; }
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    void SetMargins(double all) { m_top = m_bottom = m_left = m_right = all; }
    void SetMargins(double left, double top, double right, double bottom)
    {
        m_left = left; m_top = top; m_right = right; m_bottom = bottom;
    }
    double MarginTop() const { return m_top; }
    double MarginBottom() const { return m_bottom; }
    double MarginLeft() const { return m_left; }
    double MarginRight() const { return m_right; }

    // The page as laid out (orientation applied).
    QSizeF PageSize() const
    {
        return m_orientation == QPageLayout::Landscape ? QSizeF(m_paper.height(), m_paper.width()) : m_paper;
    }
    double PrintableWidth() const { return PageSize().width() - m_left - m_right; }

private:
    QSizeF m_paper{210, 297};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    double m_top = 6.35, m_bottom = 6.35, m_left = 6.35, m_right = 6.35;
};
