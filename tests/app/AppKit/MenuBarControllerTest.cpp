/*
 * Drives the menu bar controller through a fake tray item and a clock moved by hand, and checks
 * what a click, an opened menu or a chosen command leads to. The tests take the controller from
 * MenuBarHarness, act on it, and read back the recorded pop-ups, panel anchors and pause state.
 * Menus are compared as lists of text lines, so a changed order, separator or disabled row fails
 * just like a changed title.
 */
#include "app/AppKit/MenuBarController.h"

#include "tests/app/AppKit/MenuBarTestSupport.h"

#include <QCursor>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using ClickAction = MenuBarController::ClickAction;
using Button = StatusItemClick::Button;

namespace {

// The tail shared by the menu in the active, timed-pause and indefinite-pause states; each of
// those tests puts its own first rows in front. No entry carries "[off]" or "[>]", so the
// comparison also demands that these commands are enabled and open no submenu. The lock title
// holds because the harness starts unlocked.
const QStringList applicationCommands{
    QStringLiteral("Open Nimbra Vanto"), QStringLiteral("Lock Clipboard History"), QStringLiteral("---"),
    QStringLiteral("Visit Website…"),    QStringLiteral("Check for Updates"),      QStringLiteral("---"),
    QStringLiteral("Settings"),          QStringLiteral("---"),                    QStringLiteral("Clear All Clipboard History"),
    QStringLiteral("---"),               QStringLiteral("Quit Nimbra Vanto"),
};

} // namespace

TEST(MenuBarControllerTest, ClickRules)
{
    struct Case {
        std::optional<StatusItemClick> event;
        ClickAction setting;
        ClickAction expected;
    };
    const StatusItemClick left{Button::left, false};
    const StatusItemClick controlLeft{Button::left, true};
    const StatusItemClick right{Button::right, false};
    const StatusItemClick other{Button::other, false};
    // A plain left click does what the setting says, and a right or control click does the other
    // of the two actions. Another button, or no event at all, counts as secondary too: with
    // showMenu set, both open the history.
    const Case cases[] = {
        {left, ClickAction::showMenu, ClickAction::showMenu},
        {controlLeft, ClickAction::showMenu, ClickAction::openClipboardHistory},
        {right, ClickAction::showMenu, ClickAction::openClipboardHistory},
        {left, ClickAction::openClipboardHistory, ClickAction::openClipboardHistory},
        {controlLeft, ClickAction::openClipboardHistory, ClickAction::showMenu},
        {right, ClickAction::openClipboardHistory, ClickAction::showMenu},
        {other, ClickAction::showMenu, ClickAction::openClipboardHistory},
        {std::nullopt, ClickAction::showMenu, ClickAction::openClipboardHistory},
    };
    int row = 0;
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarController::clickAction(c.event, c.setting), c.expected) << "row " << row++;
}

TEST(MenuBarControllerTest, ClicksOnTheItemShowTheMenuOrToggleThePanelAtTheItem)
{
    MenuBarHarness bar;
    bar.item.itemGeometry = QRect(1800, 0, 24, 24);

    bar.item.click(Button::left);
    EXPECT_EQ(bar.item.menuPopUps, 1);
    ASSERT_TRUE(bar.item.lastMenu);
    EXPECT_EQ(bar.item.lastMenu, bar.controller.contextMenu());
    QMenu *first = bar.item.lastMenu;

    bar.item.click(Button::right);
    ASSERT_EQ(bar.toggles.size(), 1u);
    EXPECT_EQ(bar.toggles[0], QRect(1800, 0, 24, 24));

    // The menu is made afresh for every opening.
    bar.item.click(Button::left);
    EXPECT_EQ(bar.item.menuPopUps, 2);
    EXPECT_NE(bar.item.lastMenu.data(), first);

    // The setting is read at each click, so the change applies without a new setup. The plain
    // click now makes the second toggle, and the control click the third menu.
    bar.leftClick = ClickAction::openClipboardHistory;
    bar.item.click(Button::left);
    bar.item.click(Button::left, true);
    EXPECT_EQ(bar.toggles.size(), 2u);
    EXPECT_EQ(bar.item.menuPopUps, 3);

    // A tray that keeps its geometry to itself: a small square at the pointer.
    bar.item.itemGeometry = QRect();
    bar.item.click(Button::left);
    ASSERT_EQ(bar.toggles.size(), 3u);
    ASSERT_TRUE(bar.toggles[2].has_value());
    EXPECT_TRUE(bar.toggles[2]->contains(QCursor::pos()));

    // No tray at all: the panel goes to the focused input.
    bar.item.available = false;
    bar.item.click(Button::left);
    ASSERT_EQ(bar.toggles.size(), 4u);
    EXPECT_FALSE(bar.toggles[3].has_value());
}

