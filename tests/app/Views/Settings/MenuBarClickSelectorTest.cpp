/*
 * These tests send synthetic mouse, key, enter and leave events to real widgets, then read back
 * the selection, the focus, the capsule geometry and the stored default. The first three use
 * SelectorWorld, which shows one selector in its own window on top of a harness; the last two
 * build a whole GeneralSettingsTab on their own harness. Selection and stored values are checked
 * straight after the event, so they have to change synchronously. Focus and the end of a slide are
 * polled with waitUntil, because they may need the event loop to run.
 */
#include "app/Views/Settings/MenuBarClickSelector.h"

#include "app/Views/Settings/GeneralSettingsTab.h"
#include "app/Views/Settings/GettingStartedSettingsSection.h"
#include "core/Services/GettingStartedController.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using namespace vanto::test;

namespace {

const QString leftClickKey = QStringLiteral("vanto.menuBarLeftClickAction");

// The selector alone in a shown window, so that it takes the focus and animates.
struct SelectorWorld {
    // The window has to be shown, active and exposed before a test goes on, since
    // QApplication::focusWidget() is null while no window of the application is active. A failed
    // exposure is recorded but does not stop the test, because a fatal gtest assertion cannot be
    // used in a constructor.
    SelectorWorld()
    {
        selector = std::make_unique<MenuBarClickSelector>(*h.settings, 0.0, &preferences);
        selector->resize(360, selector->sizeHint().height());
        selector->show();
        QApplication::setActiveWindow(selector.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(selector.get()));
    }
    MenuBarClickSegment *segment(MenuBarClickAction action) const { return selector->segment(action); }
    // The event goes straight to the segment and is handled before the call returns. No pointer
    // moves, so a test decides the exact order of enters and leaves.
    void hover(MenuBarClickAction action, bool inside) const
    {
        if (inside) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(segment(action), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(segment(action), &leave);
        }
    }
    bool settled() const { return selector->selectionAnimation()->state() == QAbstractAnimation::Stopped; }
    // Where the accent capsule stands: over the first segment or the second.
    MenuBarClickAction capsuleOver() const
    {
        // At a width of 360, a centre left of 180 counts as the first segment. During a slide this
        // tells only which half the capsule has reached, so it is final only once settled() is
        // true.
        return selector->selectionCapsule().center().x() < selector->width() / 2.0
                   ? MenuBarClickAction::showMenu
                   : MenuBarClickAction::openClipboardHistory;
    }

    // The selector is built on the harness's settings and a pointer to the preferences, so it is
    // declared after both and destroyed before them.
    CoordinatorHarness h;
    FakeDesktopPreferences preferences;
    std::unique_ptr<MenuBarClickSelector> selector;
};

} // namespace

TEST(MenuBarClickSelectorTest, ArrowKeysChooseWhileASegmentHoldsTheFocusAndTheFocusFollows)
{
    SelectorWorld world;
    constexpr auto menu = MenuBarClickAction::showMenu;
    constexpr auto history = MenuBarClickAction::openClipboardHistory;
    ASSERT_EQ(world.selector->selection(), menu);
    QTest::mouseClick(world.segment(menu), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return world.selector->focusedAction() == menu; }, 5000));

    struct Case {
        Qt::Key key;
        MenuBarClickAction selection;
    };
    // The cases share one selector and each starts where the one before ended, so their order
    // matters. The second Right stays on history because there is no wrapping, and Up and Down
    // leave the choice alone on either segment.
    const Case cases[] = {
        {Qt::Key_Right, history}, {Qt::Key_Right, history}, {Qt::Key_Up, history},
        {Qt::Key_Down, history},  {Qt::Key_Left, menu},     {Qt::Key_Down, menu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The focus moves with the selection, so the receiver is looked up again for each key.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, c.key);
        EXPECT_EQ(world.selector->selection(), c.selection);
        EXPECT_EQ(world.h.defaults.string(leftClickKey), MenuBarClickActions::rawValue(c.selection));
        EXPECT_TRUE(waitUntil([&] { return world.selector->focusedAction() == c.selection; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), world.segment(c.selection));
    }
}

