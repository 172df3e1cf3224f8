/*
 * Drives the theme and text-size segmented controls through a string binding and reads back
 * selection flags, dividers, fonts, colours and animations. A Selection holds the value that the
 * binding reads and writes. A press sends the new value out through the binding, while a value
 * changed from outside reaches a control only when refresh() is called. Controls that are never
 * shown take their new look at once, and the last test shows its control to examine the easing.
 * Pointer moves are simulated by sending enter and leave events straight to a segment.
 */
#include "app/Views/Settings/SegmentedControls.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

// The binding's value and every write into it.
struct Selection {
    explicit Selection(QString initial)
        : value(std::move(initial))
    {
    }
    QString value;
    QStringList writes;
    // Both closures capture this, so the Selection has to stay where it is and outlive each
    // control built on the binding. The tests declare it before the control, and locals are
    // destroyed in reverse order.
    StringBinding binding()
    {
        return {[this] { return value; },
                [this](const QString &written) {
                    value = written;
                    writes << written;
                }};
    }
};

// Gives one flag per separator in the order of separators(). Three theme segments have two
// separators between them, and four text sizes have three.
std::vector<bool> dividers(const SegmentedChoiceControl &control)
{
    std::vector<bool> result;
    for (const SegmentSeparator *separator : control.separators())
        result.push_back(separator->isDivider());
    return result;
}

// sendEvent delivers the event before it returns, so the caller can check colours on the next
// line. The real pointer is not moved.
void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

