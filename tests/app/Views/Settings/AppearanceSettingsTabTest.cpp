/*
 * Checks the Appearance settings tab with settings over an in-memory store and fakes for the
 * system's and the application's appearance. A press on a segment goes to the settings, which
 * write it to the store and, for a theme, apply it to the application. Changes of the settings
 * come back to the open tab as new font sizes and a new selection. A value that no segment knows
 * is drawn with a fallback but stays in the store until the user chooses another. The store has to
 * be filled before the settings are built, and the settings before the tab.
 */
#include "app/Views/Settings/AppearanceSettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Views/Settings/SegmentedControls.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "app/Views/SettingsIcon.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

// The settings over a store that may already hold values.
struct TabWorld {
    // An absent value leaves its key out of the store, so a test can start from the defaults as
    // well as from a stored value, known to the tab or not.
    explicit TabWorld(std::optional<QString> storedTheme = std::nullopt, std::optional<QString> storedSize = std::nullopt)
    {
        if (storedTheme)
            defaults.setString(QStringLiteral("themeAppearance"), *storedTheme);
        if (storedSize)
            defaults.setString(QStringLiteral("fontSizeScale"), *storedSize);
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Answers success whatever the key, so hot keys cannot disturb these tests.
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        // What the start-up applied is not the tab's doing.
        test::waitUntil([this] { return !application.applied.empty(); }, 1000);
        // Cleared only after the wait: a start-up application recorded later would be counted with
        // those of a press, and the theme test compares the whole list.
        application.applied.clear();
        tab = std::make_unique<AppearanceSettingsTab>(*settings);
    }
    // The key has to name a label of the tab, as the result is used without a check.
    double size(const char *key) const { return tab->label(QString::fromLatin1(key))->fontSize(); }

    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    // Refers to loginItem, which therefore stands above it. The settings get pointers to this
    // manager and the two appearance fakes, and the tab refers to the settings, so the order of
    // the members also makes the tab go first.
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppearanceSettingsTab> tab;
};

} // namespace

TEST(AppearanceSettingsTabTest, TextsFollowTheTextSizeExceptThePreviewHeadingAndTheSegmentLabels)
{
    struct Case {
        QString scale;
        double title, subtitle, cardTitle, description, previewTitle, previewDescription;
    };
    // Each row shifts the Normal sizes by one amount: Huge adds 4 (18 to 22, 11.5 to 15.5) and
    // Small takes 1 away (18 to 17, 11.5 to 10.5).
    const Case cases[] = {
        {QStringLiteral("Normal"), 18, 12, 13, 11, 13.5, 11.5},
        {QStringLiteral("Huge"), 22, 16, 17, 15, 17.5, 15.5},
        {QStringLiteral("Small"), 17, 11, 12, 10, 12.5, 10.5},
        // An unknown stored size draws as Normal.
        {QStringLiteral("Gigantic"), 18, 12, 13, 11, 13.5, 11.5},
    };
    // One world serves all the cases, so the open tab has to follow each change without being
    // built again. The unknown size comes after Small, so its Normal sizes cannot be left over
    // from the first case.
    TabWorld world;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale.toStdString());
        world.settings->setFontSizeScale(c.scale);
        EXPECT_EQ(world.size("settings.appearance"), c.title);
        EXPECT_EQ(world.size("settings.appearance.subtitle"), c.subtitle);
        EXPECT_EQ(world.size("settings.appearance.theme"), c.cardTitle);
        EXPECT_EQ(world.size("settings.appearance.text_size"), c.cardTitle);
        EXPECT_EQ(world.size("settings.appearance.theme_desc"), c.description);
        EXPECT_EQ(world.size("settings.appearance.text_size_desc"), c.description);
        EXPECT_EQ(world.size("settings.appearance.preview_title"), c.previewTitle);
        EXPECT_EQ(world.size("settings.appearance.preview_desc"), c.previewDescription);
        // The same figures in each case: the preview heading does not follow the text size, nor do
        // the segment labels below.
        EXPECT_EQ(world.size("settings.appearance.preview_header"), 10);
        EXPECT_EQ(world.tab->label(QStringLiteral("settings.appearance.preview_header"))->font().letterSpacing(), 0.5);
        for (ChoiceSegment *segment : world.tab->themeControl()->segments())
            EXPECT_EQ(SettingsLayout::fontSize(segment->font()), ThemeSegmentedControl::labelSize);
        // The last size segment keeps 17.5 even at Small, because it does not use the size in
        // force.
        EXPECT_EQ(SettingsLayout::fontSize(world.tab->textSizeControl()->segments().last()->font()), 17.5);
        for (SettingsIcon *icon : world.tab->icons())
            EXPECT_EQ(icon->symbolSize(), 16 + world.settings->fontScaleOffset());
        // The selected size lights its segment; an unknown one none.
        for (ChoiceSegment *segment : world.tab->textSizeControl()->segments())
            EXPECT_EQ(segment->isSelected(), segment->tag() == c.scale);
    }
    // Nothing rewrote the unknown value.
    EXPECT_EQ(world.defaults.string(QStringLiteral("fontSizeScale")), QStringLiteral("Gigantic"));
}

