/*
 * Checks the search bar against a clipboard manager built by the harness: first the texts and
 * button look computed from the view model, then live bars driven by key events, clicks and direct
 * filter changes. Edits travel from the field to the manager's query and back, and the fixture
 * counts how often the view model reports a filter change on the way. The menu test swaps a hook
 * on a shared coordinator and the focus test installs a ring object, so each puts that state back
 * at its end.
 */
#include "app/Views/Components/QuickSearchBarView.h"

#include "app/AppKit/FilterMenuCoordinator.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Components/PaintedButton.h"
#include "core/Views/FocusRing.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// A tip ring is laid over the control and shows.
bool ringed(const QWidget *control)
{
    const GettingStartedHighlightView *ring = GettingStartedHighlightView::find(control);
    // find can give null for a control that has no ring, so the pointer is tested before the ring
    // is asked.
    return ring && ring->isHighlighted();
}

using Look = QuickSearchBarView::FiltersButtonLook;

// The callback is set in the constructor, before a test body runs, so filterChanges holds the
// reports made since this fixture was built.
class QuickSearchBarViewTest : public testing::Test {
protected:
    QuickSearchBarViewTest()
    {
        viewModel().onFilterChanged = [this] { ++filterChanges; };
    }

    ClipboardViewModel &viewModel() { return harness.manager->viewModel(); }

    test::CoordinatorHarness harness;
    int filterChanges = 0;
};

TEST_F(QuickSearchBarViewTest, TheFilterLabelNamesTypePinnedAndHidden)
{
    EXPECT_EQ(QuickSearchBarView::filterLabelText(viewModel()), "All Items");
    viewModel().setSelectedFilterType(ClipboardItemType::image);
    viewModel().setSelectedFilterPinned(true);
    EXPECT_EQ(QuickSearchBarView::filterLabelText(viewModel()), "Image / Pinned Only");
    viewModel().setSelectedFilterHidden(true);
    EXPECT_EQ(QuickSearchBarView::filterLabelText(viewModel()), "Image / Pinned Only / Hidden Only");
    // Without the reset the type and pinned filters would still be set, and the label would list
    // all three parts again.
    viewModel().resetFilters();
    viewModel().setSelectedFilterHidden(true);
    EXPECT_EQ(QuickSearchBarView::filterLabelText(viewModel()), "Hidden Only");
}

TEST_F(QuickSearchBarViewTest, TheFiltersButtonIsAccentedByFiltersNotBySearch)
{
    const Look neutral = QuickSearchBarView::filtersButtonLook(viewModel(), false);
    // The values are the visible label, the accent, the side padding, the tooltip and the
    // accessible name. In the simple form the label is absent and the padding drops from 12 to 10.
    EXPECT_EQ(neutral, (Look{QStringLiteral("All Items"), false, 12, "All Items", "Filters: All Items"}));
    EXPECT_EQ(QuickSearchBarView::filtersButtonLook(viewModel(), true),
              (Look{std::nullopt, false, 10, "All Items", "Filters: All Items"}));

    viewModel().setSearchQuery(QStringLiteral("   "));
    EXPECT_FALSE(QuickSearchBarView::filtersButtonLook(viewModel(), false).isAccented);

    // Filters that are never named still give the accent look.
    viewModel().setSelectedFilterApp(QStringLiteral("org.example.Editor"));
    EXPECT_EQ(QuickSearchBarView::filtersButtonLook(viewModel(), false),
              (Look{QStringLiteral("All Items"), true, 12, "All Items", "Filters: All Items"}));
    // The app filter is taken off first, so the accent checked next can come just from the pinned
    // filter. That one is set to false, which differs from unset: it still filters, although the
    // label has no words for it.
    viewModel().setSelectedFilterApp(std::nullopt);
    viewModel().setSelectedFilterPinned(false);
    EXPECT_TRUE(QuickSearchBarView::filtersButtonLook(viewModel(), false).isAccented);
    EXPECT_EQ(QuickSearchBarView::filtersButtonLook(viewModel(), false).label, "All Items");
}

