#pragma once

#include "platform/appearance/SystemAppearance.h"

#include <QString>

namespace vanto {

// The desktop portal's "color-scheme" setting (namespace "org.freedesktop.appearance"): 1 means
// the user prefers dark. Read once without blocking at creation and then followed through the
// portal's SettingChanged signal, accepted only from the portal's owner. Without a portal, or
// with a value of any other shape, the system counts as bright.
class PortalSystemAppearance : public SystemAppearance {
    Q_OBJECT
public:
    // An empty connection name means the session bus; otherwise a connection opened with
    // QDBusConnection::connectToBus under that name.
    explicit PortalSystemAppearance(const QString &connectionName = {}, QObject *parent = nullptr);

    // The process-wide instance on the session bus, created on first use.
    static PortalSystemAppearance &shared();

    bool isDark() const override { return m_dark; }
    // True once the portal answered the first read (or sent a change).
    bool hasAnswer() const { return m_hasAnswer; }

private:
    void takeValue(bool dark);

    bool m_dark = false;
    bool m_hasAnswer = false;
};

} // namespace vanto
