/*
 * Checks the window's title bar: its height and title placement, the settings button with its tip
 * ring, and the close control by mouse and by accessibility action. A small world struct puts a
 * bar in a shown window and counts the closes. The bar takes its presentation from the settings
 * and its mode from a setter, sends the settings click to the navigation object, and runs the
 * closure it was last given when closed.
 */
#include "app/Views/Components/WindowTitleBarView.h"

#include "app/Views/Components/TrafficLightCloseButton.h"
#include "core/Views/GettingStartedHighlightView.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

// The bar uses the harness's settings and navigation, so the harness is declared first. On
// destruction the window goes before it and deletes the bar, its child.
struct TitleBarWorld {
    TitleBarWorld()
    {
        bar = new WindowTitleBarView(QStringLiteral("Nimbra Vanto"), [this] { ++closes; }, true, *h.settings,
                                     *h.navigation, false, &window);
        window.resize(360, 40);
        // The window has no layout, so the bar is given its width and its own reported height by
        // hand.
        bar->resize(360, bar->barHeight());
        window.show();
    }
    CoordinatorHarness h;
    QWidget window;
    WindowTitleBarView *bar;
    int closes = 0;
};

} // namespace

TEST(WindowTitleBarViewTest, HeightAndTitlePlacementFollowModeAndPresentation)
{
    TitleBarWorld world;
    WindowTitleBarView &bar = *world.bar;
    struct Case {
        bool clipboardMode;
        ClipboardPresentation presentation;
        int height;
        bool inlineTitle;
    };
    // The inline title belongs to one combination, clipboard controls in the simple presentation.
    // Without clipboard controls the presentation makes no difference: the height is 28 in both.
    const Case cases[] = {
        {true, ClipboardPresentation::simple, 34, true},
        {true, ClipboardPresentation::advanced, 38, false},
        {false, ClipboardPresentation::simple, 28, false},
        {false, ClipboardPresentation::advanced, 28, false},
    };
    for (const Case &c : cases) {
        // The bar is not told about the presentation; it has to follow the settings by itself.
        world.h.settings->setClipboardPresentation(c.presentation);
        bar.setShowsClipboardControls(c.clipboardMode);
        EXPECT_EQ(bar.height(), c.height);
        // isVisibleTo asks whether the label would show if the bar did, so the answer does not
        // depend on the state of the window.
        EXPECT_EQ(bar.inlineTitle()->isVisibleTo(&bar), c.inlineTitle);
        EXPECT_EQ(bar.centredTitle()->isVisibleTo(&bar), !c.inlineTitle);
        EXPECT_EQ(bar.settingsButton()->isVisibleTo(&bar), c.clipboardMode);
        EXPECT_EQ((c.inlineTitle ? bar.inlineTitle() : bar.centredTitle())->font().pixelSize(), c.inlineTitle ? 11 : 12);
    }
}

TEST(WindowTitleBarViewTest, TheSettingsButtonOpensTheCategoryShownLastAndWearsTheTipsRing)
{
    TitleBarWorld world;
    // Before the first highlight the ring may be absent or present but unlit, and both pass.
    EXPECT_FALSE(GettingStartedHighlightView::find(world.bar->settingsButton())
                 && GettingStartedHighlightView::find(world.bar->settingsButton())->isHighlighted());
    world.bar->setHighlightsSettings(true);
    ASSERT_NE(GettingStartedHighlightView::find(world.bar->settingsButton()), nullptr);
    EXPECT_TRUE(GettingStartedHighlightView::find(world.bar->settingsButton())->isHighlighted());
    world.bar->setHighlightsSettings(false);
    // Here find is used without a null test: turning the highlight off unlights the ring but
    // leaves it in place.
    EXPECT_FALSE(GettingStartedHighlightView::find(world.bar->settingsButton())->isHighlighted());

    world.h.navigation->setLastSettingsSection(SettingsCategory::appearance);
    world.bar->settingsButton()->click();
    // The click has to carry the section stored above, not a fixed default.
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::appearance));
}

TEST(WindowTitleBarViewTest, TheCloseControlClosesOnlyOnAPressAndReleaseInsideIt)
{
    TitleBarWorld world;
    TrafficLightCloseButton *close = world.bar->closeButton();
    // Points in the control's own coordinates, one on it and one well to its right.
    const QPoint inside(7, 7);
    const QPoint outside(40, 7);

    QTest::mouseClick(close, Qt::LeftButton, {}, inside);
    EXPECT_EQ(world.closes, 1);

    // Press, drag out, release outside: the pressed colour stays until the release, no close.
    QTest::mousePress(close, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(close->isPressed());
    QTest::mouseMove(close, outside);
    // Leaving the control does not end the press; the release does, and its position decides
    // whether to close.
    EXPECT_TRUE(close->isPressed());
    QTest::mouseRelease(close, Qt::LeftButton, {}, outside);
    EXPECT_FALSE(close->isPressed());
    EXPECT_EQ(world.closes, 1);

    // A release over it without a press that began there does nothing.
    QTest::mouseRelease(close, Qt::LeftButton, {}, inside);
    EXPECT_EQ(world.closes, 1);

    // The newest closure is the one that runs.
    int newer = 0;
    // Setting a closure replaces the one from the constructor, so closes stays at 1 below.
    world.bar->setOnClose([&newer] { ++newer; });
    QTest::mouseClick(close, Qt::LeftButton, {}, inside);
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(world.closes, 1);

    EXPECT_NE(TrafficLightCloseButton::discColor(true), TrafficLightCloseButton::discColor(false));
}

TEST(WindowTitleBarViewTest, TheCloseControlIsAnnouncedAsAButtonThatCloses)
{
    TitleBarWorld world;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(world.bar->closeButton());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Close"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // The accessible press goes through the same closure as the mouse, and the count has already
    // risen when doAction returns.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(world.closes, 1);
}
