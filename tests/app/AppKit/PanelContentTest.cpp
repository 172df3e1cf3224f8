#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "tests/support/PanelOnFakes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

// The panel's content as the program builds it: its settings mode shows the settings container,
// never the plain stand-in of an unset factory.
TEST(PanelContentTest, TheProgramsContentShowsTheSettingsContainer)
{
    test::PanelOnFakes program;
    RootContainerView *root = program.root();
    ASSERT_NE(root, nullptr);

    AppNavigationState &navigation = AppNavigationState::shared();
    navigation.openSettings(SettingsCategory::appearance);
    QApplication::processEvents();
    ASSERT_NE(root->settingsContainer(), nullptr);
    auto *container = qobject_cast<SettingsContainerView *>(root->settingsContainer());
    EXPECT_NE(container, nullptr) << root->settingsContainer()->objectName().toStdString();
    EXPECT_EQ(root->findChild<QWidget *>(QStringLiteral("settingsStandIn")), nullptr);
    if (container) {
        EXPECT_TRUE(container->tab(SettingsCategory::appearance)->isSelected());
    }

    navigation.returnToClipboard();
}

// Opening and closing the list announce the history's access and the list mode again and again:
// only the card's visibility follows, nothing is redrawn in full, and the mode is announced only
// when it changes.
TEST(PanelContentTest, OpeningsThatChangeNothingRefreshOnlyTheCardsVisibility)
{
    test::PanelOnFakes program;
    HistoryPanel &panel = program.panel();
    RootContainerView *root = program.root();
    ASSERT_NE(root, nullptr);
    AppNavigationState &navigation = AppNavigationState::shared();
    const auto cycle = [&] {
        panel.showPanel(false, PanelAnchor::statusItem(QRectF(600, 880, 24, 24)));
        QApplication::processEvents();
        ASSERT_TRUE(panel.isVisible());
        EXPECT_TRUE(root->card()->isVisible());
        panel.closePanel(true);
        QApplication::processEvents();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_TRUE(root->card()->isHidden());
    };
    cycle();
    int modeChanges = 0;
    QObject::connect(&navigation, &AppNavigationState::modeChanged, root, [&] { ++modeChanges; });
    const int refreshes = root->fullRefreshes();
    for (int i = 0; i < 3; ++i)
        cycle();
    EXPECT_EQ(root->fullRefreshes(), refreshes);
    EXPECT_EQ(modeChanges, 0);

    // From the settings back to the list: the views follow the mode.
    navigation.openSettings(SettingsCategory::appearance);
    QApplication::processEvents();
    EXPECT_GT(root->fullRefreshes(), refreshes);
    EXPECT_NE(root->settingsContainer(), nullptr);
    cycle();
    EXPECT_FALSE(navigation.mode().isSettings());
    EXPECT_EQ(modeChanges, 2);
}
