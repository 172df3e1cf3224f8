#include "core/Views/ClipboardGuidanceStyle.h"

#include <algorithm>
#include <cmath>

namespace vanto {

ClipboardGuidanceStyle::ClipboardGuidanceStyle(DynamicColor primary, DynamicColor secondary, DynamicColor accent,
                                               DynamicColor surface, DynamicColor border, double fontScaleOffset,
                                               std::optional<DynamicColor> hoverAccent)
    : primary(primary)
    , secondary(secondary)
    , accent(accent)
    , hoverAccent(hoverAccent.value_or(accent))
    , surface(surface)
    , border(border)
    , fontScaleOffset(fontScaleOffset)
{
}

QFont ClipboardGuidanceStyle::font(double size, QFont::Weight weight) const
{
    QFont result;
    result.setPixelSize(std::max(1, int(std::lround(size + fontScaleOffset))));
    result.setWeight(weight);
    return result;
}

} // namespace vanto
