/*
 * Supplies the guidance views with colours and an offset font size, and registers the symbol
 * resource on demand.
 */
#include "core/Views/ClipboardGuidanceStyle.h"

#include <algorithm>
#include <cmath>

// Resources of a static library are only linked in when initialised by name.
static void initGuidanceSymbols()
{
    // The macro declares a function in the enclosing scope, so it has to stand outside any
    // namespace.
    Q_INIT_RESOURCE(GuidanceSymbols);
}

namespace vanto {

void ClipboardGuidanceStyle::loadSymbols()
{
    static const bool loaded = (initGuidanceSymbols(), true);
    Q_UNUSED(loaded);
}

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
    // Rounds after adding the offset, then keeps at least one pixel because QFont rejects sizes of
    // zero or less: 2 with offset -5 gives 1.
    result.setPixelSize(std::max(1, int(std::lround(size + fontScaleOffset))));
    result.setWeight(weight);
    return result;
}

} // namespace vanto
