#pragma once
// The elements that draw: rules, rectangles and pictures.
#include "ReportElement.h"

#include <QColor>
#include <QImage>

class TRLine : public TReportElement {
public:
    enum Orientation { Horizontal, Vertical };
    using TReportElement::TReportElement;
    // A horizontal line runs along the top of its bounds, a vertical one along the left.
    Orientation LineOrientation() const { return m_orientation; }
    void SetOrientation(Orientation o) { m_orientation = o; }
    double Weight() const { return m_weight; }          // points
    void SetWeight(double pt) { m_weight = pt; }
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c) { m_color = c; }
    // A vertical line reaches the bottom of its band when the band grows.
    bool StretchWithParent() const { return m_stretch; }
    void SetStretchWithParent(bool on) { m_stretch = on; }

    // Convenience: a horizontal line of `length` mm at (left, top) / vertical of `length`.
    void SetHorizontal(double left, double top, double length)
    {
        m_orientation = Horizontal;
        SetBounds(left, top, length, 0);
    }
    void SetVertical(double left, double top, double length)
    {
        m_orientation = Vertical;
        SetBounds(left, top, 0, length);
    }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    Orientation m_orientation = Horizontal;
    double m_weight = 0.75;
    QColor m_color = Qt::black;
    bool m_stretch = false;
};

class TRShape : public TReportElement {
public:
    using TReportElement::TReportElement;
    QColor BrushColor() const { return m_brush; }
    void SetBrushColor(const QColor &c) { m_brush = c; }
    bool Outline() const { return m_outline; }
    void SetOutline(bool on) { m_outline = on; }
    QColor PenColor() const { return m_pen; }
    void SetPenColor(const QColor &c) { m_pen = c; }
    double PenWeight() const { return m_penWeight; }
    void SetPenWeight(double pt) { m_penWeight = pt; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
    double m_penWeight = 0.75;
    bool m_outline = true;
};

class TRImage : public TReportElement {
public:
    using TReportElement::TReportElement;
    const QImage &Picture() const { return m_image; }
    void SetPicture(const QImage &img) { m_image = img; }
    void ClearPicture() { m_image = QImage(); }
    // Stretch: scaled to the box; otherwise printed at its own size (clipped to the box).
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on) { m_stretch = on; }
    bool MaintainAspectRatio() const { return m_aspect; }
    void SetMaintainAspectRatio(bool on) { m_aspect = on; }
    bool Center() const { return m_center; }
    void SetCenter(bool on) { m_center = on; }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    QImage m_image;
    bool m_stretch = true;
    bool m_aspect = true;
    bool m_center = true;
};
