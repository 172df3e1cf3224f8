#pragma once

#include "platform/preferences/DesktopPreferences.h"

#include <QString>

#include <memory>
#include <optional>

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
    ~PortalDesktopPreferences() override;

    // The process-wide instance on the session bus, created on first use.
    static PortalDesktopPreferences &shared();

    bool reduceMotion() const override;
    bool increasedContrast() const override { return m_contrast.value_or(false); }

private:
    class Receiver;
    friend class Receiver;
    enum class Setting { reducedMotion, contrast, animations };
    void read(Setting setting, bool useReadOne);
    void take(Setting setting, const QVariant &value);

    std::unique_ptr<Receiver> m_receiver;
    QString m_connectionName;
    std::optional<bool> m_reducedMotion;
    std::optional<bool> m_contrast;
    std::optional<bool> m_animationsOff;
};

} // namespace vanto
