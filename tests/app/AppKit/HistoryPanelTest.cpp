/*
 * Drives the panel through its life on recorded seams: its size and shape, opening by hot key or
 * tray, losing and regaining the keyboard, hiding, locking, and the menus and questions it shows.
 * Most steps follow one path: a toggle or showPanel starts an opening, which waits for a lookup if
 * an application is in front and otherwise shows the panel at once. Settings and focus changes
 * then reach the panel through observers, so tests turn the event loop or wait before they check.
 * The pending paste request and the session's authorization are the state that the ways of hiding
 * treat differently.
 */
#include "tests/app/AppKit/HistoryPanelTestSupport.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/CompactClipboardRowView.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/Settings/SettingsLayout.h"

#include <QMessageBox>
#include <QPainterPath>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vanto;
using namespace vanto::test;

namespace {

// The simple list grows by 16 points in width and 20 in height for each point of positive text
// offset. Large has offset 2, so 360 + 32 = 392 and 480 + 40 = 520; Huge has 4, so 424 and 560.
TEST(HistoryPanelSizeTest, ContentSizeFollowsTextSizePresentationAndMode)
{
    struct Case {
        const char *scale;
        double offset;
        QSizeF simple;
    };
    const Case cases[] = {
        {"Small", -1, {360, 480}}, // negative offsets are not subtracted
        {"Normal", 0, {360, 480}},
        {"Large", 2, {392, 520}},
        {"Huge", 4, {424, 560}},
    };
    PanelWorld world;
    AppSettings &settings = *world.h.settings;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        settings.setFontSizeScale(QString::fromLatin1(c.scale));
        // Taken from the layout functions themselves, so the check is that panel and layout agree,
        // not that the size has one fixed value.
        const QSizeF advanced(SettingsLayout::windowWidth(c.offset), AdvancedClipboardLayout::panelHeight(c.offset));
        settings.setClipboardPresentation(ClipboardPresentation::simple);
        EXPECT_EQ(HistoryPanel::contentSize(settings, MainViewMode::clipboard()), c.simple);
        // The settings take the advanced size whatever the list's presentation.
        EXPECT_EQ(HistoryPanel::contentSize(settings, MainViewMode::settings(SettingsCategory::about)), advanced);
        settings.setClipboardPresentation(ClipboardPresentation::advanced);
        EXPECT_EQ(HistoryPanel::contentSize(settings, MainViewMode::clipboard()), advanced);
    }
}

// The panel's frame is in whole points.
double advancedHeight()
{
    return std::round(AdvancedClipboardLayout::panelHeight(0));
}

// Frames have their origin at the bottom left, so y is the lower edge and y + height the top: a
// start of y 300 and height 480 has its top at 780.
struct ResizeCase {
    const char *name;
    QRectF start;
    std::function<void(PanelWorld &)> change;
    bool animated;
    QRectF expected;
};

// The top edge is held first, then the frame is kept 10 points inside the screen. Growing to 520
// high from a top of 780 gives y = 260. From a top of 490 it would give -30, so y becomes 10. At x
// = 1070 a width of 424 would end at 1494, past 1440, so x becomes 1440 - 10 - 424 = 1006.
TEST(HistoryPanelSizeTest, ResizingKeepsTheTopEdgeAndAnimatesOnlyForTheTextSize)
{
    const ResizeCase cases[] = {
        {"font grows: top edge kept", {100, 300, 360, 480},
         [](PanelWorld &w) { w.h.settings->setFontSizeScale(QStringLiteral("Large")); }, true, {100, 260, 392, 520}},
        {"near the bottom: pushed up to 10 points above it", {100, 10, 360, 480},
         [](PanelWorld &w) { w.h.settings->setFontSizeScale(QStringLiteral("Large")); }, true, {100, 10, 392, 520}},
        {"near the right edge: pulled in", {1070, 300, 360, 480},
         [](PanelWorld &w) { w.h.settings->setFontSizeScale(QStringLiteral("Huge")); }, true, {1006, 220, 424, 560}},
        {"settings mode: no animation", {100, 300, 360, 480},
         [](PanelWorld &w) { w.h.navigation->openSettings(SettingsCategory::general); }, false,
         {100, 780 - advancedHeight(), SettingsLayout::windowWidth(0), advancedHeight()}},
        {"presentation: no animation", {100, 300, 360, 480},
         [](PanelWorld &w) { w.h.settings->setClipboardPresentation(ClipboardPresentation::advanced); }, false,
         {100, 780 - advancedHeight(), SettingsLayout::windowWidth(0), advancedHeight()}},
    };
    for (const ResizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        PanelWorld world;
        world.open();
        // Set once the panel is open, so the start does not depend on where the opening placed it.
        world.panel->setDesignFrame(c.start);
        // The start must be taken as given. The right-hand case already ends at 1070 + 360 = 1430,
        // exactly 10 points from the edge.
        ASSERT_EQ(world.panel->designFrame(), c.start);
        c.change(world);
        QApplication::processEvents(); // the observers deliver on a later turn
        if (c.animated) {
            // The target is known as soon as the animation starts, while the frame itself gets
            // there over time and has to be waited for.
            ASSERT_EQ(world.panel->frameAnimationTarget(), c.expected);
            EXPECT_TRUE(waitUntil([&] { return world.panel->designFrame() == c.expected; }));
        } else {
            // Without an animation the new frame must already be in place after the one turn
            // above.
            EXPECT_FALSE(world.panel->frameAnimationTarget());
            EXPECT_EQ(world.panel->designFrame(), c.expected);
        }
    }
}

