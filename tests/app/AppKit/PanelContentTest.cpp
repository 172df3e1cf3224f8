#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/windows/FakeApplicationWindows.h"
#include "tests/support/platform/workspace/FakeWorkspace.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

// The process-wide services that the program's content reaches, over fakes. They live until the
// process ends, as the program's do.
void configureSharedOnFakes()
{
    static bool configured = false;
    if (configured)
        return;
    configured = true;
    LaunchAtLoginManager::configureShared([]() -> LoginItemService & {
        static auto *service = new FakeLoginItemService;
        return *service;
    });
    AppSettings::configureShared({
        []() -> UserDefaults & {
            static auto *defaults = new MemoryUserDefaults;
            return *defaults;
        },
        []() -> SystemAppearance & {
            static auto *appearance = new FakeSystemAppearance;
            return *appearance;
        },
        []() -> ApplicationAppearance & {
            static auto *appearance = new FakeApplicationAppearance;
            return *appearance;
        },
    });
    AppFocusTracker::configureShared([]() -> Workspace & {
        static auto *workspace = new FakeWorkspace;
        return *workspace;
    });
    ClipboardManager::configureShared({
        []() -> Pasteboard & {
            static auto *pasteboard = new FakePasteboard;
            return *pasteboard;
        },
        [](const QString &) {},
    });
    PasteHelper::configureShared([]() -> ApplicationWindows & {
        static auto *windows = new FakeApplicationWindows;
        return *windows;
    });
}

} // namespace

// The panel's content as the program builds it: its settings mode shows the settings container,
// never the plain stand-in of an unset factory.
TEST(PanelContentTest, TheProgramsContentShowsTheSettingsContainer)
{
    configureSharedOnFakes();
    HistoryPanel::Environment env = HistoryPanel::systemEnvironment();
    env.windowSystem = nullptr;
    auto panel = std::make_unique<HistoryPanel>(std::move(env));
    auto *root = qobject_cast<RootContainerView *>(panel->content());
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
    panel.reset();
    QApplication::processEvents();
}
