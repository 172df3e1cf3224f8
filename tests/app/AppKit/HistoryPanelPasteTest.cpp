/*
 * Checks what becomes of a picked history item: whether the panel hides, which application gets
 * the paste, and what each paste result does to the panel. A pick queues the hand-off, the panel
 * then calls the recorded pasteToTarget seam, and the test plays the target by calling the stored
 * completion itself. The request in the paste gate links these steps: maySendPaste reads whether a
 * paste still counts, and a completion that no longer matches changes nothing. So the tests wait
 * for the hand-off before they look at a recorded paste.
 */
#include "tests/app/AppKit/HistoryPanelTestSupport.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

// The panel open on two items, the target application known, with the given paste settings.
struct PasteWorld : PanelWorld {
    // The two settings are in place before the panel opens, and the first item is selected last,
    // so pick() can follow at once.
    PasteWorld(bool closeAfterPaste, bool directPaste)
    {
        h.settings->setCloseAfterPaste(closeAfterPaste);
        h.settings->setDirectPaste(directPaste);
        addItems(2);
        open();
        // Set after open(), so nothing the opening stores through setLastActiveApp can replace it.
        lastActive = application(77); // the application in front before the panel
        // Makes the panel Qt's active window, so that a later setActiveWindow(nullptr) is a real
        // loss of the keyboard.
        QApplication::setActiveWindow(panel.get());
        QApplication::processEvents();
        h.manager->setSelectedIndex(0);
    }
    // Picks the selected item; the hand-off comes on a later turn.
    void pick() { h.coordinator().selectFocused(false); }
    // The recorded pastes add up over a test, so waiting for a second hand-off needs a count of 2;
    // with 1 the first paste would satisfy the wait at once.
    bool waitForPaste(size_t count = 1)
    {
        return waitUntil([&] { return pastes.size() >= count; });
    }
};

TEST(HistoryPanelPasteTest, ClosingPickHidesAtOnceAndThePasteStillGoesAhead)
{
    PasteWorld world(true, true);
    world.pick();
    ASSERT_TRUE(world.waitForPaste());
    const PanelWorld::Paste &paste = world.pastes[0];
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_EQ(paste.target, application(77));
    EXPECT_TRUE(paste.directPaste);
    EXPECT_TRUE(paste.hideApp);
    // The paste is sent after the panel has gone, so hiding must not clear the request that this
    // check depends on.
    EXPECT_TRUE(paste.maySendPaste()); // hiding left the gate alone
    paste.completion(PasteResult::completed);
    EXPECT_FALSE(world.panel->pasteRequestGate().request);
    EXPECT_FALSE(world.panel->isVisible());
}

TEST(HistoryPanelPasteTest, DirectPasteWithoutClosingStepsBackAndTakesTheKeyboardAgain)
{
    PasteWorld world(false, true);
    world.pick();
    ASSERT_TRUE(world.waitForPaste());
    EXPECT_TRUE(world.panel->isVisible());
    // Comparing the whole list also shows that the target was activated exactly once.
    EXPECT_EQ(world.activated, std::vector<qint64>{77}); // the keyboard goes to the target
    EXPECT_FALSE(world.pastes[0].hideApp);
    world.panel->resignKey(); // the target took the keyboard: the panel stays
    EXPECT_TRUE(world.panel->isVisible());

    // The paste completes and the panel takes the keyboard back, as on X11 before Qt reported
    // the keyboard gone: Qt reports neither change.
    world.pastes[0].completion(PasteResult::completed);
    // Lets any queued focus change run first: the panel must survive the end of the paste, not
    // just the completion call.
    QApplication::processEvents();
    EXPECT_TRUE(world.panel->isVisible());
    // The panel is key again: losing the keyboard now closes it.
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(world.panel->isVisible());
}

TEST(HistoryPanelPasteTest, AFailedPasteClosesThePanelThatStayedVisible)
{
    PasteWorld world(false, true);
    world.windowSystem.activates = false;
    world.pick();
    ASSERT_TRUE(world.waitForPaste());
    QApplication::setActiveWindow(nullptr); // the target has the keyboard
    QApplication::processEvents();
    // The panel has to outlast the loss of the keyboard, or the close checked below could not be
    // put down to the failed paste.
    ASSERT_TRUE(world.panel->isVisible());
    world.pastes[0].completion(PasteResult::targetUnavailable);
    EXPECT_FALSE(world.panel->isVisible());
}

// The user is told why nothing was typed; for no other failure.
TEST(HistoryPanelPasteTest, APasteRefusedForWantOfAPasteKeyIsReported)
{
    // Each result gets its own world, because a completion ends its request and a refusal adds to
    // the recorded list.
    for (const PasteResult result : {PasteResult::noPasteKey, PasteResult::targetUnavailable, PasteResult::completed}) {
        SCOPED_TRACE(int(result));
        PasteWorld world(true, true);
        world.pick();
        ASSERT_TRUE(world.waitForPaste());
        world.pastes[0].completion(result);
        const std::vector<std::optional<RunningApplication>> expected =
            result == PasteResult::noPasteKey ? std::vector<std::optional<RunningApplication>>{application(77)}
                                              : std::vector<std::optional<RunningApplication>>{};
        EXPECT_EQ(world.refusedPastes, expected);
    }
}

