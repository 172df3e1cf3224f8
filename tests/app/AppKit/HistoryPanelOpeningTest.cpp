/*
 * Checks how an opening decides where the panel stands, when it shows and what it reads on the
 * way. For a focused input with a target application, showPanel starts a lookup, which PanelWorld
 * records and a test answers through deliver. That answer, an authentication where one is needed,
 * and the check that the opening may go on come before the panel shows. In the expected frames y
 * grows upward, and the panel measures 360 by 480 and keeps 10 from the tray item, the input or
 * the screen's edge.
 */
#include "tests/app/AppKit/HistoryPanelTestSupport.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

FocusedInputOutcome located(const QRectF &rect)
{
    FocusedInputGeometry geometry;
    geometry.bounds = rect;
    return FocusedInputOutcome::located(geometry);
}

// The outcome has to be reserved before it can be delivered. A failed ASSERT leaves only this
// helper, so the calling test runs on and fails at its own checks.
void deliver(const PanelWorld::Lookup &lookup, const FocusedInputOutcome &outcome)
{
    ASSERT_TRUE(lookup.lookup->reserve(outcome, 1e9, [] { return 0.0; }));
    lookup.lookup->deliver();
}

TEST(HistoryPanelOpeningTest, TheTrayAnchorNeverLooksUpAndStandsBelowTheItem)
{
    PanelWorld world;
    world.frontmost = application(77);
    world.panel->showPanel(false, PanelAnchor::statusItem(QRectF(1200, 875, 30, 22)));
    EXPECT_TRUE(world.lookups.empty());
    ASSERT_TRUE(world.panel->isVisible());
    // Centred under the item: its middle is 1200 + 15 = 1215, and 1215 - 180 = 1035. The top edge
    // stands 10 below the item's lower edge, so y is 875 - 10 - 480 = 385.
    EXPECT_EQ(world.panel->designFrame(), QRectF(1035, 385, 360, 480));
    EXPECT_EQ(world.lastActive, world.frontmost);
}

TEST(HistoryPanelOpeningTest, WithoutAPreviousApplicationItOpensInTheCornerUnderTheMouse)
{
    PanelWorld world;
    world.panel->showPanel(false, PanelAnchor::focusedInput());
    EXPECT_TRUE(world.lookups.empty());
    ASSERT_TRUE(world.panel->isVisible());
    // The lower right corner of a screen 1440 wide: 1440 - 10 - 360 = 1070, with 10 left below.
    // Tests that lose the input's rectangle expect this same frame.
    EXPECT_EQ(world.panel->designFrame(), QRectF(1070, 10, 360, 480));
    EXPECT_EQ(world.permissionRefreshes, 1);
}

TEST(HistoryPanelOpeningTest, TheFocusedInputOfTheTargetPlacesThePanel)
{
    PanelWorld world;
    world.frontmost = application(77);
    world.panel->showPanel(false, PanelAnchor::focusedInput());
    ASSERT_EQ(world.lookups.size(), 1u);
    EXPECT_EQ(world.lookups[0].pid, 77);
    EXPECT_FALSE(world.panel->isVisible()); // waits for the lookup

    deliver(world.lookups[0], located(QRectF(600, 100, 200, 20)));
    ASSERT_TRUE(world.panel->isVisible());
    // Centred on the input and above it: the middle is 600 + 100 = 700, so x is 700 - 180 = 520,
    // and y is 100 + 20 + 10 = 130.
    EXPECT_EQ(world.panel->designFrame(), QRectF(520, 130, 360, 480));
    EXPECT_EQ(world.lastActive, application(77));
}

// Both blocks end in the corner. In the second the lookup succeeds, but its rectangle belongs to a
// screen that has since changed, and a height differing by one is enough to discard it.
TEST(HistoryPanelOpeningTest, AFailedLookupOrAChangedScreenSendsThePanelToTheCorner)
{
    {
        PanelWorld world;
        world.frontmost = application(77);
        world.panel->showPanel(false, PanelAnchor::focusedInput());
        deliver(world.lookups[0], FocusedInputOutcome::unavailable(FocusedInputFailure::timedOut));
        EXPECT_EQ(world.panel->designFrame(), QRectF(1070, 10, 360, 480));
    }
    {
        PanelWorld world;
        world.frontmost = application(77);
        world.panel->showPanel(false, PanelAnchor::focusedInput());
        world.screenFrame = QRectF(0, 0, 1440, 901); // the screen changed during the lookup
        deliver(world.lookups[0], located(QRectF(600, 100, 200, 20)));
        EXPECT_EQ(world.panel->designFrame(), QRectF(1070, 10, 360, 480));
    }
}