// Separator i lies between segments i and i + 1 and is a divider only when neither is selected.
// "Normal" is segment 1 of the text sizes, so separators 0 and 1 are off and 2 stays on: {false,
// false, true}. An end segment such as "Small" turns off just one.
TEST(SegmentedControlsTest, NoDividerTouchesTheSelectedSegment)
{
    struct Case {
        QString selection;
        std::vector<bool> theme;
        std::vector<bool> textSize;
    };
    // An unknown value highlights nothing and shows every divider.
    const Case cases[] = {
        {QStringLiteral("system"), {false, true}, {true, true, true}},
        {QStringLiteral("light"), {false, false}, {true, true, true}},
        {QStringLiteral("dark"), {true, false}, {true, true, true}},
        {QStringLiteral("Small"), {true, true}, {false, true, true}},
        {QStringLiteral("Normal"), {true, true}, {false, false, true}},
        {QStringLiteral("Large"), {true, true}, {true, false, false}},
        {QStringLiteral("Huge"), {true, true}, {true, true, false}},
        {QStringLiteral("sepia"), {true, true}, {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.toStdString());
        Selection selection{c.selection};
        // Both controls read the same value, and no value belongs to both. "dark" therefore
        // selects a theme segment and is at the same time an unknown value for the text sizes,
        // which show all three dividers.
        ThemeSegmentedControl theme(selection.binding(), nullptr);
        TextSizeSegmentedControl textSize(selection.binding());
        EXPECT_EQ(dividers(theme), c.theme);
        EXPECT_EQ(dividers(textSize), c.textSize);
        int selected = 0;
        // The casts give both pointers the base type, because a braced list in a range-for must
        // deduce one element type.
        for (const SegmentedChoiceControl *control : {static_cast<SegmentedChoiceControl *>(&theme),
                                                      static_cast<SegmentedChoiceControl *>(&textSize)}) {
            for (const ChoiceSegment *segment : control->segments()) {
                EXPECT_EQ(segment->isSelected(), segment->tag() == c.selection);
                // The bool adds 0 or 1. The count runs over both controls together, so a known
                // value must give exactly 1 and "sepia" 0.
                selected += segment->isSelected();
            }
        }
        EXPECT_EQ(selected, c.selection == QStringLiteral("sepia") ? 0 : 1);
        // The dividers' heights: 18 in the theme control, 20 in the text-size control.
        EXPECT_EQ(theme.separators().first()->height(), 18);
        EXPECT_EQ(textSize.separators().first()->height(), 20);
    }
}

// Pressing the segment that is already selected must not be skipped as a no-op, since the write
// and the callback are both expected again. The callback reads selection.value itself, so "change
// dark" also proves that the write came first.
TEST(SegmentedControlsTest, APressWritesItsValueEvenWhenAlreadySelectedAndThenCallsBack)
{
    Selection selection{QStringLiteral("light")};
    QStringList order;
    ThemeSegmentedControl theme(
        {[&] { return selection.value; },
         [&](const QString &value) {
             order << QStringLiteral("write ") + value;
             selection.value = value;
         }},
        [&] { order << QStringLiteral("change ") + selection.value; });
    // "light" is the starting value, so this first press changes nothing in the binding yet must
    // produce two entries in order.
    theme.segment(QStringLiteral("light"))->click();
    theme.segment(QStringLiteral("dark"))->click();
    EXPECT_EQ(order, (QStringList{"write light", "change light", "write dark", "change dark"}));
    // No refresh() is called here: a press has to update the control's own selection and dividers.
    EXPECT_TRUE(theme.segment(QStringLiteral("dark"))->isSelected());
    EXPECT_EQ(dividers(theme), (std::vector<bool>{true, false}));

    Selection size{QStringLiteral("Normal")};
    // Without a change callback the control must still write each press, including the one on the
    // current size.
    TextSizeSegmentedControl textSize(size.binding());
    textSize.segment(QStringLiteral("Normal"))->click();
    textSize.segment(QStringLiteral("Huge"))->click();
    EXPECT_EQ(size.writes, (QStringList{"Normal", "Huge"}));
    EXPECT_TRUE(textSize.segment(QStringLiteral("Huge"))->isSelected());
}

TEST(SegmentedControlsTest, LabelsHaveFixedSizesAndOnlySystemIsLookedUp)
{
    Selection selection{QStringLiteral("system")};
    ThemeSegmentedControl theme(selection.binding(), nullptr);
    // The first label is looked up through L10n here too, so the comparison holds whichever
    // language is active. The other two must read the same in all of them.
    const QStringList themeLabels{L10n(QStringLiteral("settings.appearance.system"), QStringLiteral("System")),
                                  QStringLiteral("Light"), QStringLiteral("Dark")};
    for (qsizetype i = 0; i < 3; ++i) {
        ChoiceSegment *segment = theme.segments()[i];
        EXPECT_EQ(segment->text(), themeLabels[i]);
        EXPECT_EQ(SettingsLayout::fontSize(segment->font()), 12.5);
        // The binding holds "system", so segment 0 is the selected one and alone carries the
        // heavier weight.
        EXPECT_EQ(segment->font().weight(), i == 0 ? QFont::DemiBold : QFont::Medium);
    }
    TextSizeSegmentedControl textSize(selection.binding());
    // Each label is set in its own size as a sample of the choice. The values are multiples of one
    // half, which a double holds exactly, so they can be compared with EXPECT_EQ.
    const double sizes[] = {11.5, 13, 15, 17.5};
    const QStringList labels{"Small", "Normal", "Large", "Huge"};
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(textSize.segments()[i]->text(), labels[i]);
        // For the text sizes the visible label is also the value written to the binding, so
        // changing a label would change what gets stored.
        EXPECT_EQ(textSize.segments()[i]->tag(), labels[i]);
        EXPECT_EQ(SettingsLayout::fontSize(textSize.segments()[i]->font()), sizes[i]);
    }
}

