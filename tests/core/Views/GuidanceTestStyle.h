#pragma once

#include "core/Views/ClipboardGuidanceStyle.h"

namespace vanto::test {

// A style whose colours are all different, so a test can tell which one a part took.
inline ClipboardGuidanceStyle guidanceTestStyle(double fontScaleOffset = 0)
{
    return ClipboardGuidanceStyle(DynamicColor(QColor(1, 1, 1), QColor(201, 1, 1)),
                                  DynamicColor(QColor(2, 2, 2), QColor(202, 2, 2)),
                                  DynamicColor(QColor(3, 3, 3), QColor(203, 3, 3)),
                                  DynamicColor(QColor(4, 4, 4), QColor(204, 4, 4)),
                                  DynamicColor(QColor(5, 5, 5), QColor(205, 5, 5)), fontScaleOffset,
                                  DynamicColor(QColor(6, 6, 6), QColor(206, 6, 6)));
}

} // namespace vanto::test
