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
#include "core/Preview/PreviewTextView.h"
#include "platform/appearance/QtApplicationAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/windows/FakeApplicationWindows.h"
#include "tests/support/platform/workspace/FakeWorkspace.h"

#include <QApplication>
#include <QImage>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

// The process-wide services that the program's content reaches, over fakes but for the
// application's appearance.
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
        // The application's palette changes with the theme, as in the program.
        []() -> ApplicationAppearance & {
            static auto *system = new FakeSystemAppearance;
            static auto *appearance = new QtApplicationAppearance(*system);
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

// How many pixels of a grab are light and how many dark.
std::pair<int, int> lightAndDark(const QImage &shot)
{
    int light = 0;
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int lightness = shot.pixelColor(x, y).lightness();
            light += lightness > 180;
            dark += lightness < 90;
        }
    return {light, dark};
}

} // namespace

// The open inspector follows a theme chosen while it shows an item: its text preview reads
// light on dark in Dark and dark on light in Light, and its column takes no light band.
TEST(PanelInspectorAppearanceTest, TheOpenInspectorFollowsTheTheme)
{
    configureSharedOnFakes();
    AppSettings::shared().setThemeAppearance(QStringLiteral("light"));
    HistoryPanel::Environment env = HistoryPanel::systemEnvironment();
    env.windowSystem = nullptr;
    auto panel = std::make_unique<HistoryPanel>(std::move(env));
    auto *root = qobject_cast<RootContainerView *>(panel->content());
    ASSERT_NE(root, nullptr);
    auto *clipboard = root->findChild<QuickClipboardView *>();
    ASSERT_NE(clipboard, nullptr);

    ClipboardManager &manager = ClipboardManager::shared();
    CapturedClipboardPayload copied;
    copied.content = CapturedClipboardPayload::Text{QString(6, u'M')};
    manager.handleCapturedPayload(copied);
    ASSERT_TRUE(test::waitUntil([&] { return manager.items().size() == 1; }));
    manager.setSelectedIndex(0);
    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::advanced);
    auto *inspector = qobject_cast<ItemInspectorView *>(clipboard->inspector());
    ASSERT_NE(inspector, nullptr);
    panel->resize(900, 700);
    panel->show();

    // The preview's text area, and the column under the details, where nothing else is drawn;
    // grabbed as the list's view draws them, over its own background.
    const auto grabbed = [&](QWidget *widget, QRect rect) {
        return clipboard->grab(QRect(widget->mapTo(clipboard, rect.topLeft()), rect.size())).toImage();
    };
    const auto previewText = [&] {
        auto *text = inspector->findChild<PreviewTextView *>();
        QWidget *area = text ? text->textBrowser()->viewport() : inspector;
        return grabbed(area, QRect(0, 0, area->width(), std::min(area->height(), 60)));
    };
    const auto columnBelowDetails = [&] {
        QWidget *table = inspector->metadataTable();
        return grabbed(table, QRect(0, table->height() + 4, table->width(), 30));
    };
    struct Step {
        const char *theme;
        bool dark;
    };
    for (const Step step : {Step{"dark", true}, Step{"light", false}, Step{"dark", true}}) {
        SCOPED_TRACE(step.theme);
        AppSettings::shared().setThemeAppearance(QString::fromLatin1(step.theme));
        // Text: the ink is the lesser part of the text area, of the other lightness than the ground.
        EXPECT_TRUE(test::waitUntil([&] {
            const auto [light, dark] = lightAndDark(previewText());
            return step.dark ? light > 20 && dark > light : dark > 20 && light > dark;
        }));
        EXPECT_TRUE(test::waitUntil([&] {
            const auto [light, dark] = lightAndDark(columnBelowDetails());
            return step.dark ? light == 0 : dark == 0;
        }));
    }

    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::simple);
    panel.reset();
    QApplication::processEvents();
}