TEST(MenuBarControllerTest, MenuWhileCaptureIsActive)
{
    MenuBarHarness bar;
    QMenu *menu = bar.controller.buildMenu();
    QStringList expected{QStringLiteral("Clipboard Capture Active [off]"), QStringLiteral("Pause for… [>]"),
                         QStringLiteral("---")};
    expected += applicationCommands;
    EXPECT_EQ(menuLines(menu), expected);
    EXPECT_EQ(bar.controller.pauseCountdownItem(), nullptr);

    QMenu *durations = actionNamed(menu, QStringLiteral("Pause for…"))->menu();
    EXPECT_EQ(menuLines(durations), (QStringList{QStringLiteral("5 minutes"), QStringLiteral("30 minutes"),
                                                  QStringLiteral("1 hour"), QStringLiteral("---"),
                                                  QStringLiteral("Until I Resume")}));

    EXPECT_EQ(bar.controller.openHistoryItem()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    EXPECT_EQ(actionNamed(menu, QStringLiteral("Settings"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(actionNamed(menu, QStringLiteral("Quit Nimbra Vanto"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // The fake clock stands still until it is advanced, so the end can be compared exactly: 1800
    // seconds after start.
    const QDateTime start = bar.time.now();
    actionNamed(durations, QStringLiteral("30 minutes"))->trigger();
    EXPECT_EQ(bar.pause.state(), CapturePauseState::paused(start.addSecs(1800)));

    actionNamed(menu, QStringLiteral("Quit Nimbra Vanto"))->trigger();
    EXPECT_EQ(bar.terminations, 1);
}

TEST(MenuBarControllerTest, MenuDuringATimedPauseCountsDown)
{
    MenuBarHarness bar;
    const QDateTime start = bar.time.now();
    bar.pause.pause(300);
    // Leaves 299.2 of the 300 seconds. The title rounds up to whole seconds, so it must still read
    // 05:00 and not 04:59.
    bar.advance(0.8);

    QMenu *menu = bar.controller.buildMenu();
    emit menu->aboutToShow();
    QStringList expected{QStringLiteral("Clipboard capture paused [off]"), QStringLiteral("Resumes in 05:00 [off]"),
                         QStringLiteral("Resume Now"), QStringLiteral("Pause Longer… [>]"), QStringLiteral("---")};
    expected += applicationCommands;
    EXPECT_EQ(menuLines(menu), expected);

    QMenu *longer = actionNamed(menu, QStringLiteral("Pause Longer…"))->menu();
    EXPECT_EQ(menuLines(longer), (QStringList{QStringLiteral("Add 5 minutes"), QStringLiteral("Add 30 minutes"),
                                              QStringLiteral("Add 1 hour"), QStringLiteral("---"),
                                              QStringLiteral("Pause Indefinitely")}));

    // The open menu's countdown follows the pause's ticks.
    QAction *countdown = bar.controller.pauseCountdownItem();
    ASSERT_NE(countdown, nullptr);
    // 0.8 + 60.2 makes 61 seconds since the pause began, which leaves 239 seconds, or 03:59.
    bar.advance(60.2);
    EXPECT_EQ(countdown->text(), QStringLiteral("Resumes in 03:59"));

    actionNamed(longer, QStringLiteral("Add 1 hour"))->trigger();
    // The hour is added to the old end, not counted from now: 3900 seconds after start. One second
    // later 62 have passed, and the 3838 left read 1:03:58.
    EXPECT_EQ(bar.pause.state(), CapturePauseState::paused(start.addSecs(300 + 3600)));
    bar.advance(1);
    EXPECT_EQ(countdown->text(), QStringLiteral("Resumes in 1:03:58"));

    // Closed: later ticks leave it alone.
    emit menu->aboutToHide();
    // Closing clears the controller's pointer, but the action itself still exists, which is why
    // its text can be read through the local pointer below.
    EXPECT_EQ(bar.controller.pauseCountdownItem(), nullptr);
    bar.advance(5);
    EXPECT_EQ(countdown->text(), QStringLiteral("Resumes in 1:03:58"));

    actionNamed(menu, QStringLiteral("Resume Now"))->trigger();
    EXPECT_EQ(bar.pause.state(), CapturePauseState::active());
}

TEST(MenuBarControllerTest, MenuWhilePausedIndefinitely)
{
    MenuBarHarness bar;
    bar.pause.pauseIndefinitely();
    QMenu *menu = bar.controller.buildMenu();
    QStringList expected{QStringLiteral("Paused until you resume [off]"), QStringLiteral("Resume Now"),
                         QStringLiteral("---")};
    expected += applicationCommands;
    EXPECT_EQ(menuLines(menu), expected);
    // Without an end time there is nothing to count down, so no countdown row is kept.
    EXPECT_EQ(bar.controller.pauseCountdownItem(), nullptr);
    actionNamed(menu, QStringLiteral("Resume Now"))->trigger();
    EXPECT_FALSE(bar.pause.isPaused());
}

TEST(MenuBarControllerTest, CountdownTitles)
{
    MenuBarHarness bar;
    const QDateTime now = bar.time.now();
    struct Case {
        qint64 millisecondsLeft;
        const char *title;
    };
    // Part of a second counts as a whole one: 1 ms gives 00:01, and 3599001 ms becomes 3600
    // seconds, which is shown with hours. An end already past is shown as zero, not as a negative
    // time.
    const Case cases[] = {
        {299200, "Resumes in 05:00"}, {5400000, "Resumes in 1:30:00"}, {-5000, "Resumes in 00:00"},
        {0, "Resumes in 00:00"},      {1, "Resumes in 00:01"},         {3599001, "Resumes in 1:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bar.controller.resumeCountdownTitle(now.addMSecs(c.millisecondsLeft)), QString::fromUtf8(c.title))
            << c.millisecondsLeft;
}

TEST(MenuBarControllerTest, OpenCommandShowsTheGlobalShortcut)
{
    struct Case {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        QKeySequence expected;
    };
    // Modifier bits combine: 0x100 alone gives Meta and 0x800 alone gives Alt, so 0x900 further
    // down must give both.
    const Case cases[] = {
        {9, 0x1200, QKeySequence(QStringLiteral("Ctrl+Shift+V"))},
        {36, 0x100, QKeySequence(Qt::MetaModifier | Qt::Key_Return)},
        {122, 0x800, QKeySequence(QStringLiteral("Alt+F1"))},
        {200, 0x1200, QKeySequence()}, // "Key 200": no label, no shortcut
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarController::menuShortcut(c.keyCode, c.modifiers), c.expected) << c.keyCode;

    MenuBarHarness bar;
    // The menu has to be built first, because the shortcut is read from its open command. The key
    // changes only afterwards, so updateOpenHistoryShortcut() must read it again. Key code 0 is a
    // real key, A, and must not be taken for no key.
    bar.controller.buildMenu();
    bar.keyCode = 0;
    bar.modifiers = 0x900;
    bar.controller.updateOpenHistoryShortcut();
    EXPECT_EQ(bar.controller.openHistoryItem()->shortcut(), QKeySequence(Qt::AltModifier | Qt::MetaModifier | Qt::Key_A));
}

TEST(MenuBarControllerTest, HistoryAccessCommandFollowsTheLock)
{
    MenuBarHarness bar;
    QMenu *menu = bar.controller.buildMenu();
    QAction *access = bar.controller.historyAccessItem();
    EXPECT_EQ(access->text(), QStringLiteral("Lock Clipboard History"));
    access->trigger();
    EXPECT_EQ(bar.locks, 1);

    // Locked while the menu was closed: the title is right when it opens.
    bar.locked = true;
    // Opening refreshes the title of the menu already built. The same action then follows the
    // lock: it asks for the panel instead of locking, so locks stays at 1 and shows gets its one
    // entry.
    emit menu->aboutToShow();
    EXPECT_EQ(access->text(), QStringLiteral("Unlock Clipboard History…"));
    access->trigger();
    EXPECT_EQ(bar.locks, 1);
    EXPECT_EQ(bar.shows.size(), 1u);
}

TEST(MenuBarControllerTest, PauseCommandsNeedANumberOfSeconds)
{
    MenuBarHarness bar;
    bar.controller.pauseForDuration(QVariant());
    // QVariant would convert this text to 300 if asked for a number, so the type itself has to be
    // checked; the integer 300 below is accepted.
    bar.controller.pauseForDuration(QVariant(QStringLiteral("300")));
    bar.controller.extendPause(QVariant(QStringLiteral("300")));
    EXPECT_EQ(bar.pause.state(), CapturePauseState::active());
    bar.controller.pauseForDuration(QVariant(300));
    EXPECT_TRUE(bar.pause.isPaused());
}
