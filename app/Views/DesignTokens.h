#pragma once

#include "core/Views/DynamicColor.h"

#include <QColor>

namespace vanto {

// The panel's palette: ten colours, each with a dark and a bright variant chosen where it is
// painted (ViewAppearance, set from the settings model's isEffectiveDark). sRGB; created once,
// at first use, and shared.
namespace DesignTokens {
const DynamicColor &hudBackground();
const DynamicColor &hudSurface();
const DynamicColor &hudHover();
const DynamicColor &hudAccent();
// The accent for text on the panel's surfaces: lighter in the dark variant, where the accent itself
// falls short of a readable contrast.
const DynamicColor &hudAccentText();
const DynamicColor &hudPrimaryText();
const DynamicColor &hudSecondaryText();
const DynamicColor &hudSecurity();
const DynamicColor &hudDestructive();
const DynamicColor &hudBorder();
} // namespace DesignTokens

// The two plain backgrounds behind the panel's root view: the variants of hudBackground, fixed.
namespace DesignSystem {
QColor backgroundDark();
QColor backgroundLight();
} // namespace DesignSystem

} // namespace vanto
