/*
 * Paints a fully opaque source through a pixmap and leaves lower opacities to Qt's effect.
 */
#include "app/Views/Components/LayerFadeEffect.h"

#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QTransform>

namespace vanto {

void LayerFadeEffect::draw(QPainter *painter)
{
    if (opacity() < 1.0) {
        QGraphicsOpacityEffect::draw(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->save();
    // The pixmap and offset are already in device coordinates, so the painter's transform must not
    // apply again.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace vanto
