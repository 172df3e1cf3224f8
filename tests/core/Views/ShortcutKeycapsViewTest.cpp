/*
 * Drives a row of key caps on a fake clock and checks its hover lift, its wave of presses, its
 * hint bubble, its buttons and its colours. KeycapsWindow bundles the row with the clock and the
 * preferences it reads; a test sends it enter and leave events, advances the clock and reads
 * phases, offsets and scales back. Nothing on that clock moves until a test advances it, and an
 * advance of 0 ms runs what is already due. Phases change in steps, while offsets and scales glide
 * between them, so the two are checked apart.
 */
#include "core/Views/ShortcutKeycapsView.h"

#include "core/Views/TooltipHost.h"
#include "tests/core/Views/GuidanceTestStyle.h"
#include "tests/support/FakeTime.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QRawFont>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vanto {
namespace {

using namespace std::chrono_literals;
using test::guidanceTestStyle;
using Phase = ShortcutKeycapsView::KeyPressPhase;

const QStringList shortcut{QStringLiteral("⌃"), QStringLiteral("⇧"), QStringLiteral("V")};

struct KeycapsWindow {
    // The defaults give a row that reacts and explains itself; a test passes false to leave out
    // the action and std::nullopt to leave out the tooltip text.
    explicit KeycapsWindow(bool withAction = true, std::optional<QString> tooltip = QStringLiteral("Open the history"),
                           QStringList keys = shortcut)
    {
        auto *layout = new QVBoxLayout(&window);
        // The function stays empty when withAction is false, which is how the view is told that it
        // has no action.
        std::function<void()> action;
        if (withAction)
            action = [this] { ++activations; };
        view = new ShortcutKeycapsView(keys, QStringLiteral("Control Shift V"), guidanceTestStyle(), tooltip, action);
        // One fake clock serves both arguments, so a single advance moves everything the view
        // times.
        view->setTiming(time, time);
        view->setPreferences(&preferences);
        layout->addWidget(view, 0, Qt::AlignCenter);
        window.resize(300, 200);
        window.show();
    }
    void enter()
    {
        // The event is sent straight to the view, so the hover does not depend on where the real
        // pointer is. sendEvent returns after delivery, so the new state can be read at once.
        QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(view, &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(view, &event);
    }
    std::vector<Phase> phases() const
    {
        // One phase per current key, in key order: the list has three entries for the default keys
        // and two after setKeys with two.
        std::vector<Phase> result;
        for (int i = 0; i < view->keys().size(); ++i)
            result.push_back(view->phase(i));
        return result;
    }

    // The clock and the preferences are declared before the window, so they are destroyed after
    // it. The view is the window's child through the layout and goes with it, while both objects
    // it points to still exist.
    test::FakeTime time;
    FakeDesktopPreferences preferences;
    QWidget window;
    ShortcutKeycapsView *view = nullptr;
    int activations = 0;
};

TEST(ShortcutKeycapsViewTest, CapAndLabelSizesFollowTheTextSizeOffset)
{
    // The label follows the offset one for one from 18, so 4 gives 22. The cap grows twice as
    // fast, 32 + 2 * 4 = 40, but does not shrink below 32: at -1 only the label changes.
    const struct {
        double offset;
        double cap;
        int label;
    } cases[] = {{-1, 32, 17}, {0, 32, 18}, {2, 36, 20}, {4, 40, 22}};
    for (const auto &c : cases) {
        ShortcutKeycapsView view(shortcut, QStringLiteral("Control Shift V"), guidanceTestStyle(c.offset));
        EXPECT_EQ(view.capSize(), c.cap) << c.offset;
        EXPECT_EQ(view.labelFont().pixelSize(), c.label) << c.offset;
        EXPECT_EQ(view.labelFont().weight(), QFont::Medium);
        // These are QRectF, whose right() is the true edge, so the plain difference is the gap.
        // With QRect it would come out one larger.
        EXPECT_EQ(view.capRect(1).left() - view.capRect(0).right(), 8) << "caps stand 8 points apart";
        // Three caps, the two gaps between them and the overflow on both sides: at offset 0 that
        // is 96 + 16 = 112 plus twice the overflow.
        EXPECT_EQ(view.sizeHint().width(), int(3 * c.cap + 2 * 8 + 2 * ShortcutKeycapsView::overflow));
    }
}

TEST(ShortcutKeycapsViewTest, TheFallbackFontHoldsTheModifierSymbols)
{
    ASSERT_TRUE(ShortcutKeycapsView::labelFontFamilies().contains(QStringLiteral("DejaVu Sans")));
    // QRawFont speaks for one physical font without Qt's merging of other fonts, so the symbols
    // found below are really in this one. The family name is compared because the system may hand
    // out another font when the requested one is not installed.
    const QRawFont fallback = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
    ASSERT_TRUE(fallback.isValid());
    EXPECT_EQ(fallback.familyName(), QStringLiteral("DejaVu Sans")) << "scripts/deps.sh installs fonts-dejavu-core";
    for (char32_t symbol : {U'⌃', U'⌥', U'⇧', U'⌘'})
        EXPECT_TRUE(fallback.supportsCharacter(symbol)) << int(symbol);
}

TEST(ShortcutKeycapsViewTest, WithoutAnActionTheRowNeverReacts)
{
    KeycapsWindow ui(false);
    ui.enter();
    ui.time.advance(1s);
    EXPECT_FALSE(ui.view->isHovered());
    EXPECT_EQ(ui.view->rowScale(), 1.0);
    EXPECT_EQ(ui.phases(), std::vector<Phase>(3, Phase::idle));
    // Idle caps alone would not show this, since a whole wave is over after 499 ms and leaves them
    // idle too. The generation would still have moved.
    EXPECT_EQ(ui.view->pressGeneration(), 0) << "no wave started";
    EXPECT_FALSE(ui.view->isHintBubbleVisible());
    EXPECT_TRUE(ui.view->capButtons().empty()) << "drawings only: one accessible element";
    EXPECT_EQ(ui.view->accessibleName(), QStringLiteral("Control Shift V"));
    // With no buttons on the caps, the click goes to the row itself at the place where the first
    // cap is drawn.
    QTest::mouseClick(ui.view, Qt::LeftButton, {}, ui.view->capRect(0).center().toPoint());
    EXPECT_EQ(ui.activations, 0);
}

TEST(ShortcutKeycapsViewTest, HoverLiftsTheRowAndRunsOnePressWave)
{
    KeycapsWindow ui;
    ui.enter();
    EXPECT_TRUE(ui.view->isHovered());
    // The caps press one after another, 0.1 s apart, each settling at 0.161 s and back at 0.299 s.
    const struct {
        // Times count from the hover. Cap i follows the first one 100 ms * i later, so the last is
        // pressed at 200, settled at 361 and idle at 499. The rows at 99 and 298 sit 1 ms before a
        // change to catch one that comes early.
        int atMs;
        std::vector<Phase> phases;
    } steps[] = {
        {0, {Phase::pressed, Phase::idle, Phase::idle}},
        {99, {Phase::pressed, Phase::idle, Phase::idle}},
        {100, {Phase::pressed, Phase::pressed, Phase::idle}},
        {161, {Phase::settled, Phase::pressed, Phase::idle}},
        {200, {Phase::settled, Phase::pressed, Phase::pressed}},
        {261, {Phase::settled, Phase::settled, Phase::pressed}},
        {298, {Phase::settled, Phase::settled, Phase::pressed}},
        {299, {Phase::idle, Phase::settled, Phase::pressed}},
        {361, {Phase::idle, Phase::settled, Phase::settled}},
        {399, {Phase::idle, Phase::idle, Phase::settled}},
        {499, {Phase::idle, Phase::idle, Phase::idle}},
    };
    int now = 0;
    for (const auto &step : steps) {
        // advance takes a distance, not a moment: going from the row at 161 to the row at 200
        // moves the clock by 39 ms.
        ui.time.advance(std::chrono::milliseconds(step.atMs - now));
        now = step.atMs;
        EXPECT_EQ(ui.phases(), step.phases) << "at " << step.atMs << " ms";
    }
    // Once: nothing repeats while the pointer stays, and every animation has come to rest.
    ui.time.advance(2s);
    // A zero count means that no callback is left waiting on the fake clock. The row stays lifted
    // at 1.05 because the pointer has not left.
    EXPECT_EQ(ui.time.pendingCount(), 0);
    EXPECT_EQ(ui.view->rowScale(), 1.05);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ui.view->capOffset(i), 0);
        EXPECT_EQ(ui.view->capScale(i), 1.0);
    }
}