TEST(AppearanceSettingsTabTest, ATextSizePressIsStoredAtOnce)
{
    TabWorld world;
    world.tab->textSizeControl()->segment(QStringLiteral("Large"))->click();
    // Settings, store and labels are read with no wait after the press. The heading goes from 18
    // at Normal to 20.
    EXPECT_EQ(world.settings->fontSizeScale(), QStringLiteral("Large"));
    EXPECT_EQ(world.defaults.string(QStringLiteral("fontSizeScale")), QStringLiteral("Large"));
    EXPECT_EQ(world.size("settings.appearance"), 20);
}

TEST(AppearanceSettingsTabTest, AThemePressIsStoredAndAppliedTwiceEvenWhenAlreadySelected)
{
    TabWorld world(QStringLiteral("dark"));
    int written = 0;
    // Connected after the world is built, so the loading of the stored theme is not counted.
    QObject::connect(world.settings.get(), &AppSettings::themeAppearanceChanged, [&] { ++written; });
    world.tab->themeControl()->segment(QStringLiteral("dark"))->click();
    // The value is the same as before, yet the change is announced once: the press is not dropped
    // as a repeat.
    EXPECT_EQ(written, 1);
    // The applications may arrive after the click has returned, so wait for the second. The exact
    // comparison that follows also fails on a third one recorded by then.
    ASSERT_TRUE(test::waitUntil([&] { return world.application.applied.size() >= 2; }));
    EXPECT_EQ(world.application.applied,
              (std::vector<std::optional<Appearance>>{Appearance::dark, Appearance::dark}));
    EXPECT_EQ(world.defaults.string(QStringLiteral("themeAppearance")), QStringLiteral("dark"));
}

TEST(AppearanceSettingsTabTest, AnUnknownStoredThemeFollowsTheSystemAndIsKeptUntilChosen)
{
    TabWorld world(QStringLiteral("sepia"));
    // Both values are tried, since a fixed fallback to light or dark would pass with one of them.
    for (const bool systemDark : {false, true}) {
        world.system.setDark(systemDark);
        EXPECT_EQ(world.settings->isEffectiveDark(), systemDark);
    }
    // No segment has the unknown theme as its tag, so none is selected, and with no selection
    // beside them the separators are all drawn as dividers.
    for (ChoiceSegment *segment : world.tab->themeControl()->segments())
        EXPECT_FALSE(segment->isSelected());
    for (SegmentSeparator *separator : world.tab->themeControl()->separators())
        EXPECT_TRUE(separator->isDivider());
    // Showing the fallback must not write it: the stored text changes only with the press below.
    EXPECT_EQ(world.defaults.string(QStringLiteral("themeAppearance")), QStringLiteral("sepia"));

    world.tab->themeControl()->segment(QStringLiteral("light"))->click();
    EXPECT_EQ(world.defaults.string(QStringLiteral("themeAppearance")), QStringLiteral("light"));
    EXPECT_TRUE(world.tab->themeControl()->segment(QStringLiteral("light"))->isSelected());
}
