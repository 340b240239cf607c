#pragma once
// What a band holds: an element placed in millimetres from the band's top-left corner.
#include <QRectF>
#include <QString>

class TReportBand;
class TReportLayout;
struct TPreparedBand;

class TReportElement {
public:
    explicit TReportElement(const QString &name) : m_name(name) {}
    virtual ~TReportElement() = default;
    TReportElement(const TReportElement &) = delete;
    TReportElement &operator=(const TReportElement &) = delete;

    const QString &Name() const { return m_name; }
    TReportBand *Band() const { return m_band; }

    // Position and size in millimetres, relative to the band (x from the left margin).
    void SetBounds(double left, double top, double width, double height)
    {
        m_bounds = QRectF(left, top, width, height);
    }
    const QRectF &Bounds() const { return m_bounds; }
    double Left() const { return m_bounds.left(); }
    double Top() const { return m_bounds.top(); }
    double Width() const { return m_bounds.width(); }
    double Height() const { return m_bounds.height(); }

    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }

private:
    friend class TReportBand;
    friend class TReportLayout;
    // Adds what the element prints to one printing of its band (LayoutElements.cpp). Called
    // for hidden elements too: a data text keeps its row's value all the same.
    virtual void layOut(TReportLayout &layout, TPreparedBand &band) = 0;

    QString m_name;
    QRectF m_bounds;
    bool m_visible = true;
    TReportBand *m_band = nullptr;
};