TEST(HistoryPanelSizeTest, AChangeOfOnePointOrLessLeavesTheFrame)
{
    PanelWorld world;
    world.open();
    // One point wider and one point lower than the 360 × 480 that the default settings ask for, so
    // both directions of the tolerance are tried at its limit.
    const QRectF frame(100, 300, 361, 479);
    world.panel->setDesignFrame(frame);
    world.panel->updateWindowSizeForCurrentSettings(true);
    EXPECT_EQ(world.panel->designFrame(), frame);
    EXPECT_FALSE(world.panel->frameAnimationTarget());
}

// Without a compositor the clear pixels beyond the card's rounded corners would show black: the
// window's shape cuts them away, at every size, and goes when a compositor starts.
TEST(HistoryPanelTest, WithoutACompositorTheWindowShapeCutsTheCardsCorners)
{
    PanelWorld world;
    world.open();
    // The world starts with a compositor running, and an empty mask means that the window is not
    // cut at all.
    EXPECT_TRUE(world.panel->mask().isEmpty());
    world.compositor.setCompositing(false);
    // The second size differs from the one the panel opened with, so a shape computed once and
    // kept would fail.
    for (const QSize size : {world.panel->size(), QSize(500, 300)}) {
        world.panel->setDesignFrame(QRectF(QPointF(100, 200), QSizeF(size)));
        const QRegion shape = world.panel->mask();
        const QRect all = world.panel->rect();
        // The shape must still reach all four sides: only the corners may be missing.
        EXPECT_EQ(shape.boundingRect(), all);
        for (const QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()})
            EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
        // The straight edges stay whole.
        for (const QPoint edge : {QPoint(all.center().x(), 0), QPoint(0, all.center().y()),
                                  QPoint(all.right(), all.center().y()), QPoint(all.center().x(), all.bottom())})
            EXPECT_TRUE(shape.contains(edge)) << edge.x() << "," << edge.y();
    }
    world.compositor.setCompositing(true);
    EXPECT_TRUE(world.panel->mask().isEmpty());
}

