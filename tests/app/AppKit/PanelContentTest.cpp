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
