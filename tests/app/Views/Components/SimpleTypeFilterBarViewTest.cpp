/*
 * Checks the row of type buttons in both directions: a click sets or clears the view model's type
 * filter, and a filter set on the view model moves the checked button. The fixture builds one bar
 * over five types and counts the reported filter changes, so tests can tell one change from two.
 * The rest covers the texts, the tip ring and the heights that follow the text size setting.
 */
#include "app/Views/Components/SimpleTypeFilterBarView.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Components/PaintedButton.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// A tip ring is laid over the control and shows.
bool ringed(const QWidget *control)
{
    const GettingStartedHighlightView *ring = GettingStartedHighlightView::find(control);
    return ring && ring->isHighlighted();
}

// The bar reads the harness's manager, so the harness is declared before it and is destroyed after
// it.
class SimpleTypeFilterBarViewTest : public testing::Test {
protected:
    SimpleTypeFilterBarViewTest()
    {
        viewModel().onFilterChanged = [this] { ++filterChanges; };
    }

    ClipboardViewModel &viewModel() { return harness.manager->viewModel(); }
    PaintedButton *button(int index) { return bar.buttons().at(index); }
    // Lists the checked states in button order, so one comparison shows both which button is
    // checked and that no other one is.
    QList<bool> selection()
    {
        QList<bool> result;
        for (PaintedButton *b : bar.buttons())
            result.append(b->isChecked());
        return result;
    }

    test::CoordinatorHarness harness;
    // The order here fixes the indexes used below. Button 0 is All Types, so image is 2, link is 3
    // and color is 5.
    SimpleTypeFilterBarView bar{*harness.manager,
                                {ClipboardItemType::text, ClipboardItemType::image, ClipboardItemType::link,
                                 ClipboardItemType::file, ClipboardItemType::color}};
    int filterChanges = 0;
};

TEST_F(SimpleTypeFilterBarViewTest, ClickingTogglesTheTypeFilterWithOneChangeEach)
{
    // Five types and the All Types button in front of them.
    ASSERT_EQ(bar.buttons().size(), 6);
    EXPECT_EQ(selection(), (QList<bool>{true, false, false, false, false, false}));
    // All Types while nothing is filtered: still one reported change, and the filter stays none.
    button(0)->click();
    EXPECT_EQ(viewModel().selectedFilterType(), std::nullopt);
    EXPECT_EQ(filterChanges, 1);
    // A click on a checked button must not leave it unchecked, as the row would then show no
    // choice at all.
    EXPECT_TRUE(button(0)->isChecked());

    viewModel().setSelectedFilterPinned(true);
    viewModel().setSearchQuery(QStringLiteral("abc"));
    viewModel().setSelectedFilterApp(QStringLiteral("org.example.Editor"));
    // Zeroed after the setup above, so the total checked below counts just the clicks.
    filterChanges = 0;
    button(2)->click();
    EXPECT_EQ(viewModel().selectedFilterType(), ClipboardItemType::image);
    EXPECT_EQ(selection(), (QList<bool>{false, false, true, false, false, false}));
    // A second click on the checked type takes its filter off.
    button(2)->click();
    EXPECT_EQ(viewModel().selectedFilterType(), std::nullopt);
    button(2)->click();
    button(3)->click();
    EXPECT_EQ(viewModel().selectedFilterType(), ClipboardItemType::link);
    // Image on, image off, image on, then straight to link: four clicks and four reports. The move
    // from image to link is one change, with no report for clearing in between.
    EXPECT_EQ(filterChanges, 4);
    // The other filters and the search are left as they were.
    EXPECT_EQ(viewModel().selectedFilterPinned(), true);
    EXPECT_EQ(viewModel().searchQuery(), "abc");
    EXPECT_EQ(viewModel().selectedFilterApp(), "org.example.Editor");

    // A filter set elsewhere (the Filters menu) shows here.
    viewModel().setSelectedFilterType(ClipboardItemType::color);
    EXPECT_EQ(selection(), (QList<bool>{false, false, false, false, false, true}));
}

TEST_F(SimpleTypeFilterBarViewTest, TooltipsAndAccessibleTexts)
{
    const QStringList labels{"All Types", "Text", "Images", "Links", "Files", "Colors"};
    for (int i = 0; i < 6; ++i) {
        // The first button has its own wording. The others prefix their label, as in "Filter by:
        // Images" for index 2.
        const QString tip = i == 0 ? QStringLiteral("Show all types") : "Filter by: " + labels[i];
        EXPECT_EQ(button(i)->accessibleName(), labels[i]);
        EXPECT_EQ(button(i)->accessibleDescription(), tip);
        EXPECT_EQ(TooltipAnchor::find(button(i))->attachment().tooltip.message, tip);
    }
    EXPECT_EQ(SimpleTypeFilterBarView::symbol(std::nullopt), SymbolName("square.grid.2x2"));
    EXPECT_EQ(SimpleTypeFilterBarView::symbol(ClipboardItemType::color), SymbolName("paintpalette"));
}

TEST_F(SimpleTypeFilterBarViewTest, TheFiltersTipRingsTheButtons)
{
    EXPECT_FALSE(ringed(bar.buttonRow()));
    // The ring lies on the widget that holds the buttons, so that is where it is looked up.
    bar.setGuidanceHighlighted(true);
    EXPECT_TRUE(ringed(bar.buttonRow()));
    EXPECT_EQ(GettingStartedHighlightView::find(bar.buttonRow())->cornerRadius(), 8);
}

TEST_F(SimpleTypeFilterBarViewTest, HeightsFollowThePositiveTextSize)
{
    struct Case {
        const char *scale;
        int button;
    };
    // Small keeps the normal 32, so smaller text does not shrink the buttons; Large adds 4 and
    // Huge adds 8.
    for (const Case c : {Case{"Small", 32}, Case{"Normal", 32}, Case{"Large", 36}, Case{"Huge", 40}}) {
        SCOPED_TRACE(c.scale);
        harness.settings->setFontSizeScale(QString::fromLatin1(c.scale));
        EXPECT_EQ(button(0)->height(), c.button);
        // The bar is always 16 higher than its buttons.
        EXPECT_EQ(bar.sizeHint().height(), c.button + 16);
    }
    // A negative argument gives the same height as normal text.
    EXPECT_EQ(SimpleTypeFilterBarView::buttonHeight(-1), 32);
}

} // namespace
} // namespace vanto