// Under a compositor the corners are cleared by paint, over everything the views draw there, and
// blend smoothly into the desktop: a shape cannot, its pixels are in or out. Once the compositor
// stops, the shape cuts them again and nothing inside it is left clear, which would show black.
TEST(HistoryPanelTest, UnderACompositorTheCornersArePaintedSmooth)
{
    // The real views are needed here, because an empty widget would paint nothing in the corners
    // that has to be cleared.
    PanelWorld world(false, PanelContent::views);
    world.open();
    ASSERT_TRUE(world.panel->isVisible());
    const QRect all = world.panel->rect();
    const int side = int(HistoryPanel::cornerRadius);
    // QRect's right and bottom are the last pixels inside it, so the offset is side - 1: with
    // right = 359 and a side of 10, the square runs from 350 to 359.
    const QList<QRect> cornerSquares{QRect(all.topLeft(), QSize(side, side)),
                                     QRect(all.topRight() - QPoint(side - 1, 0), QSize(side, side)),
                                     QRect(all.bottomLeft() - QPoint(0, side - 1), QSize(side, side)),
                                     QRect(all.bottomRight() - QPoint(side - 1, side - 1), QSize(side, side))};
    QPainterPath card;
    card.addRoundedRect(QRectF(all), HistoryPanel::cornerRadius, HistoryPanel::cornerRadius);
    // How much of the pixel the rounded card covers, from 4 × 4 samples.
    const auto coverage = [&](int x, int y) {
        int inside = 0;
        // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction, so a
        // pixel half inside the card gives 8 / 16 = 0.5.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                inside += card.contains(QPointF(x + (i + 0.5) / 4, y + (j + 0.5) / 4));
        return inside / 16.0;
    };

    // The loops use widget coordinates as image pixels, which holds at a device pixel ratio of 1.
    QImage shot = world.panel->grab().toImage();
    // An image without an alpha channel reports every pixel as opaque, and the comparisons below
    // would mean nothing.
    ASSERT_TRUE(shot.hasAlphaChannel());
    for (const QRect &square : cornerSquares) {
        int blended = 0;
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x) {
                // The 48 leaves room between the coarse samples and the painter's own smoothing. A
                // pixel outside the card may reach alpha 48, and one half covered 127.5 + 48 =
                // 175.5.
                const int alpha = shot.pixelColor(x, y).alpha();
                // Nothing is more opaque than the rounded card covers the pixel, whatever the
                // views paint beneath; the arc's pixels are blends, neither kept nor dropped whole.
                EXPECT_LE(alpha, coverage(x, y) * 255 + 48) << x << "," << y;
                blended += alpha > 0 && alpha < 255;
            }
        }
        // A corner that is cut hard has no partly clear pixels at all, so a minimum for each
        // corner catches a missing blend.
        EXPECT_GE(blended, side / 2) << square.x() << "," << square.y();
    }

    world.compositor.setCompositing(false);
    QApplication::processEvents();
    const QRegion shape = world.panel->mask();
    ASSERT_FALSE(shape.isEmpty());
    // A fresh picture is needed, since the first one was painted with clear corners.
    shot = world.panel->grab().toImage();
    for (const QRect &square : cornerSquares) {
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x) {
                // Pixels outside the shape are not shown on screen, so their alpha does not
                // matter.
                if (shape.contains(QPoint(x, y))) {
                    EXPECT_EQ(shot.pixelColor(x, y).alpha(), 255) << x << "," << y;
                }
            }
        }
    }
}

TEST(HistoryPanelTest, ToggleDuringAnOpeningCancelsIt)
{
    PanelWorld world;
    // With an application in front the opening has to look for its focused input. The recorded
    // lookup does not answer by itself, so the opening stays pending.
    world.frontmost = application(77);
    world.panel->toggle(PanelAnchor::focusedInput());
    ASSERT_EQ(world.lookups.size(), 1u);
    EXPECT_TRUE(world.panel->isOpening());

    world.panel->toggle(PanelAnchor::focusedInput());
    EXPECT_FALSE(world.panel->isOpening());
    EXPECT_FALSE(world.lookups[0].lookup->isPending()); // cancelled: it never calls back
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_TRUE(world.lookups.size() == 1u);

    // The next press opens again; the one after closes the open panel.
    world.frontmost.reset();
    // With nothing in front there is no process to look in, so the panel shows within the call.
    world.panel->toggle(PanelAnchor::focusedInput());
    EXPECT_TRUE(world.panel->isVisible());
    world.panel->toggle(PanelAnchor::focusedInput());
    EXPECT_FALSE(world.panel->isVisible());
}

// A toggle without a rectangle stands for the hot key and one with a rectangle for the tray icon.
// The hot key passes on its press time, 4242 from the environment, and the tray passes 0.
TEST(HistoryPanelTest, TheHotKeyNamesItsPressWhenTakingTheKeyboardAndTheTrayDoesNot)
{
    PanelWorld world;
    world.panel->toggle(std::optional<QRect>());
    ASSERT_TRUE(world.panel->isVisible());
    // Closes the panel between the two openings; the two recorded times below show that closing
    // passes none.
    world.panel->toggle(std::optional<QRect>());
    world.panel->toggle(std::optional<QRect>(QRect(600, 0, 24, 24)));
    ASSERT_TRUE(world.panel->isVisible());
    EXPECT_EQ(world.windowSystem.userTimes, (std::vector<std::uint32_t>{4242, 0}));
    EXPECT_EQ(world.windowSystem.prepared, 2);
}

