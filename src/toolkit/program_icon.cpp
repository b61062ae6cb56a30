// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <vector>

namespace qdv {

namespace {

    // The picture is drawn on a grid of this many units a side: one unit is one
    // pixel of the 32-pixel icon that the windows show.
    constexpr int kGrid = 32;

    // One filled shape of the picture, in grid units.
    struct Shape
    {
        QColor colour;
        QPolygonF outline;
    };

    QPolygonF box(qreal x, qreal y, qreal w, qreal h)
    {
        return QPolygonF(
            { QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h) });
    }

    // A strip of film with one frame lit and a step arrow: frames, walked one by one.
    const std::vector<Shape> &shapes()
    {
        static const std::vector<Shape> picture = [] {
            const QColor film(32, 32, 32), hole(192, 192, 192);
            std::vector<Shape> s { { film, box(2, 4, 28, 24) } };
            for (int x = 4; x < 30; x += 5) {
                s.push_back({ hole, box(x, 6, 3, 2) });
                s.push_back({ hole, box(x, 24, 3, 2) });
            }
            s.push_back({ QColor(0, 128, 255), box(5, 10, 9, 12) });
            s.push_back({ QColor(96, 96, 96), box(18, 10, 9, 12) });
            s.push_back({ QColor(255, 255, 128),
                QPolygonF({ QPointF(19, 11), QPointF(26, 16), QPointF(19, 21) }) });
            return s;
        }();
        return picture;
    }

} // namespace

QImage programIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The windows' 32-pixel icon keeps its hard pixel edges.
    p.setRenderHint(QPainter::Antialiasing, size != kGrid);
    p.scale(qreal(size) / kGrid, qreal(size) / kGrid);
    p.setPen(Qt::NoPen);
    for (const Shape &shape : shapes()) {
        p.setBrush(shape.colour);
        p.drawPolygon(shape.outline);
    }
    p.end();
    return image;
}

QIcon programIcon()
{
    return QIcon(QPixmap::fromImage(programIconImage(kGrid)));
}

QByteArray programIconSvg()
{
    QByteArray svg = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\" ")
        + QByteArray("width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
              .replace("%1", QByteArray::number(kGrid));
    for (const Shape &shape : shapes()) {
        QByteArray points;
        for (const QPointF &pt : shape.outline)
            points += QByteArray::number(pt.x()) + ',' + QByteArray::number(pt.y()) + ' ';
        svg += "  <polygon fill=\"" + shape.colour.name().toLatin1() + "\" points=\""
            + points.trimmed() + "\"/>\n";
    }
    return svg + "</svg>\n";
}

} // namespace qdv