TEST(HistoryPanelOpeningTest, ALateLookupIsIgnored)
{
    PanelWorld world;
    world.frontmost = application(77);
    world.panel->showPanel(false, PanelAnchor::focusedInput());
    world.panel->showPanel(false, PanelAnchor::focusedInput()); // a newer opening
    ASSERT_EQ(world.lookups.size(), 2u);
    // The second opening has ended the first lookup, so only the second one may place the panel.
    EXPECT_FALSE(world.lookups[0].lookup->isPending());

    // The first lookup's answer arrives anyway, as a race with the cancel could deliver it.
    world.lookups[0].completion(located(QRectF(600, 100, 200, 20)));
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_TRUE(world.panel->isOpening());

    deliver(world.lookups[1], located(QRectF(500, 800, 200, 20)));
    // Above this input the panel would reach 830 + 480 = 1310, past the top of the screen, so it
    // goes below: 800 - 10 - 480 = 310. The ignored answer would have given x 520 instead of 420.
    EXPECT_EQ(world.panel->designFrame(), QRectF(420, 310, 360, 480));
}

TEST(HistoryPanelOpeningTest, TheLookupStartsBeforeTheFrontIsReadAndTheContentIsReadMeanwhile)
{
    // The lookup starts on the application last in front, before the front is read again; one
    // that came to the front meanwhile gets its own. The access is granted and the paste
    // permission checked while the lookup runs, unless the opening asks for an authentication
    // first; the history is read once, as the panel shows.
    struct Case {
        const char *name;
        qint64 lastActive;
        bool authenticates;
        // The process ids of the lookups in the order they start. With 66 last active and 77 in
        // front, the early guess is wrong and a second lookup follows.
        std::vector<qint64> lookedUp;
    } cases[] = {
        {"the same application in front", 77, false, {77}},
        {"another one came to the front", 66, false, {66, 77}},
        {"an authentication first", 77, true, {77}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PanelWorld world(c.authenticates, PanelContent::views);
        world.addItems(2);
        world.h.settle();
        world.frontmost = application(77);
        world.lastActive = application(c.lastActive);
        ClipboardCoordinator &coordinator = world.h.coordinator();
        // Taken after the added items have settled, so that the difference further down counts
        // only the reload of this opening.
        const std::uint64_t before = coordinator.reloadGeneration();
        world.panel->showPanel(false, PanelAnchor::focusedInput());
        world.h.settle();
        // The world notes how many lookups existed when the front was read. One means that the
        // lookup was started first.
        EXPECT_EQ(world.lookupsAtFrontRead, 1u);
        std::vector<qint64> lookedUp;
        for (const auto &lookup : world.lookups)
            lookedUp.push_back(lookup.pid);
        EXPECT_EQ(lookedUp, c.lookedUp);
        EXPECT_FALSE(world.panel->isVisible());
        EXPECT_EQ(world.permissionRefreshes, c.authenticates ? 0 : 1);
        EXPECT_EQ(world.access->isSessionAuthorized(), !c.authenticates);
        // The authentication is never answered in this row, so the panel cannot show and the
        // remaining checks do not apply.
        if (c.authenticates)
            continue;
        // The replaced lookup no longer counts, even should its answer come.
        if (world.lookups.size() > 1) {
            EXPECT_FALSE(world.lookups[0].lookup->isPending());
            world.lookups[0].completion(located(QRectF(500, 800, 200, 20)));
            EXPECT_FALSE(world.panel->isVisible());
        }
        deliver(world.lookups.back(), located(QRectF(600, 100, 200, 20)));
        world.h.settle();
        ASSERT_TRUE(world.panel->isVisible());
        EXPECT_EQ(world.panel->designFrame(), QRectF(520, 130, 360, 480));
        EXPECT_EQ(world.permissionRefreshes, 1);
        EXPECT_EQ(coordinator.reloadGeneration() - before, 1u);
        EXPECT_EQ(world.h.manager->items().size(), 2);
    }
}

TEST(HistoryPanelOpeningTest, AnOpeningThatMayNotGoOnIsAbandoned)
{
    PanelWorld world;
    world.frontmost = application(77);
    world.panel->showPanel(false, PanelAnchor::focusedInput());
    // Changed only after the lookup has started, so the opening has to ask again once the answer
    // is in. Giving up must also leave no authorized session behind.
    world.mayContinue = false; // another application came to the front meanwhile
    deliver(world.lookups[0], located(QRectF(600, 100, 200, 20)));
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_FALSE(world.panel->isOpening());
    EXPECT_FALSE(world.access->isSessionAuthorized());
}

// The target quits between the lookup's answer and the granted access. The rectangle would have
// put the panel at (520, 130), but with its application gone it must not be used, and the panel
// opens in the corner with no last active application.
TEST(HistoryPanelOpeningTest, ATargetThatQuitBeforeTheAccessLeavesNoTargetAndNoRectangle)
{
    PanelWorld world(true);
    world.frontmost = application(77);
    world.panel->showPanel(false, PanelAnchor::focusedInput());
    deliver(world.lookups[0], located(QRectF(600, 100, 200, 20)));
    ASSERT_EQ(world.accessAuthenticator->pendingCount(), 1);
    world.terminated.insert(77);
    world.accessAuthenticator->succeed();
    QApplication::processEvents();
    ASSERT_TRUE(world.panel->isVisible());
    EXPECT_EQ(world.panel->designFrame(), QRectF(1070, 10, 360, 480));
    EXPECT_FALSE(world.lastActive);
}

// The alerts field is the number of alerts expected after the failure: one for a real error, none
// when the user cancelled.
struct RefusalCase {
    const char *name;
    AuthenticationFailure failure;
    int alerts;
};

TEST(HistoryPanelOpeningTest, ARefusalWithAnErrorShowsTheAlertAndACancelNothing)
{
    const RefusalCase cases[] = {
        {"error", AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed, QString()), 1},
        {"cancelled", AuthenticationError::deviceOwner(AuthenticationError::userCancel, QString()), 0},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        PanelWorld world(true);
        bool shown = false;
        world.panel->showPanel(false, PanelAnchor::focusedInput(), std::nullopt, [&] { shown = true; });
        // No application is in front, so there is no lookup to wait for and the authentication is
        // pending right away.
        ASSERT_EQ(world.accessAuthenticator->pendingCount(), 1);
        // While the authentication runs, another opening does nothing.
        world.panel->showPanel(false, PanelAnchor::focusedInput());
        EXPECT_EQ(world.accessAuthenticator->pendingCount(), 1);
        world.accessAuthenticator->fail(c.failure);
        QApplication::processEvents();
        EXPECT_EQ(world.accessAlerts, c.alerts);
        EXPECT_FALSE(world.panel->isVisible());
        EXPECT_FALSE(shown);
        EXPECT_FALSE(world.panel->isOpening());
    }
}

