/*
 * Turns a configuration into numbers that the measuring and placing arithmetic can rely on.
 */
#include "core/Views/TooltipConfiguration.h"

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

// The finite test has to come first: std::max(NaN, floor) returns the NaN. A maxWidth of 10
// becomes 40, an infinite one 320.
double clampedOrDefault(double value, double fallback, double floor)
{
    return std::isfinite(value) ? std::max(value, floor) : fallback;
}

} // namespace

TooltipConfiguration TooltipConfiguration::normalized() const
{
    TooltipConfiguration result = *this;
    result.delay = clampedOrDefault(delay, defaultDelay, 0);
    result.fadeDuration = clampedOrDefault(fadeDuration, defaultFadeDuration, 0);
    result.gap = clampedOrDefault(gap, defaultGap, 0);
    result.maxWidth = clampedOrDefault(maxWidth, defaultMaxWidth, minimumMaxWidth);
    result.screenInset = clampedOrDefault(screenInset, defaultScreenInset, 0);
    // Each axis falls back to 0 alone.
    result.offset = QSizeF(std::isfinite(offset.width()) ? offset.width() : 0,
                           std::isfinite(offset.height()) ? offset.height() : 0);
    return result;
}

} // namespace vanto