// The controls are not shown in this test, so selection and hover colours apply at once and can be
// read without stepping an animation.
TEST(SegmentedControlsTest, FillsAndTextFollowSelectionAndPointer)
{
    Selection selection{QStringLiteral("light")};
    ThemeSegmentedControl theme(selection.binding(), nullptr);
    TextSizeSegmentedControl textSize(selection.binding());
    // Both controls share this Selection, but only textSize is refreshed. It moves to "Large"
    // while theme keeps "light" from its construction, which gives each control one selected
    // segment to examine.
    selection.value = QStringLiteral("Large");
    textSize.refresh();
    // resolved(false) asks for the colours of the light appearance.
    const QColor accent = DesignTokens::hudAccent().resolved(false);
    const QColor primary = DesignTokens::hudPrimaryText().resolved(false);
    const QColor secondary = DesignTokens::hudSecondaryText().resolved(false);
    QColor border = DesignTokens::hudBorder().resolved(false);
    // Scales the token's own alpha instead of replacing it: a border of alpha 0.5 would become
    // 0.45.
    border.setAlphaF(border.alphaF() * 0.9f);
    const QColor hoverFill = QColor::fromRgbF(0, 0, 0, 0.08f);

    ChoiceSegment *light = theme.segment(QStringLiteral("light"));
    ChoiceSegment *dark = theme.segment(QStringLiteral("dark"));
    EXPECT_EQ(light->fillColor(), accent);
    EXPECT_EQ(light->textColor(), QColor(Qt::white));
    // Only alpha is checked, because the colour channels of a fully transparent fill have no
    // visible effect.
    EXPECT_EQ(dark->fillColor().alpha(), 0);
    EXPECT_EQ(dark->textColor(), secondary);
    hover(dark, true);
    EXPECT_EQ(dark->fillColor(), hoverFill);
    EXPECT_EQ(dark->textColor(), primary);
    hover(dark, false);
    EXPECT_EQ(dark->fillColor().alpha(), 0);
    // A selected segment under the pointer keeps its look.
    hover(light, true);
    EXPECT_EQ(light->fillColor(), accent);

    ChoiceSegment *large = textSize.segment(QStringLiteral("Large"));
    ChoiceSegment *huge = textSize.segment(QStringLiteral("Huge"));
    // The two controls mark selection differently. A selected text size takes the border colour as
    // its fill and the primary text colour, where a selected theme takes the accent and white.
    EXPECT_EQ(large->fillColor(), border);
    EXPECT_EQ(large->textColor(), primary);
    hover(huge, true);
    EXPECT_EQ(huge->fillColor(), hoverFill);
    // Hovering changes only the fill here. In the theme control the text of a hovered segment also
    // turns primary.
    EXPECT_EQ(huge->textColor(), secondary);
}

TEST(SegmentedControlsTest, TheTextSizeRowSharesTheWidthOffered)
{
    Selection selection{QStringLiteral("Normal")};
    TextSizeSegmentedControl textSize(selection.binding());
    // Only the width is imposed; the height stays what the control asks for. The segments receive
    // their final widths once the window is laid out, hence the wait before measuring.
    textSize.resize(400, textSize.sizeHint().height());
    textSize.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&textSize));
    int total = 0;
    for (const ChoiceSegment *segment : textSize.segments())
        total += segment->width();
    // Three separators take the remaining 3 pixels, so the four segments share 397. That is 99.25
    // each, which whole pixels cannot give, so the widths below may differ by 1.
    EXPECT_EQ(total + 3, 400);
    const int first = textSize.segments().first()->width();
    for (const ChoiceSegment *segment : textSize.segments())
        EXPECT_NEAR(segment->width(), first, 1);
}