// The keys typed after the hot key's press wait until the panel has the keyboard, and no longer
// than the opening lasts when it opens nothing.
TEST(HistoryPanelTest, TheHotKeysHeldKeysGoToThePanelOrBackWhenTheOpeningEnds)
{
    PanelWorld world;
    // The test hands over the focus itself with focusIn() below, so being shown and having the
    // keyboard can be told apart.
    world.windowSystem.activates = false;
    world.frontmost = application(77);
    world.panel->toggle(std::optional<QRect>());
    ASSERT_EQ(world.lookups.size(), 1u);
    EXPECT_EQ(world.keyboardReleases, 0) << "let go while the opening still looks for the input";

    // The application in front went away meanwhile: nothing opens.
    world.mayContinue = false;
    // Calls the recorded completion as a finished lookup would. The opening then asks
    // canContinueOpening, which now says no.
    world.lookups[0].completion(FocusedInputOutcome::unavailable(FocusedInputFailure::noFocusedElement));
    EXPECT_FALSE(world.panel->isOpening());
    EXPECT_EQ(world.keyboardReleases, 1);

    // A second press cancels a pending opening.
    world.mayContinue = true;
    world.panel->toggle(std::optional<QRect>());
    ASSERT_TRUE(world.panel->isOpening());
    world.panel->toggle(std::optional<QRect>());
    // The count runs on through the test: 1 for the opening that came to nothing, 2 for the
    // cancelled one, 3 for the focus, 4 for the close.
    EXPECT_EQ(world.keyboardReleases, 2);

    // Shown, the panel has the keys once the window system gives it the focus.
    world.frontmost.reset();
    world.panel->toggle(std::optional<QRect>());
    ASSERT_TRUE(world.panel->isVisible());
    // Being visible is not enough: keys let go now could still reach the application behind.
    EXPECT_EQ(world.keyboardReleases, 2);
    world.windowSystem.focusIn();
    EXPECT_EQ(world.keyboardReleases, 3);

    // The press that closes it lets the keys go to the application behind.
    world.panel->toggle(std::optional<QRect>());
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_EQ(world.keyboardReleases, 4);
}

// The condition is set up on an open panel just before it loses the keyboard; staysOpen is what
// must follow.
struct ResignCase {
    const char *name;
    std::function<void(PanelWorld &)> condition;
    bool staysOpen;
};

// One reason is enough to keep the panel, so each case sets a single one, and the first sets none
// to show that the panel closes by default.
TEST(HistoryPanelTest, ResignRulesKeepThePanelOnlyWhileSomethingNeedsIt)
{
    const ResignCase cases[] = {
        {"nothing", [](PanelWorld &) {}, false},
        {"modal alert", [](PanelWorld &w) { w.h.manager->setModalPresented(true); }, true},
        {"hidden item authenticating",
         [](PanelWorld &w) { w.h.hiddenItems->authenticateUser(QStringLiteral("reveal"), [](const auto &) {}); }, true},
        {"paste pending",
         [](PanelWorld &w) { w.panel->pasteRequestGate().request = PasteRequestGate::Request{QUuid::createUuid(), 1, "m"}; },
         true},
        {"kept visible by the paste", [](PanelWorld &w) { w.panel->pasteFocusState().keepsPanelVisible = true; }, true},
    };
    for (const ResignCase &c : cases) {
        SCOPED_TRACE(c.name);
        PanelWorld world;
        world.open();
        ASSERT_TRUE(world.panel->isVisible());
        // Marks the down arrow as held. Its release would go to another window, so resignKey() has
        // to clear the mark whether or not the panel stays.
        world.h.manager->beginHistoryNavigation(ClipboardManager::downArrowKeyCode);
        c.condition(world);
        QApplication::processEvents();
        world.panel->resignKey();
        EXPECT_EQ(world.panel->isVisible(), c.staysOpen);
        // No arrow key counts as held once the panel lost the keyboard.
        EXPECT_FALSE(world.h.manager->isNavigatingHistory());
        EXPECT_TRUE(world.h.manager->historyNavigationKeys().isEmpty());
    }
}

