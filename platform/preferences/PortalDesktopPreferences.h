#pragma once

#include "platform/preferences/DesktopPreferences.h"

#include <QString>

namespace vanto {

// The desktop portal's settings: "reduced-motion" and "contrast" of "org.freedesktop.appearance"
// (1 asks for less motion, for higher contrast) and the desktop's animation switch
// "enable-animations" of "org.gnome.desktop.interface" (false asks for less motion). Read once
// without blocking and then followed through SettingChanged, accepted only from the portal's
// owner. Without a portal, or with values of another shape, both preferences stay off.
class PortalDesktopPreferences : public DesktopPreferences {
    Q_OBJECT
public:
    // An empty connection name means the session bus.
    explicit PortalDesktopPreferences(const QString &connectionName = {}, QObject *parent = nullptr);

    // The process-wide instance on the session bus, created on first use.
    static PortalDesktopPreferences &shared();

    bool reduceMotion() const override;
    bool increasedContrast() const override { return m_contrast; }

private:
    void take(int setting, const QVariant &value);

    bool m_reducedMotion = false;
    bool m_contrast = false;
    bool m_animationsOff = false;
};

} // namespace vanto
