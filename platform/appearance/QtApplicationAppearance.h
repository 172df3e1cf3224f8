#pragma once

#include "platform/appearance/ApplicationAppearance.h"

#include <QPalette>

namespace vanto {

class SystemAppearance;

// Applies the appearance as the application palette. Qt has no "follow the system" switch
// here, so following the system means the palette of the system's current preference; the
// caller applies again when the system changes. The palette the application started with is
// kept for the appearance it matches; the other one is built in.
class QtApplicationAppearance : public ApplicationAppearance {
public:
    // The system appearance must outlive this object.
    explicit QtApplicationAppearance(const SystemAppearance &system);

    bool applicationExists() const override;
    void setAppearance(std::optional<Appearance> appearance) override;

    static QPalette lightPalette();
    static QPalette darkPalette();
    static bool isDarkPalette(const QPalette &palette);

private:
    const SystemAppearance &m_system;
    std::optional<QPalette> m_original;
};

} // namespace vanto
