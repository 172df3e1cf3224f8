#pragma once

#include "platform/appearance/SystemAppearance.h"

namespace vanto {

class FakeSystemAppearance : public SystemAppearance {
    Q_OBJECT
public:
    using SystemAppearance::SystemAppearance;

    bool isDark() const override { return m_dark; }
    // Sends changed() every time, as the desktop's change notice does.
    void setDark(bool dark);

private:
    bool m_dark = false;
};

} // namespace vanto
