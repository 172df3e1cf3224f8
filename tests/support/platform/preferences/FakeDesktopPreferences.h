#pragma once

#include "platform/preferences/DesktopPreferences.h"

namespace vanto {

class FakeDesktopPreferences : public DesktopPreferences {
    Q_OBJECT
public:
    using DesktopPreferences::DesktopPreferences;

    bool reduceMotion() const override { return m_reduceMotion; }
    bool increasedContrast() const override { return m_increasedContrast; }
    // Each sends its change signal when the value changes.
    void setReduceMotion(bool reduce);
    void setIncreasedContrast(bool increased);

private:
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
};

} // namespace vanto