TEST(ShortcutKeycapsViewTest, PressedCapsMoveDownAndShrinkAlongTheCurve)
{
    KeycapsWindow ui;
    ui.enter();
    ui.time.advance(0ms);
    EXPECT_EQ(ui.view->capOffset(0), 0) << "the press starts from rest";
    ui.time.advance(80ms);
    // This is half of the 160 ms the press takes. Even motion would stand at exactly 2 of 4 here,
    // so a larger offset shows the curve's fast start.
    EXPECT_GT(ui.view->capOffset(0), 2) << "the fast-out curve covers most of the way early";
    EXPECT_LT(ui.view->capOffset(0), 4);
    ui.time.advance(80ms);
    // Full depth is reached at 160 ms, 1 ms before the cap counts as settled.
    EXPECT_DOUBLE_EQ(ui.view->capOffset(0), 4);
    EXPECT_DOUBLE_EQ(ui.view->capScale(0), 0.97);
}

TEST(ShortcutKeycapsViewTest, LeavingMidWaveReturnsEveryCapToIdle)
{
    KeycapsWindow ui;
    ui.enter();
    ui.time.advance(150ms);
    // At 150 ms the second cap has been down since 100 ms and the third is not due until 200 ms,
    // so the wave is cut with a press still to come.
    ASSERT_EQ(ui.phases(), (std::vector<Phase>{Phase::pressed, Phase::pressed, Phase::idle}));
    // Kept as the start of the way back, because the return begins from wherever the cap stands
    // and not from full depth.
    const double pressedOffset = ui.view->capOffset(0);
    ui.leave();
    EXPECT_FALSE(ui.view->isHovered());
    // The phases fall back at once, while the drawn offset still has to glide to 0.
    EXPECT_EQ(ui.phases(), std::vector<Phase>(3, Phase::idle));
    // Back to rest with a 0.12 s ease-out; the rest of the wave never runs.
    ui.time.advance(60ms);
    EXPECT_GT(ui.view->capOffset(0), 0);
    EXPECT_LT(ui.view->capOffset(0), pressedOffset);
    ui.time.advance(60ms);
    EXPECT_EQ(ui.view->capOffset(0), 0);
    ui.time.advance(1s);
    EXPECT_EQ(ui.phases(), std::vector<Phase>(3, Phase::idle));
    EXPECT_EQ(ui.view->rowScale(), 1.0);

    // Entering again starts a new wave from the first cap.
    ui.enter();
    ui.time.advance(0ms);
    EXPECT_EQ(ui.phases(), (std::vector<Phase>{Phase::pressed, Phase::idle, Phase::idle}));
}

