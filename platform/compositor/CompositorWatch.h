// platform/compositor: whether a compositing manager runs, so that translucent pixels show what
// lies below. May include platform/x11 and base.

#pragma once

#include <QObject>

namespace vanto {

// Whether windows get per-pixel transparency now, and when that changes. Without a compositing
// manager a translucent pixel shows as black: windows then paint opaque backgrounds and cut
// their rounded corners with a window shape.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CompositorWatch() override = default;

    virtual bool isCompositing() const = 0;

signals:
    // A compositing manager started or stopped; delivered on the main thread. What the listeners
    // ask of the window system goes out to it before the next event.
    void compositingChanged(bool compositing);
};

} // namespace vanto
