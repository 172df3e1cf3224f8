#pragma once

#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/CapturePauseNotifier.h"
#include "app/Models/ClipboardItem.h"
#include "platform/session/DBusSingleInstance.h"
#include "tests/support/platform/notifications/FakeNotificationService.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace vanto {

class AppSettings;
class ClipboardManager;
class HistoryPanel;
class MenuBarController;

namespace test {

// The program's own wiring (single instance, system services, AppDelegate) started in this test
// process on its private X server and session bus, as main() starts it; only the notifications
// are a fake. The test brings the X server (test::testDisplay(), or one of its own). Build it, adjust services() or the settings if the test needs to, then launch().
// The process-wide pieces are let go when it ends, as main() does after its event loop.
//
//     test::RunningProgram program;
//     ASSERT_TRUE(program.isReady());
//     program.launch();
//     HistoryPanel &panel = program.panel();
class RunningProgram {
public:
    RunningProgram();
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    // This process holds the single instance.
    bool isReady() const { return m_claimed; }

    // Before launch(): what the delegate will be given.
    AppDelegate::Services &services() { return m_services; }
    FakeNotificationService &notifications() { return m_notifications; }

    // Starts the delegate as main() does; once only.
    AppDelegate &launch();
    AppDelegate &delegate() { return *m_delegate; }
    // How often the delegate asked to end the event loop.
    int exits() const { return m_exits; }

    ClipboardManager &manager();
    HistoryPanel &panel();
    MenuBarController &tray();
    AppSettings &settings();
    // The inspector beside the list in the advanced presentation; null while none is built.
    QWidget *inspector();

    // The newest listed item that `matches`, or the one whose text is `text`; none: nullopt.
    std::optional<ClipboardItem> listedItem(const std::function<bool(const ClipboardItem &)> &matches);
    std::optional<ClipboardItem> listedText(const QString &text);

    // The tray's menu as it is built when it opens (test::menuAction finds its entries).
    std::unique_ptr<QMenu> trayMenu();
    // Quits from the tray menu, the question answered with Quit; false when the entry is missing.
    bool quitFromTray();

private:
    DBusSingleInstance m_instance;
    bool m_claimed = false;
    FakeNotificationService m_notifications;
    CapturePauseNotifier m_notifier;
    AppDelegate::Services m_services;
    std::unique_ptr<AppDelegate> m_delegate;
    int m_exits = 0;
};

} // namespace test
} // namespace vanto