TEST(HistoryPanelPasteTest, APasteIsToldWhenTheTargetsFocusedElementIsATerminal)
{
    // The opening's lookup read the target's focused element: a terminal one needs a terminal's
    // key, whatever its window says.
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal);
        // Built without PasteWorld, whose open() runs with no frontmost application and so starts
        // no lookup.
        PanelWorld world;
        world.h.settings->setCloseAfterPaste(true);
        world.h.settings->setDirectPaste(true);
        world.addItems(2);
        world.frontmost = application(77);
        world.panel->showPanel(false, PanelAnchor::focusedInput());
        ASSERT_EQ(world.lookups.size(), 1u);
        const auto outcome = FocusedInputOutcome::located({QRectF(600, 100, 200, 20), FocusedInputSource::textField});
        // The clock handed in stays at 0, far below the 1e9 beside it, so time cannot spoil the
        // reservation; deliver() then hands the reserved outcome to the opening.
        ASSERT_TRUE(world.lookups[0].lookup->reserve(outcome.withFocusedTerminal(terminal), 1e9, [] { return 0.0; }));
        world.lookups[0].lookup->deliver();
        ASSERT_TRUE(waitUntil([&] { return world.panel->isVisible(); }));
        QApplication::setActiveWindow(world.panel.get());
        QApplication::processEvents();
        world.h.manager->setSelectedIndex(0);
        world.h.coordinator().selectFocused(false);
        ASSERT_TRUE(waitUntil([&] { return !world.pastes.empty(); }));
        // The test never sets lastActive: 77 can only come from the application that was frontmost
        // at the opening.
        EXPECT_EQ(world.pastes[0].target, application(77));
        EXPECT_EQ(world.pastes[0].focusedIsTerminal, terminal);
    }
}

TEST(HistoryPanelPasteTest, NeitherClosingNorDirectOnlyFillsTheClipboard)
{
    PasteWorld world(false, false);
    world.pick();
    // The hand-off happens even when nothing is to be typed; directPaste tells the receiver so.
    ASSERT_TRUE(world.waitForPaste());
    EXPECT_TRUE(world.panel->isVisible());
    EXPECT_TRUE(world.activated.empty());
    EXPECT_FALSE(world.pastes[0].directPaste);
    EXPECT_FALSE(world.panel->pasteFocusState().keepsPanelVisible);
}

TEST(HistoryPanelPasteTest, APickOverwrittenBeforeTheHandOffIsDropped)
{
    PasteWorld world(true, true);
    world.pick();
    // The copy lands between the pick and its hand-off, which is still queued, so the clipboard no
    // longer holds what was picked.
    world.h.fakePasteboard.simulateCopy(QStringLiteral("another application's copy"));
    world.h.settle();
    EXPECT_TRUE(world.pastes.empty());
    // This pick would have closed the panel at its hand-off, so a visible panel shows that the
    // hand-off was dropped as a whole.
    EXPECT_TRUE(world.panel->isVisible());
    EXPECT_FALSE(world.panel->pasteRequestGate().request);
}

TEST(HistoryPanelPasteTest, ASecondPickReplacesTheFirst)
{
    // Not closing keeps the panel open for the second pick.
    PasteWorld world(false, false);
    world.pick();
    ASSERT_TRUE(world.waitForPaste());
    world.h.manager->setSelectedIndex(1);
    world.pick();
    ASSERT_TRUE(world.waitForPaste(2));
    EXPECT_FALSE(world.pastes[0].maySendPaste());
    EXPECT_TRUE(world.pastes[1].maySendPaste());
    world.pastes[0].completion(PasteResult::targetUnavailable); // stale: ignored
    // The request left here is the second pick's: the first one's late failure must neither clear
    // it nor close the panel.
    EXPECT_TRUE(world.panel->pasteRequestGate().request);
    EXPECT_TRUE(world.panel->isVisible());
}

TEST(HistoryPanelPasteTest, ADeniedPermissionShowsTheAlertInTheVisiblePanelOrInTheReopenedSettings)
{
    {
        PasteWorld world(false, true);
        world.pick();
        ASSERT_TRUE(world.waitForPaste());
        world.h.settings->setHasDismissedAccessibilityBanner(true);
        // Counted from here, since earlier steps may already have refreshed the permission.
        const int refreshes = world.permissionRefreshes;
        world.pastes[0].completion(PasteResult::permissionDenied);
        EXPECT_EQ(world.permissionRefreshes, refreshes + 1);
        EXPECT_FALSE(world.h.settings->hasDismissedAccessibilityBanner());
        EXPECT_TRUE(world.h.navigation->isShowingPastePermissionAlert());
    }
    {
        PasteWorld world(true, true);
        world.pick();
        ASSERT_TRUE(world.waitForPaste());
        world.pastes[0].completion(PasteResult::permissionDenied);
        // The closing pick had hidden the panel, so the denial has to bring it back for the alert
        // to be seen.
        EXPECT_TRUE(world.panel->isVisible());
        EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::general));
        EXPECT_TRUE(world.h.navigation->isShowingPastePermissionAlert());
    }
}

TEST(HistoryPanelPasteTest, DirectPasteWithoutThePermissionStartsNothing)
{
    PasteWorld world(true, true);
    // Can be set after construction because the coordinator's check reads this field on each call.
    world.hasPermission = false;
    world.pick();
    // The hand-off would come on a later turn, so an empty list proves something only once the
    // pending work has run.
    world.h.settle();
    EXPECT_TRUE(world.pastes.empty());
    EXPECT_TRUE(world.h.navigation->isShowingPastePermissionAlert());
}

} // namespace
