#include "app/Views/Components/AdvancedClipboardLayout.h"

namespace vanto::AdvancedClipboardLayout {

int fontOffsetStep(double offset)
{
    if (offset < 0)
        return 1;
    if (offset >= 0 && offset <= 1)
        return 2;
    if (offset > 1 && offset <= 3)
        return 3;
    return 4;
}

double byStep(double offset, const std::array<double, 4> &values)
{
    return values[std::size_t(fontOffsetStep(offset) - 1)];
}

double listHeight(double offset)
{
    // The ten-row base is a table of its own, not ten times the row height.
    const double base = byStep(offset, {500, 520, 560, 620});
    return base + 9 * rowSpacing + 2 * listVerticalPadding;
}

double panelHeight(double offset)
{
    return listHeight(offset) + 3 * dividerHeight + footerHeight(offset) + searchAreaHeight(offset) + titleBarHeight;
}

double inspectorWidth(double offset)
{
    return byStep(offset, {280, 290, 310, 330});
}

// Written so that a value that is not a number fails the test and keeps the base.
double simpleRowHeight(double offset)
{
    return offset >= 0 ? 56 + 4 * offset : 56;
}

double searchAreaHeight(double offset)
{
    return 2 * offset >= 0 ? 44 + 2 * offset : 44;
}

double footerHeight(double offset)
{
    return offset < 2 ? 38 + offset : 40;
}

} // namespace vanto::AdvancedClipboardLayout
