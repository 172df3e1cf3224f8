// platform/appearance: the desktop's light or dark scheme and the application's own appearance.
// May include platform/portal and base.

#pragma once

#include <QObject>

namespace vanto {

// Whether the desktop prefers the dark appearance, and when that changes.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    virtual bool isDark() const = 0;

signals:
    // The preference changed; delivered on the main thread.
    void changed();
};

} // namespace vanto