TEST(HistoryPanelOpeningTest, OnShownRunsOnlyOnceThePanelIsVisible)
{
    PanelWorld world(true);
    int shown = 0;
    world.panel->showPanel(false, PanelAnchor::focusedInput(), std::nullopt, [&] { ++shown; });
    // The authentication is still open, so the callback must not have run. It counts its calls,
    // which also catches a second call after the success.
    EXPECT_EQ(shown, 0);
    world.accessAuthenticator->succeed();
    QApplication::processEvents();
    EXPECT_TRUE(world.panel->isVisible());
    EXPECT_EQ(shown, 1);
}

TEST(HistoryPanelOpeningTest, SettingsModeWithoutASectionShowsTheLastCategory)
{
    PanelWorld world;
    world.h.navigation->setLastSettingsSection(SettingsCategory::shortcuts);
    world.panel->showPanel(true, PanelAnchor::focusedInput());
    ASSERT_TRUE(world.panel->isVisible());
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::shortcuts));
    // The size has to follow the mode the panel opened in, so it is compared with the size
    // computed for the current settings and mode.
    EXPECT_EQ(world.panel->size(), world.panel->currentContentSize(*world.h.settings, world.h.navigation->mode()));
}

} // namespace

// The opening reads the history once; the list appearing again in the open panel reads it again.
TEST(HistoryPanelOpeningTest, AnOpeningReadsTheHistoryOnce)
{
    PanelWorld world(false, PanelContent::views);
    world.addItems(2);
    ClipboardCoordinator &coordinator = world.h.coordinator();
    struct Step {
        const char *name;
        std::function<void()> act;
        // The number of reloads this step alone adds, not a running total.
        std::uint64_t reloads;
    };
    // The steps share one world and depend on their order: the list can be shown again only after
    // the opening and the hiding.
    const Step steps[] = {
        {"the opening", [&] { world.open(); }, 1},
        {"the list hidden", [&] { world.root()->clipboardView()->hide(); }, 0},
        {"the list shown again", [&] { world.root()->clipboardView()->show(); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Both counters are read anew before each step, so a reload in one step is not charged to
        // the next.
        const std::uint64_t before = coordinator.reloadGeneration();
        const int publishedBefore = world.h.publishCount;
        step.act();
        world.h.settle();
        ASSERT_TRUE(world.panel->isVisible());
        EXPECT_EQ(coordinator.reloadGeneration() - before, step.reloads);
        // Each reload publishes exactly once, and hiding the list publishes nothing.
        EXPECT_EQ(world.h.publishCount - publishedBefore, int(step.reloads));
        EXPECT_EQ(world.h.manager->items().size(), 2);
    }
}
