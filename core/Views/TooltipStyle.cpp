/*
 * Fills in the default look and derives the margin that the shadow needs around the bubble.
 */
#include "core/Views/TooltipStyle.h"

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    // A pixel size keeps text in the same unit as the style's other lengths.
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

// Stand-ins for the desktop's label, control-background and separator colours, in both variants.
TooltipStyle::TooltipStyle()
    : foreground(QColor(255, 255, 255, 217), QColor(0, 0, 0, 217))
    , secondary(QColor(255, 255, 255, 140), QColor(0, 0, 0, 128))
    , background(TooltipBackground::plain(DynamicColor(QColor(30, 30, 30), QColor(255, 255, 255))))
    , border(QColor(255, 255, 255, 26), QColor(0, 0, 0, 26))
    , font(systemFont(12, QFont::Normal))
    , titleFont(systemFont(12, QFont::DemiBold))
    , shadow(0, 0, 0, qRound(0.15 * 255))
{
}

double TooltipStyle::contentInset() const
{
    // A radius that is negative or not finite counts as 0. The defaults give 2 × 4 + 2 = 10, and a
    // style without shadow extent still keeps 2.
    const double radius = (std::isfinite(shadowRadius) && shadowRadius >= 0) ? 2 * shadowRadius : 0;
    const double offset = std::max(std::abs(shadowOffset.width()), std::abs(shadowOffset.height()));
    return std::max(2.0, radius + (std::isfinite(offset) ? offset : 0));
}

} // namespace vanto
