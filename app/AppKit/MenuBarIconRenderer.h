#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace vanto {

// Draws the menu-bar icon and its feedback: tinted copies for the flash, the red pause badge
// and the getting-started ring. Images are 18 points high at two pixels per point.
namespace MenuBarIconRenderer {

inline constexpr double iconHeight = 18.0;
inline constexpr double scale = 2.0;
inline constexpr double badgeSize = 14.0;

// The template artwork ":/<name>.png" and ":/<name>@2x.png" as one 18-point image, the sharper
// one preferred; a null image when neither loads.
QImage loadTemplateImage(const QString &name);
// Scales to 18 points of height keeping the proportions (24 points wide when the height is 0).
QImage resizedToIconHeight(const QImage &image);
// The desktop theme's clipboard symbol as an 18-point template, or a null image.
QImage themeSymbolImage();
// The clipboard symbol drawn as the item's title when no artwork exists.
QImage titleImage(const QColor &color);

// Every opaque pixel of `image` takes `color`; transparent pixels stay transparent.
QImage tintedImage(const QImage &image, const QColor &color);
// The icon as shown: the pause badge at the bottom trailing corner when `badge`, the
// getting-started rings at pulse level `ringLevel` (0 to 1, GettingStartedHighlightPulse) when given.
QImage compose(const QImage &icon, bool badge, std::optional<double> ringLevel, const QColor &ringColor);

} // namespace MenuBarIconRenderer
} // namespace vanto
