/*
 * Checks the view that stands in for an empty clipboard list. It chooses between a first-use card
 * with the shortcut's key caps and a no-results card with a reset button, from the search text and
 * a filtered flag passed in. The fixture wires the view to a coordinator harness, so resetting
 * reaches the clipboard manager and clicking a key cap reaches the navigation state. The search
 * and filter state comes back to the view through setState, while a new shortcut arrives through
 * the settings.
 */
#include "app/Views/Components/QuickEmptyStateView.h"

#include "app/Models/AppNavigationState.h"
#include "app/Views/Components/PaintedButton.h"
#include "core/Views/ClipboardEmptyStateView.h"
#include "core/Views/ShortcutKeycapsView.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/ViewAppearance.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/TextContrast.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vanto {
namespace {

class QuickEmptyStateViewTest : public testing::Test {
protected:
    // The view gets copies of the state and a callback, but not the manager itself. The callback
    // captures the fixture, so the view must not outlive the test.
    std::unique_ptr<QuickEmptyStateView> make(const QString &query, bool filtered)
    {
        return std::make_unique<QuickEmptyStateView>(query, filtered, *harness.settings, *harness.navigation,
                                                     [this] { harness.manager->resetFilters(); });
    }

    test::CoordinatorHarness harness;
};

TEST_F(QuickEmptyStateViewTest, SearchingOrFilteringChoosesTheNoResultsCard)
{
    struct Case {
        QString query;
        bool filtered;
        bool noResults;
    };
    // A search of blanks alone still counts as a search: the text is tested for being empty, not
    // trimmed first. A filter without any search text is enough as well.
    for (const Case &c : {Case{"", false, false}, Case{"a", false, true}, Case{"   ", false, true},
                          Case{"", true, true}}) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(QuickEmptyStateView::showsNoResults(c.query, c.filtered), c.noResults);
        const auto view = make(c.query, c.filtered);
        EXPECT_EQ(view->isShowingNoResults(), c.noResults);
        // Each control exists in one of the cards only, and its accessor gives null in the other.
        // Callers have to know which card is up before using it.
        EXPECT_EQ(view->resetButton() != nullptr, c.noResults);
        EXPECT_EQ(view->keycaps() != nullptr, !c.noResults);
    }
}

TEST_F(QuickEmptyStateViewTest, TheFirstUseCardShowsTheShortcutAndTheMemoryReminder)
{
    const auto view = make(QString(), false);
    ClipboardEmptyStateView *card = view->card();
    // The view is never shown in this test, so isVisible() would be false for everything;
    // isHidden() tells whether the title was hidden on purpose.
    EXPECT_TRUE(card->titleLabel()->isHidden());
    EXPECT_EQ(card->messageLabel()->text(), "Copy text or an image to get started.");
    EXPECT_EQ(card->bottomLabel()->text(), "History is kept in memory until you quit the app.");
    EXPECT_EQ(view->shortcutCaption()->text(), "Open clipboard");
    EXPECT_EQ(view->keycaps()->keys(), (QStringList{"⌃", "⇧", "V"}));
    // Read aloud as one phrase, caption and shortcut together, so the separate caps need not be
    // understood on their own.
    EXPECT_EQ(view->keycaps()->accessibleName(), "Open clipboard: " + harness.settings->hotKeyDisplayString());
    // The caption's words are the key caps' spoken label: assistive technology passes over it.
    QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(view->shortcutCaption());
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->state().invisible);
    EXPECT_TRUE(caption->text(QAccessible::Name).isEmpty());
    QAccessibleInterface *message = QAccessible::queryAccessibleInterface(card->messageLabel());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(QAccessible::Name), card->messageLabel()->text());

    // A new shortcut shows at once.
    harness.settings->setHotKeyKeyCode(11); // B
    // Only the key was changed, so the two modifier caps must stay as they were.
    EXPECT_EQ(view->keycaps()->keys(), (QStringList{"⌃", "⇧", "B"}));
}