TEST(MenuBarClickSelectorTest, TheHoverCapsuleMarksOnlyTheOtherSegmentAndSurvivesLeavingTheFirst)
{
    SelectorWorld world;
    constexpr auto menu = MenuBarClickAction::showMenu;
    constexpr auto history = MenuBarClickAction::openClipboardHistory;
    ASSERT_EQ(world.selector->selection(), menu);

    world.hover(menu, true);
    EXPECT_EQ(world.selector->hoveredAction(), menu);
    EXPECT_FALSE(world.selector->hoverCapsule()) << "no hover capsule on the selected segment";

    // From the first segment straight to the second: the second's enter comes before the first's leave.
    world.hover(history, true);
    // A leave may clear only its own segment's hover. If it cleared whatever was hovered, the late
    // leave of the first segment would wipe out the second's.
    world.hover(menu, false);
    EXPECT_EQ(world.selector->hoveredAction(), history);
    const std::optional<QRectF> capsule = world.selector->hoverCapsule();
    ASSERT_TRUE(capsule);
    // The second half starts at 180 in a window 360 wide, so the capsule's left edge must lie
    // beyond 176. The 4 leaves room for a small overlap at the middle.
    EXPECT_GT(capsule->left(), world.selector->width() / 2.0 - 4);
    EXPECT_NEAR(capsule->width(), world.selector->selectionCapsule().width(), 0.01);

    world.hover(history, false);
    EXPECT_FALSE(world.selector->hoveredAction());
    EXPECT_FALSE(world.selector->hoverCapsule());
}

TEST(MenuBarClickSelectorTest, TheAccentCapsuleSlidesUnlessReduceMotionAndTheSelectedSegmentWritesNothing)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        SelectorWorld world;
        world.preferences.setReduceMotion(reduce);
        constexpr auto history = MenuBarClickAction::openClipboardHistory;
        QTest::mouseClick(world.segment(history), Qt::LeftButton);
        EXPECT_EQ(world.selector->selection(), history);
        // Right after the click the slide is still running if motion is allowed, and already
        // stopped if it is reduced.
        EXPECT_EQ(world.settled(), reduce);
        if (reduce) {
            EXPECT_EQ(world.capsuleOver(), history) << "at once";
        }
        EXPECT_TRUE(waitUntil([&] { return world.settled(); }, 5000));
        EXPECT_EQ(world.capsuleOver(), history);

        // Clicking the chosen segment again only asks for the focus.
        world.h.defaults.removeObject(leftClickKey);
        QTest::mouseClick(world.segment(history), Qt::LeftButton);
        // The key was removed first, so even writing the same value again would bring it back and
        // fail here.
        EXPECT_FALSE(world.h.defaults.objectExists(leftClickKey));
        EXPECT_TRUE(world.settled());
    }
}

TEST(MenuBarClickSelectorTest, TheFooterNamesWhatTheRightClickDoes)
{
    CoordinatorHarness h;
    GeneralSettingsTab tab(*h.settings, *h.navigation, GeneralSettingsTab::Services{});
    ASSERT_TRUE(tab.clickSelector());
    // The footer names the action the left click does not have: with the menu on the left button,
    // the right one opens the history.
    EXPECT_EQ(tab.rightClickFooter()->text(), QStringLiteral("Right-click opens Clipboard History."));
    QTest::mouseClick(tab.clickSelector()->segment(MenuBarClickAction::openClipboardHistory), Qt::LeftButton);
    EXPECT_EQ(tab.rightClickFooter()->text(), QStringLiteral("Right-click opens Menu."));
    // A change made elsewhere shows too.
    h.settings->setMenuBarLeftClickAction(MenuBarClickAction::showMenu);
    // No event loop runs between the setter and these checks, so footer and selector must follow
    // the setting within the call.
    EXPECT_EQ(tab.rightClickFooter()->text(), QStringLiteral("Right-click opens Clipboard History."));
    EXPECT_EQ(tab.clickSelector()->selection(), MenuBarClickAction::showMenu);
}

TEST(MenuBarClickSelectorTest, ShowTipsStartsTheTipsOverAtTheTrayTipAndReturnsToTheList)
{
    struct Case {
        const char *name;
        std::function<void(GettingStartedController &)> progress;
    };
    const Case cases[] = {
        {"completed", [](GettingStartedController &tips) { tips.dismiss(); }},
        {"at the filters tip",
         [](GettingStartedController &tips) {
             // This ends only if the filters tip lies ahead of the tip a new harness starts on.
             while (tips.currentTip() != GettingStartedTip::filters)
                 tips.advance();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        c.progress(h.settings->gettingStarted());
        // Settings are opened first so that leaving them can be seen below, where the mode has
        // changed but the last section is still general.
        h.navigation->openSettings(SettingsCategory::general);
        GeneralSettingsTab tab(*h.settings, *h.navigation, GeneralSettingsTab::Services{});
        QTest::mouseClick(tab.gettingStartedSection()->showTipsButton(), Qt::LeftButton);
        EXPECT_EQ(h.settings->gettingStarted().currentTip(), GettingStartedTip::menuBar);
        EXPECT_EQ(h.defaults.string(AppSettings::gettingStartedKey), QStringLiteral("menuBar"));
        EXPECT_FALSE(h.navigation->mode().isSettings());
        EXPECT_EQ(h.navigation->lastSettingsSection(), SettingsCategory::general);
    }
}
