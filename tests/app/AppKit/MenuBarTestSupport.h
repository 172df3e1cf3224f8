/*
 * Sets up a menu bar controller whose surroundings a test can change and inspect. Plain fields
 * stand in for settings: callbacks given to the controller read them when called, while the panel,
 * lock and quit callbacks write to vectors and counters. Two helpers turn a menu into comparable
 * text and find an action by its title.
 */
#pragma once

#include "app/AppKit/MenuBarController.h"
#include "core/Services/CapturePauseController.h"
#include "core/Views/GettingStartedHighlightPulse.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"
#include "tests/support/platform/tray/FakeStatusItem.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/FakeTime.h"

#include <QAction>
#include <QMenu>

#include <chrono>
#include <optional>
#include <vector>

namespace vanto::test {

// A menu-bar item over a fake tray, a real capture pause and a clock driven by the test.
struct MenuBarHarness {
    // Declared before the objects built from it, and so destroyed after them. The pause and the
    // pulse must likewise stay above the controller, which is given pointers to them.
    FakeTime time;
    FakeStatusItem item;
    MemoryUserDefaults defaults;
    CapturePauseController pause{defaults, [] {}, [] {}, time, time};
    FakeDesktopPreferences preferences;
    GettingStartedHighlightPulse pulse{time, &preferences};
    MenuBarController controller{item, time, time};

    MenuBarController::ClickAction leftClick = MenuBarController::ClickAction::showMenu;
    bool flashOnCopy = true;
    bool locked = false;
    bool canCheckForUpdates = true;
    std::uint32_t keyCode = 9;
    std::uint32_t modifiers = 0x1200;
    std::vector<std::optional<QRect>> toggles;
    std::vector<std::optional<QRect>> shows;
    int locks = 0;
    int terminations = 0;

    MenuBarHarness()
    {
        pause.restoreAtLaunch();
        // Captures this, so a field changed in a test takes effect at the next call. A copied
        // harness would keep reading the first one's fields.
        controller.leftClickAction = [this] { return leftClick; };
        controller.flashMenuBarIconOnCopy = [this] { return flashOnCopy; };
        controller.requiresAuthenticationForOpening = [this] { return locked; };
        controller.canCheckForUpdates = [this] { return canCheckForUpdates; };
        controller.hotKeyKeyCode = [this] { return keyCode; };
        controller.hotKeyModifiers = [this] { return modifiers; };
        controller.togglePanel = [this](std::optional<QRect> anchor) { toggles.push_back(anchor); };
        controller.showPanel = [this](std::optional<QRect> anchor) { shows.push_back(anchor); };
        controller.lockClipboardHistory = [this] { ++locks; };
        controller.terminate = [this] { ++terminations; };
        controller.setHighlightPulse(&pulse);
        controller.iconColor = [] { return QColor(Qt::black); };
        controller.accentColor = [] { return QColor(0, 200, 0); };
        controller.setCapturePauseController(&pause);
        // Comes last, when the callbacks and the pause are already in place.
        controller.setup();
    }

    // Cuts to whole milliseconds: 60.2 becomes 60200, while 0.0005 becomes 0.
    void advance(double seconds) { time.advance(std::chrono::milliseconds(qint64(seconds * 1000))); }
};

// One line of a menu: its text, or "---" for a separator, with "[off]" when disabled and
// "[>]" when it opens a submenu.
inline QStringList menuLines(const QMenu *menu)
{
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("---");
            continue;
        }
        QString line = action->text();
        if (!action->isEnabled())
            line += QStringLiteral(" [off]");
        if (action->menu())
            line += QStringLiteral(" [>]");
        lines << line;
    }
    return lines;
}

// Takes the bare title, without the markers menuLines() adds, and does not look into submenus.
// Gives the first match, or null if there is none.
inline QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace vanto::test
