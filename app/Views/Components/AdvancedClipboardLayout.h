#pragma once

#include <array>

namespace vanto {

// Sizes of the history list that follow the text size. The offset is the points added to every
// base font size (AppSettings::fontScaleOffset); every function is pure and reads it afresh.
namespace AdvancedClipboardLayout {

inline constexpr double rowSpacing = 2;
inline constexpr double listVerticalPadding = 6;
inline constexpr double titleBarHeight = 38;
inline constexpr double dividerHeight = 1;

// 1: below 0; 2: 0 to 1; 3: above 1 up to 3; 4: anything else, a value that is not a number included.
int fontOffsetStep(double offset);
// The value of the offset's step, from a table of four.
double byStep(double offset, const std::array<double, 4> &values);

// Room for ten advanced rows, their nine gaps and the padding above and below.
double listHeight(double offset);
double panelHeight(double offset);
double inspectorWidth(double offset);

// Sizes that grow linearly with a positive offset.
double simpleRowHeight(double offset);
double searchAreaHeight(double offset);
double footerHeight(double offset);

} // namespace AdvancedClipboardLayout
} // namespace vanto
