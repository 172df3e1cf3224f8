#pragma once

#include <QString>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;

namespace vanto::test {

// Drives a popup menu from inside its own event loop (QMenu::exec, or a menu opened by a click):
// while a popup menu is open, `step` runs with it on every turn of the loop. A fatal failure inside
// `step` is passed on to the test and closes every open popup at once, so the menu's loop returns
// and the test ends there instead of waiting out its time limit.
class PopupMenuDriver {
public:
    explicit PopupMenuDriver(std::function<void(QMenu &)> step);

    // A fatal failure inside `step` closed the popups.
    bool failed() const { return m_failed; }

    // Closes every open popup (menus, their submenus, combo lists).
    static void closeAllPopups();

private:
    void tick();

    std::function<void(QMenu &)> m_step;
    QTimer m_timer;
    bool m_failed = false;
};

// The entry of `menu` whose text is `text`; null for none (or no menu).
QAction *menuAction(QMenu *menu, const QString &text);

} // namespace vanto::test
