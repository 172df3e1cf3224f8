#pragma once

#include "core/Views/TooltipSide.h"

#include <QSizeF>

namespace vanto {

// When and where a tooltip shows. Lengths in points, durations in seconds. The engine uses a
// configuration only after normalized().
struct TooltipConfiguration {
    static constexpr double defaultDelay = 0.3;
    static constexpr double defaultFadeDuration = 0.12;
    static constexpr double defaultGap = 8;
    static constexpr double defaultMaxWidth = 320;
    static constexpr double minimumMaxWidth = 40;
    static constexpr double defaultScreenInset = 12;

    double delay = defaultDelay;
    double fadeDuration = defaultFadeDuration;
    TooltipSide preferredSide = TooltipSide::above;
    TooltipAlignment alignment = TooltipAlignment::center;
    double gap = defaultGap;
    double maxWidth = defaultMaxWidth;
    double screenInset = defaultScreenInset;
    QSizeF offset{0, 0};

    // A copy with every number that is not finite put back to its default and every number
    // below its floor raised to it; the offset may be negative.
    TooltipConfiguration normalized() const;

    friend bool operator==(const TooltipConfiguration &, const TooltipConfiguration &) = default;
};

} // namespace vanto
