#pragma once

#include "core/Views/SymbolName.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace vanto {

// The categories of the settings mode, in tab order.
enum class SettingsCategory { general, privacy, shortcuts, appearance, about };

const std::array<SettingsCategory, 5> &allSettingsCategories();

// "General", "Privacy", "Shortcuts", "Appearance", "About"; also the category's identifier.
QString rawValue(SettingsCategory category);
std::optional<SettingsCategory> settingsCategoryFromRawValue(const QString &raw);

// Localized title, looked up on each call.
QString title(SettingsCategory category);
// Name of the category's symbol image.
SymbolName iconName(SettingsCategory category);

inline size_t qHash(SettingsCategory category, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(category), seed);
}

} // namespace vanto
