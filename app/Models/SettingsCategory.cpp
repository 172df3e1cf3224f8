/*
 * Maps each settings category to its identifier, localized title and symbol through one constant
 * table, which lookups by category index directly and the lookup by name searches row by row.
 */
#include "app/Models/SettingsCategory.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

namespace {

// The strings are literals, so the pointers stay valid for the whole run and the table can be
// constexpr.
struct Entry {
    SettingsCategory category;
    const char *rawValue;
    const char *titleKey;
    const char *titleDefault;
    SymbolName iconName;
};

// Rows stand in the order of the enum, because entry() uses the enum value as the index: shortcuts
// is 2, so it must be the third row.
constexpr std::array<Entry, 5> entries{{
    {SettingsCategory::general, "General", "settings.general", "General", SymbolName("gearshape")},
    {SettingsCategory::privacy, "Privacy", "settings.privacy_security", "Privacy & Security", SymbolName("shield")},
    {SettingsCategory::shortcuts, "Shortcuts", "settings.shortcuts", "Shortcuts", SymbolName("command")},
    {SettingsCategory::appearance, "Appearance", "settings.appearance", "Appearance", SymbolName("paintpalette")},
    {SettingsCategory::about, "About", "settings.about", "About", SymbolName("info.circle")},
}};

const Entry &entry(SettingsCategory category)
{
    return entries[static_cast<std::size_t>(category)];
}

} // namespace

const std::array<SettingsCategory, 5> &allSettingsCategories()
{
    static const std::array<SettingsCategory, 5> all{SettingsCategory::general, SettingsCategory::privacy,
                                                     SettingsCategory::shortcuts, SettingsCategory::appearance,
                                                     SettingsCategory::about};
    return all;
}

QString rawValue(SettingsCategory category)
{
    return QString::fromLatin1(entry(category).rawValue);
}

std::optional<SettingsCategory> settingsCategoryFromRawValue(const QString &raw)
{
    for (const Entry &e : entries) {
        // The match is exact and case-sensitive: "Privacy" gives the privacy category, while
        // "privacy" gives none.
        if (raw == QLatin1String(e.rawValue))
            return e.category;
    }
    return std::nullopt;
}

QString title(SettingsCategory category)
{
    const Entry &e = entry(category);
    return L10n(QString::fromLatin1(e.titleKey), QString::fromUtf8(e.titleDefault));
}

SymbolName iconName(SettingsCategory category)
{
    return entry(category).iconName;
}

} // namespace vanto
