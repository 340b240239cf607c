// Draws the error dialog's pictures (background and icon) as PNG files. Run by hand when the
// artwork changes; the PNGs are committed and compiled in as resources.
//
//   g++ -std=c++17 -fPIC draw_erro_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_erro_images
//   /tmp/draw_erro_images data/images
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// 479 x 209: a quiet slate panel on the left with soft ripples, white writing area, thin frame
// (the window has no border of its own).
QImage background()
{
    QImage img(479, 209, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF panel(0, 0, 146, 209);
    QLinearGradient g(panel.topLeft(), panel.bottomLeft());
    g.setColorAt(0, QColor(0xEE, 0xF2, 0xF7));
    g.setColorAt(1, QColor(0xD9, 0xE2, 0xEC));
    p.fillRect(panel, g);
    p.save();
    p.setClipRect(panel);
    for (int i = 0; i < 4; ++i) {
        const double r = 44 + 30 * i;
        p.setPen(QPen(QColor(0xCF, 0xDA, 0xE6, 150 - 28 * i), 9));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(34, 182), r, r);
    }
    p.restore();
    p.setPen(QPen(QColor(0xC6, 0xD1, 0xDD), 1));
    p.drawLine(QPointF(146.5, 0), QPointF(146.5, 209));

    // Accent across the top and a hairline under the heading area.
    p.fillRect(QRectF(0, 0, 479, 3), QColor(0x5B, 0x7D, 0xA3));
    p.setPen(QPen(QColor(0xE2, 0xE7, 0xEE), 1));
    p.drawLine(QPointF(159, 64.5), QPointF(464, 64.5));

    // Frame: the last row of the picture falls outside the 208-pixel window.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x8E, 0xA2, 0xB8), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 478, 207);
    return img;
}

// 48 x 49: a soft terracotta disc with a white exclamation mark: noticeable, not alarming.
QImage icon()
{
    QImage img(48, 49, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QRadialGradient shadow(QPointF(24, 44.5), 16);
    shadow.setColorAt(0, QColor(40, 50, 70, 60));
    shadow.setColorAt(1, QColor(40, 50, 70, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(24, 44.5), 17, 4);

    const QPointF c(24, 22.5);
    QLinearGradient disc(QPointF(24, 2), QPointF(24, 43));
    disc.setColorAt(0, QColor(0xE8, 0x9A, 0x7E));
    disc.setColorAt(1, QColor(0xC2, 0x5E, 0x48));
    p.setBrush(disc);
    p.setPen(QPen(QColor(0xAE, 0x52, 0x3F), 1));
    p.drawEllipse(c, 20, 20);

    // A gentle highlight on the upper half.
    QLinearGradient shine(QPointF(24, 3), QPointF(24, 22));
    shine.setColorAt(0, QColor(255, 255, 255, 90));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QPointF(24, 13), 14, 9);

    p.setBrush(Qt::white);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(21.2, 9.5, 5.6, 17.5), 2.8, 2.8);
    p.drawPath(bar);
    p.drawEllipse(QPointF(24, 33), 3.2, 3.2);
    return img;
}

}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = background().save(dir + QStringLiteral("/erro_fundo.png"))
                 && icon().save(dir + QStringLiteral("/erro_icone.png"));
    if (!ok) std::fprintf(stderr, "cannot write the pictures into %s\n", qPrintable(dir));
    return ok ? 0 : 1;
}
