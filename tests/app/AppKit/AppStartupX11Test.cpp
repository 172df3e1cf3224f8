#include "app/AppKit/ActionsMenuController.h"
#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/HotKeyManager.h"
#include "tests/support/PopupMenuDriver.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

bool historyHolds(const ClipboardManager &manager, const QString &text)
{
    for (const ClipboardItem &item : manager.items()) {
        if (item.textContent() == text)
            return true;
    }
    return false;
}

bool storeHolds(const ClipboardManager &manager, const QString &text)
{
    for (const ClipboardItem &item : manager.store().snapshot().items) {
        if (item.textContent() == text)
            return true;
    }
    return false;
}

} // namespace

// The program's own wiring on a private X server and session bus; only the desktop's
// notification service is a fake. One test: the wired services are process-wide.
TEST(AppStartupX11Test, CapturesPausesFromTheTrayAndOffersToPauseAgain)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.notifications().status = NotificationService::AuthorizationStatus::authorized;

    AppDelegate &delegate = program.launch();
    ClipboardManager &manager = program.manager();

    CapturePauseController &pause = manager.capturePauseController();
    EXPECT_TRUE(manager.monitor().isStarted());
    EXPECT_TRUE(HotKeyManager::shared().isRegistered());
    MenuBarController &menuBar = MenuBarController::shared();
    EXPECT_EQ(menuBar.capturePauseController(), &pause);

    // A copy made by another client lands in the history.
    {
        auto owner = display->copyWithXclip("copied with xclip");
        ASSERT_TRUE(owner);
        ASSERT_TRUE(test::waitUntil([&] { return historyHolds(manager, QStringLiteral("copied with xclip")); }, 10000));
    }

    // Pause from the tray menu: copies are not kept.
    {
        QMenu *menu = menuBar.buildMenu();
        QAction *pauseFor = test::menuAction(menu, QStringLiteral("Pause for…"));
        ASSERT_TRUE(pauseFor && pauseFor->menu());
        QAction *untilResumed = test::menuAction(pauseFor->menu(), QStringLiteral("Until I Resume"));
        ASSERT_TRUE(untilResumed);
        untilResumed->trigger();
    }
    ASSERT_TRUE(pause.isPaused());
    {
        auto owner = display->copyWithXclip("copied while paused");
        ASSERT_TRUE(owner);
        // Several polls' time: the copy must not arrive.
        EXPECT_FALSE(
            test::waitUntil([&] { return storeHolds(manager, QStringLiteral("copied while paused")); }, 1200));
    }

    // Resume from the tray menu: the next copy is kept again, the one made meanwhile is not.
    {
        QMenu *menu = menuBar.buildMenu();
        QAction *resume = test::menuAction(menu, QStringLiteral("Resume Now"));
        ASSERT_TRUE(resume);
        resume->trigger();
    }
    ASSERT_FALSE(pause.isPaused());
    {
        auto owner = display->copyWithXclip("copied after resuming");
        ASSERT_TRUE(owner);
        ASSERT_TRUE(
            test::waitUntil([&] { return historyHolds(manager, QStringLiteral("copied after resuming")); }, 10000));
        EXPECT_FALSE(storeHolds(manager, QStringLiteral("copied while paused")));
    }

    // The panel opened at launch, as the setting asks by default.
    ASSERT_TRUE(test::waitUntil([] { return HistoryPanel::shared().isVisible(); }));

    // Hiding an item from its actions menu gives the keyboard back to the panel, here from
    // another window that took it while the panel stayed up, as an authentication dialog does.
    {
        std::optional<ClipboardItem> copied;
        for (const ClipboardItem &item : manager.items()) {
            if (item.textContent() == QStringLiteral("copied with xclip"))
                copied = item;
        }
        ASSERT_TRUE(copied);
        HistoryPanel &panel = HistoryPanel::shared();
        QWidget other;
        other.resize(200, 100);
        manager.setModalPresented(true);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow(); }));
        manager.setModalPresented(false);
        ASSERT_TRUE(panel.isVisible());

        std::unique_ptr<QMenu> menu(ActionsMenuController::shared().makeMenu(*copied));
        QAction *hide = test::menuAction(menu.get(), QStringLiteral("Hide Item"));
        ASSERT_TRUE(hide);
        hide->trigger();
        EXPECT_TRUE(test::waitUntil([&] { return panel.isActiveWindow(); }));
        EXPECT_TRUE(manager.store().item(copied->id())->isHidden());
    }

    // A timed pause that runs out with the panel closed is announced; "Pause again" repeats it.
    HistoryPanel::shared().closePanel(true);
    pause.pause(1);
    ASSERT_TRUE(pause.isPaused());
    ASSERT_TRUE(test::waitUntil([&] { return !pause.isPaused(); }, 5000));
    ASSERT_TRUE(test::waitUntil([&] { return program.notifications().posted.size() == 1; }));
    const NotificationService::Request posted = program.notifications().posted.first();
    EXPECT_EQ(posted.title, QStringLiteral("Clipboard capture resumed"));
    EXPECT_EQ(posted.body, QStringLiteral("Nimbra Vanto is capturing new clipboard items again."));
    ASSERT_EQ(posted.actions.size(), 1);
    EXPECT_EQ(posted.actions.first().identifier, QStringLiteral("capture-pause-again"));
    EXPECT_TRUE(manager.monitor().isStarted());
    program.notifications().invokeAction(posted, QStringLiteral("capture-pause-again"));
    ASSERT_TRUE(test::waitUntil([&] { return pause.isPaused(); }));
    EXPECT_EQ(pause.remainingSeconds(), std::optional<qint64>(1));
    ASSERT_TRUE(test::waitUntil([&] { return !pause.isPaused(); }, 5000));

    // Quit from the tray menu: asked first (the history is not empty), then everything is let go.
    int questions = 0;
    delegate.quitConfirmation().presentConfirmation = [&] {
        ++questions;
        return QuitConfirmationController::Decision{true, false};
    };
    {
        QMenu *menu = menuBar.buildMenu();
        QAction *quit = test::menuAction(menu, QStringLiteral("Quit Nimbra Vanto"));
        ASSERT_TRUE(quit);
        quit->trigger();
    }
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(program.exits(), 1);
    EXPECT_FALSE(manager.monitor().isStarted());
    EXPECT_EQ(manager.store().snapshot().totalCount, 0);
    EXPECT_TRUE(manager.items().isEmpty());
    EXPECT_FALSE(HotKeyManager::shared().isRegistered());
}
