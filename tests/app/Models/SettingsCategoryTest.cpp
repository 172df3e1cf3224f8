/*
 * Pins the order, texts and icons of the settings categories, and checks that raw values convert
 * back while near misses give nullopt.
 */
#include "app/Models/SettingsCategory.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vanto;

TEST(SettingsCategory, TableInTabOrder)
{
    QStringList raw, titles, icons;
    for (SettingsCategory category : allSettingsCategories()) {
        raw.append(rawValue(category));
        titles.append(title(category));
        icons.append(iconName(category).toString());
        EXPECT_EQ(settingsCategoryFromRawValue(rawValue(category)), category);
    }
    EXPECT_EQ(raw, (QStringList{"General", "Privacy", "Shortcuts", "Appearance", "About"}));
    EXPECT_EQ(titles, (QStringList{"General", "Privacy & Security", "Shortcuts", "Appearance", "About"}));
    EXPECT_EQ(icons, (QStringList{"gearshape", "shield", "command", "paintpalette", "info.circle"}));
    // The set drops duplicates, so 5 means all are distinct. Begin and end come from separate
    // calls, which must refer to the same container.
    EXPECT_EQ(QSet<SettingsCategory>(allSettingsCategories().begin(), allSettingsCategories().end()).size(), 5);
}

TEST(SettingsCategory, RawValuesMatchExactly)
{
    // Lookup is case-sensitive and takes the raw value, not the title, which differs for this
    // category.
    EXPECT_EQ(settingsCategoryFromRawValue("privacy"), std::nullopt);
    EXPECT_EQ(settingsCategoryFromRawValue("Privacy & Security"), std::nullopt);
    EXPECT_EQ(settingsCategoryFromRawValue(""), std::nullopt);
    EXPECT_EQ(settingsCategoryFromRawValue("Privacy"), SettingsCategory::privacy);
}