TEST(ShortcutKeycapsViewTest, ChangingTheKeysWhileHoveredRestartsTheWave)
{
    KeycapsWindow ui;
    ui.enter();
    ui.time.advance(250ms);
    const int generation = ui.view->pressGeneration();
    // Three keys become two in the middle of a wave, so phases, offsets and buttons must all
    // follow the new count.
    ui.view->setKeys({QStringLiteral("⌘"), QStringLiteral("V")});
    EXPECT_GT(ui.view->pressGeneration(), generation);
    EXPECT_EQ(ui.phases(), std::vector<Phase>(2, Phase::idle)) << "a new start puts every cap back at once";
    EXPECT_EQ(ui.view->capOffset(0), 0);
    // The restarted wave presses its first cap only when the clock runs, hence the step of 0 ms.
    // The second cap follows 100 ms after the restart, not after the hover began.
    ui.time.advance(0ms);
    EXPECT_EQ(ui.phases(), (std::vector<Phase>{Phase::pressed, Phase::idle}));
    ui.time.advance(100ms);
    EXPECT_EQ(ui.phases(), (std::vector<Phase>{Phase::pressed, Phase::pressed}));
    EXPECT_EQ(ui.view->capButtons().size(), 2u);
}

TEST(ShortcutKeycapsViewTest, ReducedMotionLiftsWithoutAnimationAndPressesNothing)
{
    KeycapsWindow ui;
    ui.preferences.setReduceMotion(true);
    ui.enter();
    EXPECT_TRUE(ui.view->isHovered());
    EXPECT_EQ(ui.view->rowScale(), 1.05) << "no hover animation";
    ui.time.advance(1s);
    EXPECT_EQ(ui.phases(), std::vector<Phase>(3, Phase::idle));

    // Switched off while hovered: a wave starts; switched on mid-wave: every cap is back at once.
    ui.preferences.setReduceMotion(false);
    // The wave counts from the moment the preference changed: at 120 ms the caps due at 0 and 100
    // ms are down and the one due at 200 ms is not.
    ui.time.advance(120ms);
    ASSERT_EQ(ui.phases(), (std::vector<Phase>{Phase::pressed, Phase::pressed, Phase::idle}));
    ui.preferences.setReduceMotion(true);
    EXPECT_EQ(ui.phases(), std::vector<Phase>(3, Phase::idle));
    // No time has passed since the switch, so the offsets jump to 0 here instead of easing back as
    // they do when the pointer leaves.
    EXPECT_EQ(ui.view->capOffset(0), 0);
    EXPECT_EQ(ui.view->capOffset(1), 0);
    ui.time.advance(1s);
    EXPECT_EQ(ui.phases(), std::vector<Phase>(3, Phase::idle));
}

