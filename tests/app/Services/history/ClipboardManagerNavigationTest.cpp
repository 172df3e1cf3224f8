/*
 * Moves the selection through the history as held arrow keys do, and checks when the preview is
 * held back and when the preview window closes. A key-down first records the key as held and then
 * moves the selection; the preview is deferred while a key is held and the selection is on neither
 * the first nor the last row. Ending navigation takes one key at a time, and a session reset drops
 * them all. The last two tests follow resets and dismissals through to a fake preview window.
 */
#include "app/Services/history/ClipboardManager.h"

#include "app/Services/history/ClipboardPreviewActions.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/app/Services/history/FakePreviewWindow.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;

namespace {

constexpr quint16 down = ClipboardManager::downArrowKeyCode;
constexpr quint16 up = ClipboardManager::upArrowKeyCode;
// A key that is neither arrow, used to show that navigation ignores it.
constexpr quint16 returnKey = 36;

struct NavigationHarness : CoordinatorHarness {
    explicit NavigationHarness(int rows)
    {
        // With five rows, "row 4" is captured last and stands at index 0, so the number in the
        // text is not the index. With none, the list stays empty.
        for (int i = 0; i < rows; ++i)
            EXPECT_TRUE(capture(Payload::Text{QStringLiteral("row %1").arg(i)}));
        QObject::connect(manager.get(), &ClipboardManager::isNavigatingHistoryChanged,
                         [this] { ++navigatingChanges; });
        manager->setSelectedIndex(0);
    }

    // What the panel does for a key-down of an arrow key (repeats included).
    void keyDown(quint16 key)
    {
        // The key counts as held before the selection moves, so navigation is already under way
        // when the new row is selected. There is no matching key-up helper: tests end navigation
        // themselves.
        manager->beginHistoryNavigation(key);
        if (key == down)
            manager->navigateDown();
        else if (key == up)
            manager->navigateUp();
    }

    // Counts the start and the end of navigation, not single key events.
    int navigatingChanges = 0;
};

} // namespace

TEST(ClipboardManagerNavigationTest, HoldingAnArrowKeyDefersThePreviewBetweenTheFirstAndTheLastRow)
{
    NavigationHarness h(5);
    // No key is held yet, so nothing is deferred.
    EXPECT_FALSE(h.manager->shouldDeferHistoryPreview());

    // Held from row 0: deferred at rows 1 to 3, shown at once at row 4, also when repeating there.
    const std::vector<std::pair<int, bool>> downwards{{1, true}, {2, true}, {3, true}, {4, false}, {4, false}};
    for (const auto &[row, deferred] : downwards) {
        h.keyDown(down);
        EXPECT_EQ(h.manager->selectedIndex(), row);
        EXPECT_EQ(h.manager->shouldDeferHistoryPreview(), deferred) << "row " << row;
    }
    EXPECT_EQ(h.navigatingChanges, 1) << "repeats publish no change";

    // Down was never released, so both arrows are held from here on, while the selection goes from
    // row 4 to 3 and then 2.
    h.keyDown(up);
    h.keyDown(up);
    EXPECT_EQ(h.manager->selectedIndex(), 2);
    EXPECT_TRUE(h.manager->shouldDeferHistoryPreview());

    // Both arrows held: releasing one keeps navigating; releasing the second shows the preview.
    EXPECT_TRUE(h.manager->endHistoryNavigation(down));
    EXPECT_TRUE(h.manager->isNavigatingHistory());
    EXPECT_TRUE(h.manager->shouldDeferHistoryPreview());
    EXPECT_TRUE(h.manager->endHistoryNavigation(up));
    EXPECT_FALSE(h.manager->isNavigatingHistory());
    // Row 2 lies between the ends, so the preview returns only because no key is held any more.
    EXPECT_FALSE(h.manager->shouldDeferHistoryPreview());
    // One change for the first key pressed and one for the last released; the second key joining
    // and the first leaving add none.
    EXPECT_EQ(h.navigatingChanges, 2);
}

TEST(ClipboardManagerNavigationTest, OnlyArrowKeysThatWereHeldCount)
{
    NavigationHarness h(3);
    h.manager->beginHistoryNavigation(returnKey);
    EXPECT_FALSE(h.manager->isNavigatingHistory());
    EXPECT_TRUE(h.manager->historyNavigationKeys().isEmpty());
    EXPECT_EQ(h.navigatingChanges, 0);

    // The result tells whether the key was held, so a release without a press returns false and
    // changes nothing.
    EXPECT_FALSE(h.manager->endHistoryNavigation(down));
    EXPECT_FALSE(h.manager->isNavigatingHistory());

    h.keyDown(down);
    EXPECT_FALSE(h.manager->endHistoryNavigation(up)) << "up was never held";
    EXPECT_TRUE(h.manager->isNavigatingHistory());
    EXPECT_EQ(h.navigatingChanges, 1);
}