TEST(HistoryPanelTest, BecomingKeyCancelsAPendingPaste)
{
    // A direct paste without closing: the panel steps back and the paste waits for the target.
    PanelWorld world;
    world.h.settings->setCloseAfterPaste(false);
    world.addItems(1);
    world.open();
    // Given after the opening, so that the paste has a target whatever the opening stored.
    world.lastActive = application(77);
    world.h.manager->setSelectedIndex(0);
    world.h.coordinator().selectFocused(false);
    ASSERT_TRUE(waitUntil([&] { return !world.pastes.empty(); }));
    // The paste must still be allowed here, or the refusal after focusIn() would show nothing.
    ASSERT_TRUE(world.pastes[0].maySendPaste());

    // The window system gives the panel the keyboard back (the user clicked it) before Qt
    // reported it gone: Qt sees no change.
    world.windowSystem.focusIn();
    EXPECT_FALSE(world.pastes[0].maySendPaste());
    EXPECT_FALSE(world.panel->pasteRequestGate().request);
    EXPECT_FALSE(world.panel->pasteFocusState().requestID);
    EXPECT_FALSE(world.panel->pasteFocusState().keepsPanelVisible);
}

// A pick hides the panel while its paste is still on the way, so orderOut() must keep the request.
// closePanel() ends the use of the panel, so it drops the request and returns to the list.
TEST(HistoryPanelTest, HidingLeavesThePendingPasteButClosingDropsIt)
{
    PanelWorld world;
    world.open();
    world.h.navigation->openSettings(SettingsCategory::privacy);
    world.panel->pasteRequestGate().request = PasteRequestGate::Request{QUuid::createUuid(), 1, "m"};
    world.panel->orderOut();
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_TRUE(world.panel->pasteRequestGate().request);
    // Hiding ends the authorized session, so a later showing has to go through showPanel() again,
    // as open() does.
    EXPECT_FALSE(world.access->isSessionAuthorized());
    EXPECT_TRUE(world.h.navigation->mode().isSettings()); // orderOut alone leaves the mode

    world.open();
    world.panel->pasteRequestGate().request = PasteRequestGate::Request{QUuid::createUuid(), 1, "m"};
    world.h.navigation->openSettings(SettingsCategory::privacy);
    world.panel->closePanel(false);
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_FALSE(world.panel->pasteRequestGate().request);
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::clipboard());
}

// One call has to do all of it: lock the access, end the session, hide the panel, drop the request
// and leave the settings. A paste left pending could still type an item from a history that is now
// locked.
TEST(HistoryPanelTest, LockingHidesTheLockedHistoryWithNoPendingPaste)
{
    PanelWorld world;
    world.open();
    world.panel->pasteRequestGate().request = PasteRequestGate::Request{QUuid::createUuid(), 1, "m"};
    world.h.navigation->openSettings(SettingsCategory::privacy);
    world.panel->lockClipboardHistory();
    EXPECT_TRUE(world.access->isLocked());
    EXPECT_FALSE(world.access->isSessionAuthorized());
    EXPECT_FALSE(world.panel->isVisible());
    EXPECT_FALSE(world.panel->pasteRequestGate().request);
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::clipboard());
}

TEST(HistoryPanelTest, ShowingNeedsAnAuthorizedSession)
{
    PanelWorld world;
    // No opening has authorized the session yet, so the direct call shows nothing. open() goes
    // through showPanel(), which obtains the session first.
    world.panel->makeKeyAndOrderFront();
    EXPECT_FALSE(world.panel->isVisible());
    world.open();
    EXPECT_TRUE(world.panel->isVisible());
}

TEST(HistoryPanelTest, ActionsMenuAnchor)
{
    PanelWorld world;
    world.addItems(2);
    world.open();
    world.h.manager->setSelectedIndex(0);
    world.panel->showActionsMenu(std::nullopt, std::nullopt);
    ASSERT_EQ(world.menus.size(), 1u);
    // Without a row rectangle the menu goes to a fixed x and the middle of the content's height.
    EXPECT_EQ(world.menus[0].second, QPoint(410, world.panel->content()->height() / 2));

    // With a row the menu sits 24 points in from its right edge at half its height: 300 - 24 = 276
    // and 100 + 40 / 2 = 120.
    world.panel->showActionsMenu(std::nullopt, QRectF(0, 100, 300, 40));
    EXPECT_EQ(world.menus[1].second, QPoint(276, 120));
    // Here 600 - 24 = 576 would lie too far right, so x is held at 415.
    world.panel->showActionsMenu(std::nullopt, QRectF(0, 100, 600, 40));
    EXPECT_EQ(world.menus[2].second, QPoint(415, 120));
}

