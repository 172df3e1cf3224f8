/*
 * Converts rectangles between Qt's screen coordinates and y-up ones by mirroring them about the
 * primary screen's lower edge, which is read afresh at each call.
 */
#include "core/AppKit/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace vanto {

namespace {

double primaryBottom()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect geometry = primary->geometry();
    // QRect::bottom() would give one less than this edge.
    return geometry.y() + geometry.height();
}

} // namespace

QRectF ScreenGeometry::flipped(const QRectF &rect, double bottom)
{
    // With bottom 1080, a rectangle at y 100 and height 200 goes to y 780, and the same step takes
    // it back to 100.
    return QRectF(rect.x(), bottom - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRectF ScreenGeometry::toDesign(const QRectF &qtRect)
{
    return flipped(qtRect, primaryBottom());
}

QRectF ScreenGeometry::toQt(const QRectF &designRect)
{
    return flipped(designRect, primaryBottom());
}

QList<QRectF> ScreenGeometry::visibleFrames()
{
    QList<QRectF> frames;
    for (const QScreen *screen : QGuiApplication::screens())
        frames << toDesign(QRectF(screen->availableGeometry()));
    return frames;
}

QScreen *ScreenGeometry::screenWithVisibleFrame(const QRectF &designFrame)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        // Both sides come from the same conversion, so a frame from visibleFrames() matches until
        // the screens change.
        if (toDesign(QRectF(screen->availableGeometry())) == designFrame)
            return screen;
    }
    return nullptr;
}

} // namespace vanto