TEST_F(QuickSearchBarViewTest, TypingAndClearingEachReportOneFilterChange)
{
    QuickSearchBarView bar(*harness.manager, false);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // isHidden reads the button's own hidden flag, so the answer does not depend on whether the
    // bar around it is on screen.
    EXPECT_TRUE(bar.clearButton()->isHidden());
    bar.searchField()->setFocus();
    QTest::keyClicks(bar.searchField(), QStringLiteral("ab"));
    EXPECT_EQ(harness.manager->searchQuery(), "ab");
    // Two typed letters are two edits and so two reports.
    EXPECT_EQ(filterChanges, 2);
    EXPECT_FALSE(bar.clearButton()->isHidden());

    bar.clearButton()->click();
    EXPECT_EQ(harness.manager->searchQuery(), QString());
    EXPECT_EQ(bar.searchField()->text(), QString());
    // Clearing empties both the query and the field but adds one report, 2 + 1 = 3. The field's
    // own update must not come back as a second edit.
    EXPECT_EQ(filterChanges, 3);
    EXPECT_TRUE(bar.clearButton()->isHidden());

    // A search of spaces shows the clear button; a search set elsewhere reaches the field.
    harness.manager->setSearchQuery(QStringLiteral(" "));
    EXPECT_EQ(bar.searchField()->text(), " ");
    EXPECT_FALSE(bar.clearButton()->isHidden());
}

TEST_F(QuickSearchBarViewTest, TheButtonsFollowThePresentationAndFilters)
{
    int settingsOpened = 0;
    // The second argument asks for the simple form. The closure is what brings the settings button
    // into being: the bar built without one at the end of this test returns null for it.
    QuickSearchBarView bar(*harness.manager, true, [&] { ++settingsOpened; });
    EXPECT_EQ(bar.searchField()->placeholderText(), "Search clipboard…");
    ASSERT_NE(bar.settingsButton(), nullptr);
    bar.settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(TooltipAnchor::find(bar.settingsButton())->attachment().tooltip.message, "Settings");

    const int iconOnly = bar.filtersButton()->width();
    // Simple form without a label: 10 of padding on both sides of 13 pixels gives 33.
    EXPECT_EQ(iconOnly, 2 * 10 + 13);
    EXPECT_EQ(bar.filtersButton()->height(), 32);
    bar.setSimple(false);
    EXPECT_GT(bar.filtersButton()->width(), iconOnly);
    viewModel().setSelectedFilterType(ClipboardItemType::link);
    EXPECT_EQ(bar.filtersButton()->accessibleName(), "Filters: Link");
    EXPECT_EQ(TooltipAnchor::find(bar.filtersButton())->attachment().tooltip.message, "Link");

    // Raising the text size widens the label, not the heights.
    const int normal = bar.filtersButton()->width();
    harness.settings->setFontSizeScale(QStringLiteral("Huge"));
    EXPECT_GT(bar.filtersButton()->width(), normal);
    EXPECT_EQ(bar.filtersButton()->height(), 32);
    // Huge adds 4 pixels to the field's 13, giving 17, while the Filters button above stays 32
    // high.
    EXPECT_EQ(bar.searchField()->font().pixelSize(), 13 + 4);

    QuickSearchBarView withoutSettings(*harness.manager, false);
    EXPECT_EQ(withoutSettings.settingsButton(), nullptr);
}

TEST_F(QuickSearchBarViewTest, TheFiltersHighlightBelongsToTheAdvancedButton)
{
    QuickSearchBarView bar(*harness.manager, true);
    bar.setHighlightedTip(GettingStartedTip::filters);
    // The simple form keeps the tip but does not show it. Leaving that form lights the ring
    // without the tip being set again.
    EXPECT_FALSE(bar.isFiltersHighlighted());
    bar.setSimple(false);
    EXPECT_TRUE(bar.isFiltersHighlighted());
    EXPECT_FALSE(bar.isSearchHighlighted());
    EXPECT_TRUE(ringed(bar.filtersButton()));
    EXPECT_FALSE(ringed(bar.searchBox()));
    // The bar holds one tip at a time, so setting the search tip also takes the ring off the
    // Filters button.
    bar.setHighlightedTip(GettingStartedTip::search);
    EXPECT_TRUE(bar.isSearchHighlighted());
    EXPECT_TRUE(ringed(bar.searchBox()));
    EXPECT_EQ(GettingStartedHighlightView::find(bar.searchBox())->cornerRadius(), 8);
    EXPECT_FALSE(ringed(bar.filtersButton()));
}

