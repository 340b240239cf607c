#include "ReportDocument.h"

#include <QPaintDevice>
#include <QPainter>

QString TReportDocument::FontFamily(const QString &family)
{
    // The reports are drawn in the Windows core fonts; the Liberation families have the same
    // widths, so the millimetre layout holds.
    static const struct { const char *from, *to; } map[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto &m : map)
        if (family.compare(QLatin1String(m.from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(m.to);
    return family;
}

QFont TReportDocument::QtFont(const TRFont &f)
{
    QFont font(FontFamily(f.family));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // Unhinted outlines scale linearly, so widths measured once hold on every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

void TReportDocument::RenderPage(int index, QPainter &painter, double dpi, QPointF origin) const
{
    const TReportPage &page = Page(index);
    const double k = dpi / 25.4;
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    // Fonts are sized by the device's resolution; scale them when drawing at another one.
    const double fontScale = deviceDpi > 0 ? dpi / deviceDpi : 1.0;
    auto X = [&](double mm) { return origin.x() + mm * k; };
    auto Y = [&](double mm) { return origin.y() + mm * k; };

    int currentFont = -1;
    QRgb currentColor = 0;
    bool penSet = false;
    std::vector<QFont> scaled;
    scaled.reserve(m_fonts.size());
    for (const auto &f : m_fonts) {
        QFont q = f.font;
        if (std::abs(fontScale - 1.0) > 1e-9) q.setPointSizeF(f.spec.size * fontScale);
        scaled.push_back(q);
    }

    for (const TDrawItem &it : page.items) {
        switch (it.kind) {
        case TDrawItem::Text: {
            if (it.font != currentFont) {
                painter.setFont(scaled[it.font]);
                currentFont = it.font;
            }
            if (!penSet || currentColor != it.color || painter.pen().widthF() != 0) {
                painter.setPen(QPen(QColor::fromRgba(it.color), 0));
                currentColor = it.color;
                penSet = true;
            }
            const QPointF base(X(it.x), Y(it.y + m_fonts[it.font].ascent));
            if (it.clip) {
                painter.save();
                painter.setClipRect(QRectF(X(it.cx), Y(it.y), it.w * k, it.h * k));
                painter.drawText(base, it.text);
                painter.restore();
                currentFont = -1;
                penSet = false;
            } else {
                painter.drawText(base, it.text);
            }
            break;
        }
        case TDrawItem::Line: {
            QPen pen(QColor::fromRgba(it.color), it.pen / 72.0 * dpi);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            penSet = false;
            painter.drawLine(QPointF(X(it.x), Y(it.y)), QPointF(X(it.x + it.w), Y(it.y + it.h)));
            break;
        }
        case TDrawItem::Rect: {
            const QRectF r(X(it.x), Y(it.y), it.w * k, it.h * k);
            if (qAlpha(it.fill)) painter.fillRect(r, QColor::fromRgba(it.fill));
            if (it.pen > 0) {
                painter.setPen(QPen(QColor::fromRgba(it.color), it.pen / 72.0 * dpi));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                penSet = false;
            }
            break;
        }
        case TDrawItem::Image:
            if (it.image >= 0 && size_t(it.image) < m_images.size())
                painter.drawImage(QRectF(X(it.x), Y(it.y), it.w * k, it.h * k), m_images[size_t(it.image)]);
            break;
        }
    }
}

QPicture TReportDocument::PagePicture(int index) const
{
    QPicture pic;
    QPainter p(&pic);
    RenderPage(index, p, pic.logicalDpiY());
    p.end();
    return pic;
}

QImage TReportDocument::PageImage(int index, double dpi) const
{
    const QSize px(qRound(m_pageSize.width() / 25.4 * dpi), qRound(m_pageSize.height() / 25.4 * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    RenderPage(index, p, dpi);
    return img;
}

QStringList TReportDocument::PageTexts(int index) const
{
    QStringList out;
    for (const TDrawItem &it : Page(index).items)
        if (it.kind == TDrawItem::Text && !it.text.isEmpty()) out << it.text;
    return out;
}
