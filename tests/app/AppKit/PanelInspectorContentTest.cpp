#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/CapturedClipboardPayload.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/RootContainerView.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/Wait.h"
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

// The process-wide services that the program's content reaches, over fakes.
void configureSharedOnFakes()
{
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

// The panel's content as the program builds it: the advanced presentation shows the inspector
// of the selected item, never the empty stand-in of an unset factory.
TEST(PanelInspectorContentTest, TheProgramsAdvancedPresentationShowsTheInspector)
{
    configureSharedOnFakes();
    HistoryPanel::Environment env = HistoryPanel::systemEnvironment();
    env.windowSystem = nullptr;
    auto panel = std::make_unique<HistoryPanel>(std::move(env));
    auto *root = qobject_cast<RootContainerView *>(panel->content());
    ASSERT_NE(root, nullptr);
    auto *clipboard = root->findChild<QuickClipboardView *>();
    ASSERT_NE(clipboard, nullptr);

    ClipboardManager &manager = ClipboardManager::shared();
    CapturedClipboardPayload copied;
    copied.content = CapturedClipboardPayload::Text{QStringLiteral("inspected")};
    manager.handleCapturedPayload(copied);
    ASSERT_TRUE(test::waitUntil([&] { return manager.items().size() == 1; }));
    manager.setSelectedIndex(0);
    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::advanced);

    auto *inspector = qobject_cast<ItemInspectorView *>(clipboard->inspector());
    ASSERT_NE(inspector, nullptr) << (clipboard->inspector() ? clipboard->inspector()->objectName().toStdString() : "");
    EXPECT_EQ(root->findChild<QWidget *>(QStringLiteral("inspectorStandIn")), nullptr);
    ASSERT_TRUE(inspector->item());
    EXPECT_EQ(inspector->item()->textContent(), QStringLiteral("inspected"));
    ASSERT_NE(inspector->metadataTable(), nullptr);
    EXPECT_EQ(inspector->metadataTable()->labelViews().first()->text(), QStringLiteral("Type"));

    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::simple);
    panel.reset();
    QApplication::processEvents();
}