TEST_F(QuickEmptyStateViewTest, TheKeyCapsOpenTheShortcutsSettings)
{
    const auto view = make(QString(), false);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const auto buttons = view->keycaps()->capButtons();
    // front() on an empty list is undefined, so the test has to stop here if there are no caps.
    ASSERT_FALSE(buttons.empty());
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    // Two things are checked: the section that is remembered and the mode the main view is in now.
    EXPECT_EQ(harness.navigation->lastSettingsSection(), SettingsCategory::shortcuts);
    EXPECT_EQ(harness.navigation->mode(), MainViewMode::settings(SettingsCategory::shortcuts));
}

// Starts from a search and filters together, so that a reset which clears only one of them is
// caught.
TEST_F(QuickEmptyStateViewTest, ResetClearsSearchAndFilters)
{
    harness.manager->setSearchQuery(QStringLiteral("report"));
    harness.manager->setSelectedFilterType(ClipboardItemType::image);
    harness.manager->setSelectedFilterHidden(false);
    const auto view = make(harness.manager->searchQuery(), harness.manager->isFiltered());
    EXPECT_EQ(view->card()->titleLabel()->text(), "No matching items");
    EXPECT_EQ(view->card()->messageLabel()->text(), "Try another search or clear your filters.");
    EXPECT_EQ(view->resetButton()->text(), "Reset filters");
    view->resetButton()->click();
    EXPECT_EQ(harness.manager->searchQuery(), QString());
    EXPECT_FALSE(harness.manager->isFiltered());

    // The click changed the manager alone. Passing the new state in must turn the existing view
    // into the first-use card, key caps included.
    view->setState(harness.manager->searchQuery(), harness.manager->isFiltered());
    EXPECT_FALSE(view->isShowingNoResults());
    EXPECT_NE(view->keycaps(), nullptr);
}

TEST_F(QuickEmptyStateViewTest, TextsGrowWithTheTextSize)
{
    // Set before either card is built, so this covers the size a card starts with, not a later
    // change.
    harness.settings->setFontSizeScale(QStringLiteral("Huge"));
    const auto noResults = make(QStringLiteral("x"), false);
    EXPECT_EQ(noResults->resetButton()->font().pixelSize(), 16);
    const auto firstUse = make(QString(), false);
    EXPECT_EQ(firstUse->shortcutCaption()->font().pixelSize(), 16);
    EXPECT_EQ(firstUse->guidanceStyle().fontScaleOffset, 4);
}

// Renders both cards in both appearances, four combinations, and measures the texts that belong to
// each. The message label is common to the two cards; the rest differ.
TEST_F(QuickEmptyStateViewTest, EveryTextReadsInBothAppearances)
{
    for (const bool dark : {false, true}) {
        for (const bool noResults : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (noResults ? ", no results" : ", first use"));
            // On the panel's background, as the list shows it.
            QWidget host;
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, DesignTokens::hudBackground().resolved(dark));
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            // Set on the host, not on the view, so the view has to take its appearance from the
            // widget above it.
            ViewAppearance::set(&host, dark);
            auto *layout = new QVBoxLayout(&host);
            auto view = make(noResults ? QStringLiteral("zz") : QString(), false);
            // Added before the host is shown, so that showing the host shows the view with it.
            layout->addWidget(view.get());
            host.resize(420, 320);
            host.show();
            std::vector<QWidget *> texts{view->card()->messageLabel()};
            if (noResults)
                texts.insert(texts.end(), {view->card()->titleLabel(), view->resetButton()});
            else
                texts.insert(texts.end(), {view->card()->bottomLabel(), view->shortcutCaption()});
            for (QWidget *text : texts) {
                ASSERT_NE(text, nullptr);
                SCOPED_TRACE(text->metaObject()->className());
                const test::MeasuredContrast measured = test::renderedContrast(text);
                EXPECT_GE(measured.ratio, 4.5) << measured.text.name().toStdString() << " on "
                                               << measured.background.name().toStdString();
            }
            // The layout made the host the view's parent, while the unique_ptr still owns it.
            // Detaching it leaves a single owner when both go out of scope.
            layout->removeWidget(view.get());
            view->setParent(nullptr);
        }
    }
}

} // namespace
} // namespace vanto
