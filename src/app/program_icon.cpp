#include "program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace qdv {

QIcon programIcon()
{
    // A strip of film with one frame lit and a step arrow: frames, walked one by one.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(2, 4, 28, 24, QColor(32, 32, 32));
    for (int x = 4; x < 30; x += 5) {
        p.fillRect(x, 6, 3, 2, QColor(192, 192, 192));
        p.fillRect(x, 24, 3, 2, QColor(192, 192, 192));
    }
    p.fillRect(5, 10, 9, 12, QColor(0, 128, 255));
    p.fillRect(18, 10, 9, 12, QColor(96, 96, 96));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 128));
    const QPoint arrow[] = {QPoint(19, 11), QPoint(26, 16), QPoint(19, 21)};
    p.drawPolygon(arrow, 3);
    p.end();
    return QIcon(pixmap);
}

} // namespace qdv
