/*
 * Defines the panel's palette as pairs of a dark and a bright colour, from channel values of 0 to
 * 255. One macro turns each table row into an accessor that returns a shared object, while two
 * plain functions give fixed backgrounds to callers that need no pair.
 */
#include "app/Views/DesignTokens.h"

namespace vanto {

namespace {

DynamicColor dynamicColor(int dr, int dg, int db, int br, int bg, int bb, double darkAlpha = 1, double brightAlpha = 1)
{
    // Scales each channel to the 0 to 1 range that fromRgbF() takes: 52 becomes about 0.204.
    // Alphas are already in that range.
    return DynamicColor(QColor::fromRgbF(dr / 255.f, dg / 255.f, db / 255.f, float(darkAlpha)),
                        QColor::fromRgbF(br / 255.f, bg / 255.f, bb / 255.f, float(brightAlpha)));
}

} // namespace

namespace DesignTokens {

// The local static is built at the first call, which avoids any dependence on initialisation order
// between source files, and the returned reference stays valid afterwards.
#define VANTO_TOKEN(name, ...)                                                                                         \
    const DynamicColor &name()                                                                                         \
    {                                                                                                                  \
        static const DynamicColor color = dynamicColor(__VA_ARGS__);                                                   \
        return color;                                                                                                  \
    }

// Each row lists the dark red, green and blue, then the bright ones, then optionally both alphas:
// hudBorder is white at 0.10 in the dark and black at 0.08 in the bright variant.
VANTO_TOKEN(hudBackground, 32, 35, 41, 247, 248, 250)
VANTO_TOKEN(hudSurface, 41, 45, 53, 255, 255, 255)
VANTO_TOKEN(hudHover, 55, 61, 73, 235, 241, 250)
VANTO_TOKEN(hudAccent, 52, 120, 246, 35, 102, 232)
VANTO_TOKEN(hudAccentText, 106, 160, 255, 35, 102, 232)
VANTO_TOKEN(hudPrimaryText, 237, 241, 247, 32, 37, 47)
VANTO_TOKEN(hudSecondaryText, 162, 170, 184, 94, 103, 119)
VANTO_TOKEN(hudSecurity, 242, 184, 75, 148, 97, 22)
VANTO_TOKEN(hudDestructive, 240, 100, 100, 198, 63, 63)
VANTO_TOKEN(hudBorder, 255, 255, 255, 0, 0, 0, 0.10, 0.08)

#undef VANTO_TOKEN

} // namespace DesignTokens

namespace DesignSystem {

// Repeats the dark numbers of hudBackground; change both together to keep them equal.
QColor backgroundDark()
{
    return QColor(32, 35, 41);
}

QColor backgroundLight()
{
    return QColor(247, 248, 250);
}

} // namespace DesignSystem

} // namespace vanto
