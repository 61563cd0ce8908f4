/*
 * Draws the application icon in code on a 32-unit grid, scaled to each requested size. AppIcon
 * collects several sizes into one QIcon so Qt can pick the nearest one.
 */
#include "qxAppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QPainterPath HouseShape(const QRectF& r)
{
    QPainterPath p;
    const double w = r.width(), h = r.height();
    // Apex at top centre, eaves at 45% of the height, and walls set in by 12% of the width on each
    // side.
    p.moveTo(r.left() + w * 0.5, r.top());
    p.lineTo(r.right(), r.top() + h * 0.45);
    p.lineTo(r.right() - w * 0.12, r.top() + h * 0.45);
    p.lineTo(r.right() - w * 0.12, r.bottom());
    p.lineTo(r.left() + w * 0.12, r.bottom());
    p.lineTo(r.left() + w * 0.12, r.top() + h * 0.45);
    p.lineTo(r.left(), r.top() + h * 0.45);
    p.closeSubpath();
    return p;
}

QImage AppIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // At size 64, s is 2, so the rounded square is 60 px wide at (2,2) with corner radius 12.
    const double s = size / 32.0;
    p.setBrush(QColor(38, 70, 112));
    p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 6 * s, 6 * s);
    p.setBrush(QColor(240, 176, 72));
    p.drawPath(HouseShape(QRectF(6 * s, 5 * s, 20 * s, 21 * s)));
    p.end();
    return image;
}

QIcon AppIcon()
{
    // The function-local static is built once, on the first call.
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            result.addPixmap(QPixmap::fromImage(AppIconImage(size)));
        return result;
    }();
    return icon;
}