TEST(HistoryPanelTest, ARowsActionsButtonOpensTheMenuBesideThatRow)
{
    PanelWorld world(false, PanelContent::views);
    world.addItems(3);
    world.open();
    HistoryListView *list = world.root()->clipboardView()->listView();
    // The click has to hit a small button, so its place is worked out with the delegate's own
    // context, the same values the row is drawn with.
    const auto &c = list->rowDelegate().context();
    const QRectF cell =
        CompactClipboardRowView::rowRect(list->visualRect(list->listModel().index(1)), c.isSimple, c.fontOffset);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      CompactClipboardRowView::actionsButtonRect(cell).center().toPoint());

    ASSERT_EQ(world.menus.size(), 1u);
    // The second row is clicked, not the first, so a menu opened for some default row would show
    // up here.
    EXPECT_EQ(world.menus[0].first, world.h.manager->items().at(1).id());
    EXPECT_EQ(world.h.manager->viewModel().selectedIndex(), 1);
    // 24 points in from the row's right edge, at its middle, in the panel's coordinates.
    const QRectF row = cell.translated(list->viewport()->mapTo(world.panel.get(), QPoint(0, 0)));
    EXPECT_EQ(world.menus[0].second, QPointF(row.right() - 24, row.center().y()).toPoint());
}

// The question is a window of its own, so each way of hiding the panel has to end it as well, and
// ending it must count as a no.
TEST(HistoryPanelTest, EveryCloseEndsTheDeleteQuestionWithoutDeleting)
{
    struct Road {
        const char *name;
        std::function<void(HistoryPanel &)> close;
    };
    const Road roads[] = {
        {"close", [](HistoryPanel &panel) { panel.closePanel(false); }},
        {"lock the history", [](HistoryPanel &panel) { panel.lockClipboardHistory(); }},
        // What a screen lock or sleep does.
        {"screen lock",
         [](HistoryPanel &panel) {
             // This road does not pass through closePanel(), so ending the question cannot rest on
             // that method alone.
             panel.clearPendingPasteRequest();
             panel.orderOut();
         }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        PanelWorld world(false, PanelContent::views);
        world.addItems(1);
        const QUuid id = world.h.manager->items().first().id();
        world.h.store->updateItemHidden(id, true);
        // The item was changed directly in the store, so the manager's list has to be read again
        // before the question is asked about it.
        ASSERT_TRUE(world.h.reload());
        world.h.settings->setConfirmDeletePinnedItem(true);
        world.open();

        emit world.h.manager->quickClipboardRequestDeleteSelected(world.h.manager->items().first());
        // The pointer turns null when the box is destroyed, so the checks below work whether it is
        // only hidden or already gone.
        QPointer<QMessageBox> question = world.root()->clipboardView()->deleteConfirmation();
        ASSERT_TRUE(question && question->isVisible());
        ASSERT_TRUE(world.h.manager->viewModel().isModalPresented());

        road.close(*world.panel);
        EXPECT_FALSE(world.panel->isVisible());
        EXPECT_TRUE(!question || !question->isVisible());
        EXPECT_FALSE(world.h.manager->viewModel().isModalPresented());
        // The box may be destroyed on a later turn, but it must not live on hidden.
        EXPECT_TRUE(waitUntil([&] { return question.isNull(); }));
        EXPECT_TRUE(world.h.store->item(id).has_value());
    }
}

TEST(HistoryPanelTest, SettingsAndClearAllOpenThePanelWhenHidden)
{
    PanelWorld world;
    // openSettings() is called without a section, so it has to fall back on this last one.
    world.h.navigation->setLastSettingsSection(SettingsCategory::appearance);
    world.panel->openSettings(std::nullopt);
    ASSERT_TRUE(world.panel->isVisible());
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::appearance));

    // Hides the panel again, so that the clear-all call also starts from a hidden one.
    world.panel->closePanel(true);
    world.panel->showClearAllConfirmation();
    EXPECT_TRUE(world.panel->isVisible());
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::clipboard());
    // The confirmation asks for the user first.
    ASSERT_TRUE(waitUntil([&] { return world.h.authenticator->pendingCount() == 1; }));
    // Answers the waiting request; the confirmation then appears on a later turn, hence the wait.
    world.h.authenticator->succeed();
    EXPECT_TRUE(waitUntil([&] { return world.h.navigation->isShowingClearAllConfirmation(); }));
}

} // namespace
