#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace vanto {

// Application icons of the Privacy rows, with their transparent margins cut away so that every
// icon fills its box alike, kept in a small cache. Main thread only.
namespace SettingsApplicationIcon {

inline constexpr int workingSize = 256;
inline constexpr int visibleAlpha = 16; // alpha above this counts as drawn
inline constexpr int cacheLimit = 64;

// The icon drawn centred in 256 × 256 and cropped to its visible pixels; the very image given
// when nothing is visible or nothing can be cut.
QImage trimmingTransparentPadding(const QImage &image);

using IconSource = std::function<QImage(const QString &bundleId)>;
// The first identifier's icon that exists, trimmed and cached under the row's first identifier;
// a null image when none has one. source defaults to the shared AppIconHelper.
QImage rowIcon(const QStringList &bundleIDs, const IconSource &source = {});
void clearCache();

} // namespace SettingsApplicationIcon
} // namespace vanto
