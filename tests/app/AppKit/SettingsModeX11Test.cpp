#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "app/Views/Settings/AppearanceSettingsTab.h"
#include "app/Views/Settings/SegmentedControls.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "core/Views/ViewAppearance.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/PopupMenuDriver.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

SettingsContainerView *shownSettings(HistoryPanel &panel)
{
    for (auto *settings : panel.findChildren<SettingsContainerView *>()) {
        if (settings->isVisible() && !settings->testAttribute(Qt::WA_TransparentForMouseEvents))
            return settings;
    }
    return nullptr;
}

// Where a key typed into the panel arrives first: its focus widget, else the panel.
QWidget *keyTarget(HistoryPanel &panel)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == &panel ? focus : &panel;
}

// The theme as the settings file holds it, read afresh.
QString storedTheme(const QString &path)
{
    return JsonUserDefaults(path).string(QStringLiteral("themeAppearance")).value_or(QString());
}

} // namespace

// The program's own wiring on a private X server and session bus: the tray's Settings reaches the
// settings container, the panel's keys leave it, and a theme chosen there turns the panel at once.
TEST(SettingsModeX11Test, TheTraysSettingsShowTheContainerAndATheme)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    HistoryPanel &panel = HistoryPanel::shared();
    AppNavigationState &navigation = AppNavigationState::shared();
    AppSettings &settings = AppSettings::shared();
    settings.setThemeAppearance(QStringLiteral("light"));
    // The last category, remembered from an earlier visit.
    navigation.setLastSettingsSection(SettingsCategory::appearance);

    {
        std::unique_ptr<QMenu> menu(MenuBarController::shared().buildMenu());
        QAction *open = test::menuAction(menu.get(), QStringLiteral("Settings"));
        ASSERT_TRUE(open);
        open->trigger();
    }
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible() && shownSettings(panel); }));
    SettingsContainerView *container = shownSettings(panel);
    EXPECT_EQ(panel.findChild<QWidget *>(QStringLiteral("settingsStandIn")), nullptr);
    EXPECT_TRUE(container->categoryBar()->isVisible());
    EXPECT_TRUE(container->tab(SettingsCategory::appearance)->isSelected());
    auto *appearance = qobject_cast<AppearanceSettingsTab *>(container->currentTab());
    ASSERT_NE(appearance, nullptr);

    // Ctrl+, goes back to the list.
    QTest::keyClick(keyTarget(panel), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return !navigation.mode().isSettings(); }));
    ASSERT_TRUE(test::waitUntil([&] { return shownSettings(panel) == nullptr; }));

    // Back again, and Dark: the panel turns dark at once and the file says so.
    QTest::keyClick(keyTarget(panel), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return shownSettings(panel) != nullptr; }));
    appearance = qobject_cast<AppearanceSettingsTab *>(shownSettings(panel)->currentTab());
    ASSERT_NE(appearance, nullptr);
    auto *root = panel.findChild<RootContainerView *>();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(ViewAppearance::isDark(root));
    QTest::mouseClick(appearance->themeControl()->segment(QStringLiteral("dark")), Qt::LeftButton);
    EXPECT_TRUE(settings.isEffectiveDark());
    EXPECT_TRUE(ViewAppearance::isDark(root));
    auto *store = dynamic_cast<JsonUserDefaults *>(&settings.defaults());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return storedTheme(store->filePath()) == QStringLiteral("dark"); }))
        << store->filePath().toStdString();

    // Escape acts as Back: the list, and the category kept for the next time.
    QTest::keyClick(keyTarget(panel), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !navigation.mode().isSettings(); }));
    EXPECT_EQ(navigation.lastSettingsSection(), SettingsCategory::appearance);
    EXPECT_TRUE(panel.isVisible());

    panel.closePanel(true);
}
