// core/AppKit: geometry shared by the windows of the core views. Includes only Qt.

#pragma once

#include <QList>
#include <QRectF>

class QScreen;

namespace vanto {

// The one place where Qt's screen coordinates (origin at the top left, y down) meet the y-up
// points the placement code works in (origin at the bottom left of the primary screen, y up). The conversion is its own
// inverse; `primaryBottom` is the primary screen's lower edge in Qt coordinates.
class ScreenGeometry {
public:
    static QRectF flipped(const QRectF &rect, double primaryBottom);

    // The same over the primary screen of the running application.
    static QRectF toDesign(const QRectF &qtRect);
    static QRectF toQt(const QRectF &designRect);
    // The available (visible) frames of every screen, in y-up points, in Qt's order.
    static QList<QRectF> visibleFrames();
    // The screen whose visible frame is exactly `designFrame`, or none.
    static QScreen *screenWithVisibleFrame(const QRectF &designFrame);
};

} // namespace vanto
