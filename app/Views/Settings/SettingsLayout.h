// app/Views/Settings: the settings screens and their layout. May include app/Views and what it may
// include.

#pragma once

#include "app/Models/SettingsCategory.h"

#include <QFont>

namespace vanto {

// The metrics of the settings' category bar, in points. The panel takes its width in the
// settings and in the advanced list from windowWidth(), so it follows the measured titles of the
// five tabs at the current text size.
namespace SettingsLayout {

inline constexpr double barInset = 16;
inline constexpr double trailingInset = 60;
inline constexpr double tabSpacing = 6;
inline constexpr double iconTextSpacing = 7;
inline constexpr double tabHorizontalPadding = 14;

// The settings' font at a size in points (base size + text-size offset), counted as
// device-independent pixels. fontSize() reads the size back exactly.
QFont font(double size, QFont::Weight weight = QFont::Normal);
double fontSize(const QFont &font);

// The tab titles' font: the system font at 13.5 + offset points, semibold (the wider of the two
// weights a title is drawn in, so a tab keeps its width when it is selected).
QFont tabTitleFont(double offset);
// ceil(title width) + icon (14 + offset) + icon gap + padding on both sides; not rounded further.
double tabWidth(SettingsCategory category, double offset);
// The five tabs, their four gaps and the bar's insets, rounded up to a whole point.
double windowWidth(double offset);

} // namespace SettingsLayout
} // namespace vanto
