/*
 * Tests the filter menu together with the view model it reads and changes. entries() builds a menu
 * and flattens it to strings, while choose() builds one and triggers an entry by title; both start
 * from a new menu because check marks and the reset entry reflect the filters at the time of
 * building. The view model's change callback feeds a counter, which shows how many changes one
 * choice caused.
 */
#include "app/AppKit/FilterMenuCoordinator.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace vanto {
namespace {

class FilterMenuCoordinatorTest : public testing::Test {
protected:
    FilterMenuCoordinatorTest()
    {
        // A plain pointer: the harness keeps ownership of the manager, and one test sets this to
        // null.
        coordinator.clipboardManager = harness.manager.get();
        viewModel().onFilterChanged = [this] { ++filterChanges; };
    }

    ClipboardViewModel &viewModel() { return harness.manager->viewModel(); }

    // Entry titles, "*" before a checked one, "-" for a separator.
    QStringList entries()
    {
        // The caller owns the built menu, so it is deleted once its entries have been read.
        const std::unique_ptr<QMenu> menu = coordinator.buildMenu();
        QStringList result;
        for (QAction *action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("-")
                                                : (action->isChecked() ? QStringLiteral("*") : QString()) + action->text());
        return result;
    }

    // Builds a menu and chooses the entry with that title.
    void choose(const QString &title)
    {
        const std::unique_ptr<QMenu> menu = coordinator.buildMenu();
        for (QAction *action : menu->actions()) {
            if (action->text() == title) {
                action->trigger();
                // Leaving here reserves the failure below for titles that match nothing, such as
                // Reset Filters while no search or filter is set.
                return;
            }
        }
        ADD_FAILURE() << "no entry " << title.toStdString();
    }

    // Declared before the coordinator so that the manager outlives the object pointing to it.
    test::CoordinatorHarness harness;
    FilterMenuCoordinator coordinator;
    int filterChanges = 0;
};

TEST_F(FilterMenuCoordinatorTest, EntriesAndCheckMarksFollowTheFilters)
{
    const QStringList plain{"*All Items", "-", "Text", "Image", "Link", "File", "Color", "-", "Pinned Only",
                            "Hidden Only"};
    EXPECT_EQ(entries(), plain);
    const std::unique_ptr<QMenu> menu = coordinator.buildMenu();
    EXPECT_EQ(menu->title(), "Filters");
    for (QAction *action : menu->actions()) {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }

    // A search alone keeps All Items checked and offers the reset; spaces count.
    viewModel().setSearchQuery(QStringLiteral("  "));
    EXPECT_EQ(entries(), plain + QStringList({"-", "Reset Filters"}));

    // A source-application filter unchecks All Items without checking anything else.
    viewModel().setSearchQuery(QString());
    viewModel().setSelectedFilterApp(QStringLiteral("org.example.Editor"));
    EXPECT_EQ(entries(), (QStringList{"All Items", "-", "Text", "Image", "Link", "File", "Color", "-", "Pinned Only",
                                      "Hidden Only", "-", "Reset Filters"}));

    // The type, pinned and hidden filters are independent, so three entries can be checked at
    // once.
    viewModel().setSelectedFilterApp(std::nullopt);
    viewModel().setSelectedFilterType(ClipboardItemType::file);
    viewModel().setSelectedFilterPinned(true);
    viewModel().setSelectedFilterHidden(true);
    EXPECT_EQ(entries(), (QStringList{"All Items", "-", "Text", "Image", "Link", "*File", "Color", "-",
                                      "*Pinned Only", "*Hidden Only", "-", "Reset Filters"}));
    // A pinned filter set to false filters, but is not checked.
    viewModel().resetFilters();
    // False is a filter of its own, unlike no value: it unchecks All Items, yet Pinned Only, at
    // index 8 counting separators, has no mark.
    viewModel().setSelectedFilterPinned(false);
    EXPECT_EQ(entries().first(), "All Items");
    EXPECT_EQ(entries().at(8), "Pinned Only");
}

TEST_F(FilterMenuCoordinatorTest, EachChoiceIsOneFilterChange)
{
    choose("Image");
    EXPECT_EQ(viewModel().selectedFilterType(), ClipboardItemType::image);
    EXPECT_EQ(filterChanges, 1);
    choose("Link");
    EXPECT_EQ(viewModel().selectedFilterType(), ClipboardItemType::link);
    // Choosing the checked type again clears it. Going from Image to Link was a single change, not
    // a clear followed by a set, which makes three changes for three choices.
    choose("Link");
    EXPECT_EQ(viewModel().selectedFilterType(), std::nullopt);
    EXPECT_EQ(filterChanges, 3);

    choose("Pinned Only");
    EXPECT_EQ(viewModel().selectedFilterPinned(), true);
    choose("Pinned Only");
    EXPECT_EQ(viewModel().selectedFilterPinned(), std::nullopt);
    // Starting from false, the choice goes to true; it clears the filter only when that is already
    // true. The counter is zeroed after this setter so that it covers the choice alone.
    viewModel().setSelectedFilterHidden(false);
    filterChanges = 0;
    choose("Hidden Only");
    EXPECT_EQ(viewModel().selectedFilterHidden(), true);
    EXPECT_EQ(filterChanges, 1);
}

TEST_F(FilterMenuCoordinatorTest, AllItemsAndResetClearSearchAndFilters)
{
    for (const char *entry : {"All Items", "Reset Filters"}) {
        SCOPED_TRACE(entry);
        // Set again in each pass, because the entry chosen in the first pass has cleared
        // everything.
        viewModel().setSearchQuery(QStringLiteral("report"));
        viewModel().setSelectedFilterType(ClipboardItemType::text);
        viewModel().setSelectedFilterApp(QStringLiteral("org.example.Editor"));
        viewModel().setSelectedFilterPinned(true);
        viewModel().setSelectedFilterHidden(false);
        choose(entry);
        EXPECT_EQ(viewModel().searchQuery(), QString());
        EXPECT_FALSE(viewModel().isFiltered());
    }
}

TEST_F(FilterMenuCoordinatorTest, WithoutTheFacadeNothingIsBuiltOrChanged)
{
    QAction entry;
    // The slot takes the type from the action's data, so a bare action can stand in for a menu
    // entry.
    entry.setData(QStringLiteral("image"));
    coordinator.clipboardManager = nullptr;
    int shown = 0;
    // Replaces the popup with a counter, so showMenu opens nothing on screen.
    coordinator.presentMenu = [&](QMenu &, QWidget *) { ++shown; };
    coordinator.showMenu();
    coordinator.selectType(&entry);
    coordinator.togglePinned();
    coordinator.resetFilters();
    EXPECT_EQ(coordinator.buildMenu(), nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(filterChanges, 0);

    // An entry whose data is not a type does nothing either.
    coordinator.clipboardManager = harness.manager.get();
    // The manager is back by now, so only the unknown type name can stop this call.
    entry.setData(QStringLiteral("folder"));
    coordinator.selectType(&entry);
    EXPECT_EQ(filterChanges, 0);
    // The same call that presented nothing without a manager now reaches the presenter.
    coordinator.showMenu();
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace vanto
