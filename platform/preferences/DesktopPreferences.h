// platform/preferences: the desktop's accessibility preferences (reduce motion, contrast). May
// include platform/portal and base.

#pragma once

#include <QObject>

namespace vanto {

// The desktop's accessibility preferences that views follow: less motion (no fades) and higher
// contrast (stronger borders). Both are off until the desktop says otherwise. Change signals
// arrive on the main thread.
class DesktopPreferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopPreferences() override = default;

    virtual bool reduceMotion() const = 0;
    virtual bool increasedContrast() const = 0;

signals:
    void reduceMotionChanged(bool reduce);
    void increasedContrastChanged(bool increased);
};

} // namespace vanto