// Once shown, a segment eases into a new selection over 0.15 s and into the pointer's state over
// 0.12 s, each on its own animation; under reduce motion both change at once. The animations are
// paused and moved by hand, so the test does not depend on the clock.
TEST(SegmentedControlsTest, ShownSegmentsEaseIntoTheirNewStateUnlessMotionIsReduced)
{
    const QColor accent = DesignTokens::hudAccent().resolved(false);
    const QColor secondary = DesignTokens::hudSecondaryText().resolved(false);
    const QColor hoverFill = QColor::fromRgbF(0, 0, 0, 0.08f);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Declared before the control, which is given a pointer to it, so that it is destroyed
        // after the control. Each round gets a fresh one.
        FakeDesktopPreferences preferences;
        preferences.setReduceMotion(reduce);
        Selection selection{QStringLiteral("light")};
        ThemeSegmentedControl theme(selection.binding(), nullptr);
        // Set before show(), so the motion preference is in place for the first change made on
        // screen.
        theme.setPreferences(&preferences);
        theme.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&theme));
        ChoiceSegment *light = theme.segment(QStringLiteral("light"));
        ChoiceSegment *dark = theme.segment(QStringLiteral("dark"));
        // Built in its state: nothing eases when it first shows.
        EXPECT_EQ(light->fillColor(), accent);
        EXPECT_EQ(light->selectionAnimation()->state(), QAbstractAnimation::Stopped);

        // Changing the value behind the control's back has no effect by itself; refresh() makes it
        // read the binding again and start the change.
        selection.value = QStringLiteral("dark");
        theme.refresh();
        if (reduce) {
            EXPECT_EQ(dark->selectionAnimation()->state(), QAbstractAnimation::Stopped);
            EXPECT_EQ(dark->fillColor(), accent);
            EXPECT_EQ(dark->textColor(), QColor(Qt::white));
            EXPECT_EQ(light->fillColor().alpha(), 0);
        } else {
            // The old and the new selection ease at the same time, one out and one in, so both
            // animations must be running.
            for (ChoiceSegment *segment : {light, dark}) {
                QVariantAnimation *animation = segment->selectionAnimation();
                ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
                EXPECT_EQ(animation->duration(), 150);
                EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
                animation->pause();
            }
            // Still where they stood, then half way, then there.
            EXPECT_EQ(dark->fillColor().alpha(), 0);
            EXPECT_EQ(light->fillColor(), accent);
            // 75 of 150 ms is a progress of 0.5, and InOutQuad maps 0.5 to 0.5 (2 × 0.5²). Both
            // fills should therefore stand at half the accent's alpha.
            dark->selectionAnimation()->setCurrentTime(75);
            light->selectionAnimation()->setCurrentTime(75);
            EXPECT_NEAR(dark->fillColor().alphaF(), accent.alphaF() / 2, 0.02);
            // rgb() leaves alpha out, so this checks that the fill fades by opacity alone and
            // keeps the accent's hue on the way.
            EXPECT_EQ(dark->fillColor().rgb(), accent.rgb());
            EXPECT_NEAR(light->fillColor().alphaF(), accent.alphaF() / 2, 0.02);
            EXPECT_NE(dark->textColor(), secondary);
            EXPECT_NE(dark->textColor(), QColor(Qt::white));
            dark->selectionAnimation()->setCurrentTime(150);
            light->selectionAnimation()->setCurrentTime(150);
            EXPECT_EQ(dark->fillColor(), accent);
            EXPECT_EQ(dark->textColor(), QColor(Qt::white));
            EXPECT_EQ(light->fillColor().alpha(), 0);
            EXPECT_EQ(light->textColor(), secondary);
        }

        // The selection has moved to "dark" in both rounds, so "light" is now a plain segment and
        // can show the hover fill.
        hover(light, true);
        if (reduce) {
            EXPECT_EQ(light->hoverAnimation()->state(), QAbstractAnimation::Stopped);
            EXPECT_EQ(light->fillColor(), hoverFill);
        } else {
            QVariantAnimation *animation = light->hoverAnimation();
            ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
            EXPECT_EQ(animation->duration(), 120);
            EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
            animation->pause();
            EXPECT_EQ(light->fillColor().alpha(), 0);
            animation->setCurrentTime(60);
            // Half of the hover fill's alpha of 0.08 is 0.04.
            EXPECT_NEAR(light->fillColor().alphaF(), hoverFill.alphaF() / 2, 0.01);
            // Leaving half way turns back from where it stands.
            hover(light, false);
            // The pointer taken before is still used, so entering and leaving have to run on one
            // and the same animation object. It was paused, and leaving must set it running again.
            ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
            EXPECT_NEAR(animation->startValue().toDouble(), 0.5, 0.01);
            EXPECT_EQ(animation->endValue().toDouble(), 0);
            animation->pause();
            animation->setCurrentTime(120);
            EXPECT_EQ(light->fillColor().alpha(), 0);
        }
    }
}