TEST(ClipboardManagerNavigationTest, NavigationClampsAtBothEndsAndStillAsksToScroll)
{
    NavigationHarness single(1);
    // The only row is both the first and the last, so the selection stays at 0.
    single.keyDown(down);
    EXPECT_EQ(single.manager->selectedIndex(), 0);
    EXPECT_FALSE(single.manager->shouldDeferHistoryPreview()) << "a single row is never deferred";

    NavigationHarness h(3);
    // Cleared first, so the move at the top edge must raise it again although the selection does
    // not change.
    h.manager->setShouldScrollToSelected(false);
    h.manager->navigateUp();
    EXPECT_EQ(h.manager->selectedIndex(), 0);
    EXPECT_TRUE(h.manager->shouldScrollToSelected());

    NavigationHarness empty(0);
    empty.manager->setShouldScrollToSelected(false);
    empty.manager->navigateDown();
    EXPECT_EQ(empty.manager->selectedIndex(), 0);
    // With no row to scroll to, the request is not raised.
    EXPECT_FALSE(empty.manager->shouldScrollToSelected());
}

TEST(ClipboardManagerNavigationTest, ASessionResetEndsNavigationAndClosesThePreviewWindowWhateverItShows)
{
    NavigationHarness h(3);
    auto *window = new FakePreviewWindow;
    h.manager->makePreviewWindow = [window](ClipboardManager &) {
        return std::unique_ptr<PreviewWindowControlling>(window);
    };
    // The window shows the third item while the external operation belongs to the second, so a
    // reset that cleared just one item would leave something behind.
    const QUuid shown = h.manager->items()[2].id();
    h.manager->ensurePreviewWindow()->present(shown);
    h.manager->previewActions().beginExternalOperation(h.manager->items()[1].id());
    h.manager->previewFocusOwners().insert(shown);
    h.keyDown(down);
    h.keyDown(up);
    ASSERT_TRUE(h.manager->isNavigatingHistory());

    // The checks follow without waiting: the reset must reach the facade before this call returns.
    h.hiddenItems->resetSession();
    ASSERT_FALSE(window->closeRequests.isEmpty());
    // A close request without an id applies to whatever the window shows. Only the first request
    // is compared, as more may follow.
    EXPECT_EQ(window->closeRequests.front(), std::nullopt);
    EXPECT_FALSE(window->shownItem);
    EXPECT_FALSE(h.manager->previewActions().operationID());
    EXPECT_TRUE(h.manager->previewFocusOwners().isEmpty());
    EXPECT_TRUE(h.manager->historyNavigationKeys().isEmpty());
    EXPECT_FALSE(h.manager->isNavigatingHistory());
    EXPECT_FALSE(h.manager->shouldDeferHistoryPreview());
}

TEST(ClipboardManagerNavigationTest, ADismissedPreviewClosesThePreviewWindowOnlyForItsItem)
{
    NavigationHarness h(2);
    auto *window = new FakePreviewWindow;
    h.manager->makePreviewWindow = [window](ClipboardManager &) {
        return std::unique_ptr<PreviewWindowControlling>(window);
    };
    // Before the window exists, a dismissal creates none.
    const QUuid first = h.manager->items()[0].id();
    const QUuid second = h.manager->items()[1].id();
    auto lookup = [&h](const QUuid &id) { return h.store->item(id); };
    h.navigation->showItemPreview(first, lookup);
    // Dismissed while the facade has no window yet; the factory is set, so a needless creation
    // would show in the next check.
    h.navigation->dismissFullImage(first);
    EXPECT_FALSE(h.manager->previewWindow());

    h.manager->ensurePreviewWindow()->present(first);
    h.navigation->showItemPreview(second, lookup);
    h.navigation->dismissFullImage(second);
    // The dismissal is passed on with its id, and the window still shows the first item because
    // the ids differ. The single entry also shows that opening the second preview asked for no
    // close.
    EXPECT_EQ(window->closeRequests, QList<std::optional<QUuid>>{second});
    EXPECT_EQ(window->shownItem, first);

    h.navigation->showItemPreview(first, lookup);
    h.navigation->dismissFullImage(first);
    EXPECT_FALSE(window->shownItem);
}