TEST(ShortcutKeycapsViewTest, HintBubbleOnlyWithoutATooltipHost)
{
    KeycapsWindow ui;
    ui.enter();
    EXPECT_TRUE(ui.view->isHintBubbleVisible());
    ASSERT_NE(ui.view->hintBubble(), nullptr);
    // It fades in with the hover.
    ui.time.advance(80ms);
    EXPECT_TRUE(ui.view->hintBubble()->isVisible());
    EXPECT_GT(ui.view->hintBubbleOpacity(), 0.0);
    EXPECT_LT(ui.view->hintBubbleOpacity(), 1.0);
    ui.time.advance(80ms);
    EXPECT_EQ(ui.view->hintBubbleOpacity(), 1.0);
    // The row's corner is mapped into the window to compare it with the bubble's geometry; a
    // smaller y is higher up.
    EXPECT_LT(ui.view->hintBubble()->geometry().center().y(), ui.view->mapTo(&ui.window, QPoint(0, 0)).y())
        << "above the caps";
    // Mouse events pass through to what lies beneath, so the bubble cannot take the hover from the
    // row.
    EXPECT_TRUE(ui.view->hintBubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
    ui.leave();
    // This tells whether the bubble is wanted and turns false on leaving, while the widget itself
    // stays visible until its 160 ms fade ends.
    EXPECT_FALSE(ui.view->isHintBubbleVisible());
    ui.time.advance(160ms);
    EXPECT_FALSE(ui.view->hintBubble()->isVisible());

    // Under reduced motion it comes and goes at once.
    ui.preferences.setReduceMotion(true);
    ui.enter();
    EXPECT_TRUE(ui.view->hintBubble()->isVisible());
    ui.leave();
    EXPECT_FALSE(ui.view->hintBubble()->isVisible());

    // The host arrives after the view was built and hovered, so the view has to notice it on a
    // later enter.
    TooltipHost::install(&ui.window, TooltipStyle(), TooltipConfiguration());
    ui.enter();
    EXPECT_FALSE(ui.view->isHintBubbleVisible()) << "the engine's tooltip shows instead";
    EXPECT_FALSE(ui.view->hintBubble()->isVisible());

    KeycapsWindow silent(true, std::nullopt);
    silent.enter();
    EXPECT_FALSE(silent.view->isHintBubbleVisible()) << "nothing to say";
}

TEST(ShortcutKeycapsViewTest, EveryCapIsAButtonThatRunsTheAction)
{
    KeycapsWindow ui;
    const auto buttons = ui.view->capButtons();
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Each button is named after its own key symbol, while the description says what the
        // shared action does.
        EXPECT_EQ(buttons[i]->accessibleName(), shortcut[qsizetype(i)]);
        EXPECT_EQ(buttons[i]->accessibleDescription(), QStringLiteral("Open the history"));
        QTest::mouseClick(buttons[i], Qt::LeftButton);
    }
    EXPECT_EQ(ui.activations, 3);

    KeycapsWindow unexplained(true, std::nullopt);
    // Without a tooltip text the description falls back to the row's spoken shortcut.
    EXPECT_EQ(unexplained.view->capButtons().front()->accessibleDescription(), QStringLiteral("Control Shift V"));
}

TEST(ShortcutKeycapsViewTest, NoKeysDrawNoCapsButStillLift)
{
    // An empty key list keeps the action, so the hover still counts although there is nothing to
    // press or click.
    KeycapsWindow ui(true, QStringLiteral("Open"), {});
    ui.enter();
    EXPECT_TRUE(ui.view->isHovered());
    ui.time.advance(1s);
    EXPECT_EQ(ui.view->rowScale(), 1.05);
    EXPECT_EQ(ui.time.pendingCount(), 0) << "no wave";
    EXPECT_TRUE(ui.view->capButtons().empty());
}

} // namespace
} // namespace vanto

namespace vanto {
namespace {

// A point on the first cap's face, above its label.
QColor capFace(KeycapsWindow &ui)
{
    // The cap's rectangle is in view units and the grabbed image in device pixels, so the point
    // matches at a device pixel ratio of 1.
    const QRectF cap = ui.view->capRect(0);
    return ui.view->grab().toImage().pixelColor(QPoint(int(cap.center().x()), int(cap.top() + 4)));
}

TEST(ShortcutKeycapsViewTest, HoveredCapsTakeTheAccentOnlyWithAnAction)
{
    for (const bool withAction : {false, true}) {
        KeycapsWindow ui(withAction);
        const QColor idle = capFace(ui);
        EXPECT_EQ(idle, QColor(204, 4, 4)) << "the surface colour";
        ui.enter();
        // One second outlasts both the lift and the wave, so the cap is at rest again when its
        // colour is read.
        ui.time.advance(1s);
        // One comparison covers both cases: the colour must change with an action and must stay
        // the same without one.
        EXPECT_EQ(capFace(ui) != idle, withAction);
    }
}

} // namespace
} // namespace vanto
