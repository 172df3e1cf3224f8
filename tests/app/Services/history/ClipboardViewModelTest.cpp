/*
 * Checks how ClipboardViewModel turns search, filter, selection and navigation input into signals,
 * callbacks and a selected item. The model reads its rows through the getItems callback, which the
 * fixture connects only in attachItems(), so tests can also probe the model without a list.
 * Search, filter and index setters publish even when the value stays the same, and search and
 * filters also call onFilterChanged, which the fixture counts in filterCalls.
 */
#include "app/Services/history/ClipboardViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <climits>

namespace vanto {
namespace {

// Each item gets its own random id, so rows can be told apart by id. The size is two bytes per
// UTF-16 unit, 6 for "one".
ClipboardItem makeItem(const QString &text)
{
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                         ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc(), text.size() * 2, false,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                         std::nullopt);
}

class ClipboardViewModelTest : public ::testing::Test {
protected:
    ClipboardViewModelTest()
    {
        items = {makeItem("one"), makeItem("two"), makeItem("three")};
        model.onFilterChanged = [this] { ++filterCalls; };
    }
    void attachItems()
    {
        // Returns the current list on each call, so a later items.clear() is seen by the model
        // without attaching again.
        model.getItems = [this] { return items; };
    }

    ClipboardViewModel model;
    QList<ClipboardItem> items;
    int filterCalls = 0;
};

TEST_F(ClipboardViewModelTest, SelectedItemNeedsItemsAndAnIndexInRange)
{
    EXPECT_EQ(model.selectedItem(), std::nullopt); // no getItems yet
    EXPECT_EQ(model.focusedItemId(), std::nullopt);
    attachItems();
    // The index starts at 0, so the first row is selected as soon as there is a list.
    EXPECT_EQ(model.selectedItem(), items[0]);

    // With three rows the valid indexes are 0 to 2, and 3 is the first one past the end. The
    // setter takes any value; the range is checked when the item is read.
    for (int index : {-1, 3, INT_MAX, INT_MIN}) {
        model.setSelectedIndex(index);
        EXPECT_EQ(model.selectedItem(), std::nullopt) << index;
        EXPECT_EQ(model.focusedItemId(), std::nullopt) << index;
    }
    model.setSelectedIndex(2);
    EXPECT_EQ(model.focusedItemId(), items[2].id());

    items.clear();
    // Index 0 is out of range too once the list is empty.
    model.setSelectedIndex(0);
    EXPECT_EQ(model.selectedItem(), std::nullopt);
}

TEST_F(ClipboardViewModelTest, EverySearchAndFilterAssignmentReportsAChange)
{
    QSignalSpy searchSpy(&model, &ClipboardViewModel::searchQueryChanged);
    QSignalSpy willChange(&model, &ClipboardViewModel::objectWillChange);

    model.setSearchQuery("abc");
    model.setSearchQuery("abc"); // the same text again still reports
    EXPECT_EQ(filterCalls, 2);
    EXPECT_EQ(searchSpy.count(), 2);
    EXPECT_EQ(willChange.count(), 2);
    EXPECT_FALSE(model.isFiltered()); // the search text alone is no filter

    model.setSelectedFilterType(ClipboardItemType::image);
    model.setSelectedFilterApp(QStringLiteral("org.example.editor"));
    model.setSelectedFilterPinned(false);
    model.setSelectedFilterHidden(true);
    // Two search assignments plus four filters make six calls; none of them is merged with
    // another.
    EXPECT_EQ(filterCalls, 6);
    EXPECT_TRUE(model.isFiltered());

    // Each filter alone makes the list filtered, a false "pinned" included.
    const std::function<void()> singleFilters[] = {
        [&] { model.setSelectedFilterType(ClipboardItemType::link); },
        [&] { model.setSelectedFilterApp(QString()); },
        [&] { model.setSelectedFilterPinned(false); },
        [&] { model.setSelectedFilterHidden(false); },
    };
    // Resetting first removes the filter of the previous round, so each setter is tested on its
    // own. An empty app name and false are values and count as filters; only an unset one does
    // not.
    for (const auto &set : singleFilters) {
        model.resetFilters();
        EXPECT_FALSE(model.isFiltered());
        set();
        EXPECT_TRUE(model.isFiltered());
    }

    // Resetting an unfiltered model still reports five changes, one per property.
    model.resetFilters();
    // Starts from zero so that the five calls of the reset can be counted on their own.
    filterCalls = 0;
    QStringList order;
    QObject::connect(&model, &ClipboardViewModel::searchQueryChanged, [&] { order << "search"; });
    QObject::connect(&model, &ClipboardViewModel::selectedFilterTypeChanged, [&] { order << "type"; });
    QObject::connect(&model, &ClipboardViewModel::selectedFilterAppChanged, [&] { order << "app"; });
    QObject::connect(&model, &ClipboardViewModel::selectedFilterPinnedChanged, [&] { order << "pinned"; });
    QObject::connect(&model, &ClipboardViewModel::selectedFilterHiddenChanged, [&] { order << "hidden"; });
    // Replaces the fixture's callback and writes into the same list as the signals, which shows
    // that each property announces its change before its own reload.
    model.onFilterChanged = [&] {
        ++filterCalls;
        order << "reload";
    };
    model.setSelectedIndex(2);
    model.resetFilters();
    EXPECT_EQ(filterCalls, 5);
    EXPECT_EQ(order, (QStringList{"search", "reload", "type", "reload", "app", "reload", "pinned", "reload", "hidden",
                                  "reload"}));
    EXPECT_EQ(model.selectedIndex(), 2); // the selection is left alone
}

TEST_F(ClipboardViewModelTest, NavigationClampsAtBothEndsAndAsksToScroll)
{
    model.navigateDown(); // no items: nothing happens
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_FALSE(model.shouldScrollToSelected());
    attachItems();

    struct Case {
        int from;
        bool down;
        int to;
    };
    // Down gives the smaller of from + 1 and the last row, up gives the larger of from - 1 and 0.
    // So 7 down lands on 2, but 7 up only moves to 6, still past the end. The extreme values must
    // be clamped without integer overflow.
    const Case cases[] = {
        {0, false, 0}, {0, true, 1},   {2, true, 2},  {1, false, 0},
        {-1, false, 0}, {-1, true, 0}, {7, true, 2},  {7, false, 6},
        {INT_MAX, true, 2}, {INT_MIN, false, 0},
    };
    for (const Case &c : cases) {
        model.setSelectedIndex(c.from);
        // Cleared for each row, since a flag left over from the previous one would hide a missing
        // request to scroll.
        model.setShouldScrollToSelected(false);
        // Created after the index is set, so it counts only the signal sent by the navigation.
        QSignalSpy indexSpy(&model, &ClipboardViewModel::selectedIndexChanged);
        c.down ? model.navigateDown() : model.navigateUp();
        EXPECT_EQ(model.selectedIndex(), c.to) << c.from << (c.down ? " down" : " up");
        EXPECT_EQ(indexSpy.count(), 1); // published even when the row stays
        EXPECT_TRUE(model.shouldScrollToSelected());
    }

    items.clear();
    model.setSelectedIndex(1);
    model.setShouldScrollToSelected(false);
    model.navigateUp();
    // With an empty list the index is neither moved nor clamped, even though it no longer points
    // to a row.
    EXPECT_EQ(model.selectedIndex(), 1);
    EXPECT_FALSE(model.shouldScrollToSelected());
}

TEST_F(ClipboardViewModelTest, FocusingAnItemSelectsItsRowOnlyWhenListed)
{
    model.setFocusedItemId(items[1].id()); // no getItems: ignored
    EXPECT_EQ(model.selectedIndex(), 0);
    attachItems();

    QSignalSpy indexSpy(&model, &ClipboardViewModel::selectedIndexChanged);
    model.setFocusedItemId(items[2].id());
    EXPECT_EQ(model.selectedIndex(), 2);
    model.setFocusedItemId(items[2].id());
    EXPECT_EQ(indexSpy.count(), 2); // published again for the same row
    // Unlike the arrow navigation, focusing an item does not ask the view to scroll.
    EXPECT_FALSE(model.shouldScrollToSelected());

    model.setFocusedItemId(QUuid::createUuid()); // filtered away or gone
    // Clearing the focus does not clear the selection: like an unknown id, it leaves the row alone
    // and publishes nothing.
    model.setFocusedItemId(std::nullopt);
    EXPECT_EQ(model.selectedIndex(), 2);
    EXPECT_EQ(indexSpy.count(), 2);
}

TEST_F(ClipboardViewModelTest, FlagsAndRowRectArePublished)
{
    QSignalSpy modalSpy(&model, &ClipboardViewModel::isModalPresentedChanged);
    QSignalSpy rectSpy(&model, &ClipboardViewModel::selectedRowRectChanged);
    model.setModalPresented(true);
    model.setEditingNotes(true);
    model.setSelectedRowRect(QRectF(10, 20, 300, 40));
    EXPECT_TRUE(model.isModalPresented());
    EXPECT_TRUE(model.isEditingNotes());
    EXPECT_EQ(model.selectedRowRect(), QRectF(10, 20, 300, 40));
    // Must hold before the signal's argument is read below, because at(0) needs a recorded signal.
    ASSERT_EQ(modalSpy.count(), 1);
    EXPECT_TRUE(modalSpy.at(0).at(0).toBool());
    EXPECT_EQ(rectSpy.count(), 1);
    EXPECT_EQ(filterCalls, 0); // only search and filters reload
    // The properties are reachable by name for views that bind generically.
    EXPECT_TRUE(model.property("isModalPresented").toBool());
}

} // namespace
} // namespace vanto
