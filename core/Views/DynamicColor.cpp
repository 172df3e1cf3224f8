/*
 * Picks a colour's dark or bright variant by the widget's current appearance.
 */
#include "core/Views/DynamicColor.h"

#include "core/Views/ViewAppearance.h"

namespace vanto {

QColor DynamicColor::resolved(const QWidget *widget) const
{
    return resolved(ViewAppearance::isDark(widget));
}

} // namespace vanto