TEST_F(QuickSearchBarViewTest, TheFiltersButtonOpensTheMenuForThisFacade)
{
    QuickSearchBarView bar(*harness.manager, false);
    // The coordinator is shared by the whole process, so its hook is saved here and restored on
    // the last line. The replacement captures locals by reference and must not outlive this test.
    FilterMenuCoordinator &menus = FilterMenuCoordinator::shared();
    const auto present = menus.presentMenu;
    QStringList shown;
    // Stands in for showing the menu. It triggers the Color entry while click() is still running,
    // so the filter is already changed when click() returns.
    menus.presentMenu = [&](QMenu &menu, QWidget *from) {
        EXPECT_EQ(from, nullptr);
        shown.append(menu.title());
        // Choosing an entry while the menu is up.
        for (QAction *action : menu.actions())
            if (action->text() == "Color")
                action->trigger();
    };
    bar.filtersButton()->click();
    EXPECT_EQ(shown, QStringList{"Filters"});
    EXPECT_EQ(menus.clipboardManager, harness.manager.get());
    EXPECT_EQ(viewModel().selectedFilterType(), ClipboardItemType::color);
    EXPECT_EQ(filterChanges, 1);
    // The label follows the new filter.
    EXPECT_EQ(bar.filtersButton()->accessibleName(), "Filters: Color");
    // The modal flag must be down again once the hook has returned.
    EXPECT_FALSE(viewModel().isModalPresented());
    menus.presentMenu = present;
}

TEST_F(QuickSearchBarViewTest, TheFocusedFieldShowsOnlyItsBoxBorder)
{
    FocusRing &ring = FocusRing::install(DynamicColor(QColor(10, 132, 255)));
    QuickSearchBarView bar(*harness.manager, true);
    bar.resize(400, 32);
    bar.show();
    QApplication::setActiveWindow(&bar);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    // Setting focus on a field that already has it causes no focus change, so the field gives it
    // up first.
    bar.searchField()->clearFocus();
    ASSERT_FALSE(bar.searchField()->hasFocus());
    // Focus comes back as Qt moves it when a focused button goes away: as if by Tab.
    bar.searchField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(bar.searchField()->hasFocus());
    // The field is focused by a keyboard reason, yet the ring object names no control for it.
    EXPECT_EQ(ring.ringedControl(), nullptr);
    delete &ring;
}

TEST_F(QuickSearchBarViewTest, InTheAdvancedRowTheSearchBoxTakesTheFreeWidth)
{
    QuickSearchBarView bar(*harness.manager, false);
    const QLineEdit *field = bar.searchField();
    // Measured with the field's real font, since the width of the text differs between machines.
    const int placeholder = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
    // A field keeps 2 pixels beside its text on each side.
    const int fieldNeeds = placeholder + 4;
    // The box's padding, icon and gap; then the gaps, the Filters button and the spacer's least.
    const int rowNeeds = 10 + 13 + 8 + fieldNeeds + 10 + 8 + bar.filtersButton()->width() + 8 + 8;
    // The fixed parts add up to 65, beside the field and the button. A quarter of the
    // placeholder's width is added on top; if the spacer took that surplus, the last check would
    // find more than 16 pixels after the button.
    bar.resize(rowNeeds + placeholder / 4, int(QuickSearchBarView::controlHeight));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_GE(field->width(), fieldNeeds);
    // Nothing but the gap and the spacer's least after the Filters button.
    EXPECT_LE(bar.width() - bar.filtersButton()->geometry().right() - 1, 8 + 8);
}

} // namespace
} // namespace vanto
