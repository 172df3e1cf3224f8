/*
 * Exercises the real palette widget: its sliders, colour field, value field, copy button and
 * swatches, and the window lock that keeps a drag in the field from moving the window. Input
 * arrives as clicks, keys, slider values and hand-made enter and leave events, and results are
 * read from the widgets as well as from the palette. Cases that need focus, exposure or a parent
 * window use a shown host, while sizes and the copy button are checked on a bare palette. Focus
 * cases must activate the window first and wait for it.
 */
#include "core/Preview/PreviewColorPalette.h"

#include "core/AppKit/WindowBackgroundDrag.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/WindowDragLock.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace vanto;
using F = PreviewColorFormat;

namespace {

// The original is red and the default selection blue, so the two swatches differ. Both copyLabel
// and onCopy are set because the copy button exists only when it has both; tests remove one to
// make it disappear.
PreviewColorPalette::Options options(PreviewColor selected = PreviewColor(0, 0, 1, 1), F format = F::hex)
{
    PreviewColorPalette::Options made;
    made.original = PreviewColor(1, 0, 0, 1);
    made.selected = selected;
    made.format = format;
    made.labels = {QStringLiteral("Original"), QStringLiteral("Selected"), QStringLiteral("Hue"),
                   QStringLiteral("Opacity"),  QStringLiteral("Color value"), QStringLiteral("Enter a valid color value."),
                   QStringLiteral("Saturation and brightness")};
    made.copyLabel = QStringLiteral("Copy Color");
    made.onCopy = [] {};
    return made;
}

// A window that moves by its background, holding the palette.
struct Host {
    // Held by value, so the window and the widgets in it are destroyed with the host.
    QWidget window;
    // Not owned through this pointer: adding the palette to the layout makes it a child of the
    // window. After a test deletes the palette itself, this pointer must not be used.
    PreviewColorPalette *palette;

    explicit Host(PreviewColorPalette::Options made)
    {
        // Dragging by the background is switched on first, so a test can tell a held lock from a
        // window that was not movable to begin with.
        window.setProperty(movableByBackgroundProperty, true);
        auto *layout = new QVBoxLayout(&window);
        palette = new PreviewColorPalette(std::move(made));
        layout->addWidget(palette);
        window.resize(320, 420);
        window.show();
    }
};

// Delivers the event directly and synchronously, so the result does not depend on where the real
// pointer is. The same point is given in widget, window and screen coordinates.
void enter(QWidget &widget)
{
    QEnterEvent event(QPointF(5, 5), widget.mapTo(widget.window(), QPointF(5, 5)), widget.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(PreviewColorPalette, SizesFollowTheTextSize)
{
    // The smallest and largest rows of the metrics table, checked on the finished widgets to prove
    // that the metrics reach them.
    const struct {
        double scale;
        int body, hex, field, symbol, side;
    } rows[] = {{-1, 10, 9, 90, 11, 26}, {4, 15, 14, 102, 14, 30}};
    for (const auto &row : rows) {
        PreviewColorPalette::Options made = options();
        made.style.scale = row.scale;
        PreviewColorPalette palette(made);
        EXPECT_EQ(palette.font().pixelSize(), row.body) << row.scale;
        EXPECT_EQ(palette.selectedHexLabel()->font().pixelSize(), row.hex) << row.scale;
        EXPECT_EQ(palette.colorField()->height(), row.field) << row.scale;
        // Asserted rather than expected, because the next lines dereference the button.
        ASSERT_TRUE(palette.copyButton());
        EXPECT_EQ(palette.copyButton()->size(), QSize(row.side, row.side)) << row.scale;
        EXPECT_EQ(palette.copyButton()->iconSize(), QSize(row.symbol, row.symbol)) << row.scale;
    }
}

TEST(PreviewColorPalette, TheCopyButton)
{
    const struct {
        const char *name;
        bool label;
        bool callback;
        bool enabled;
        const char *reason;
        bool shown;
        const char *tooltip;
    } rows[] = {
        {"label and callback", true, true, true, nullptr, true, "Copy Color"},
        {"no callback", true, false, true, nullptr, false, nullptr},
        {"no label", false, true, true, nullptr, false, nullptr},
        {"disabled with its reason", true, true, false, "Unlock the item first", true, "Unlock the item first"},
    };
    for (const auto &row : rows) {
        int copies = 0;
        PreviewColorPalette::Options made = options();
        if (!row.label)
            made.copyLabel.reset();
        // A null callback makes the std::function empty, which counts as absent. The lambda refers
        // to this iteration's counter, which outlives the palette declared after it.
        made.onCopy = row.callback ? std::function<void()>([&] { ++copies; }) : nullptr;
        made.copyEnabled = row.enabled;
        if (row.reason)
            made.copyDisabledReason = QString::fromUtf8(row.reason);
        PreviewColorPalette palette(made);
        QAbstractButton *copy = palette.copyButton();
        ASSERT_EQ(copy != nullptr, row.shown) << row.name;
        if (!copy)
            continue;
        EXPECT_EQ(copy->isEnabled(), row.enabled) << row.name;
        EXPECT_EQ(copy->toolTip(), QString::fromUtf8(row.tooltip)) << row.name;
        EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy Color")) << row.name;
        EXPECT_FALSE(copy->icon().isNull()) << row.name;
        // click() does nothing on a disabled button, so the count must stay 0 there.
        copy->click();
        EXPECT_EQ(copies, row.enabled ? 1 : 0) << row.name;
    }
}

TEST(PreviewColorPalette, SlidersFollowTheModelAndDriveIt)
{
    PreviewColorPalette::Options made = options(PreviewColor(0, 0, 1, 0.5), F::rgb);
    Host host(made);
    PreviewColorPalette &palette = *host.palette;
    QSlider *hue = palette.hueSlider();
    QSlider *opacity = palette.opacitySlider();
    for (QSlider *slider : {hue, opacity}) {
        EXPECT_TRUE(PreviewFocus::ownsInput(slider));
        EXPECT_EQ(slider->minimum(), 0);
    }
    EXPECT_EQ(hue->accessibleName(), QStringLiteral("Hue"));
    // Blue has hue 2/3 of the circle, so the knob stands at two thirds of the slider's range,
    // rounded to a whole step.
    EXPECT_EQ(hue->value(), std::lround(hue->maximum() * 2.0 / 3));
    EXPECT_EQ(opacity->value(), opacity->maximum() / 2);

    // A preset moves the hue knob and keeps the opacity.
    int changes = 0;
    QObject::connect(&palette, &PreviewColorPalette::selectedColorChanged, [&] { ++changes; });
    palette.presetButtons().at(3)->click();
    // Exactly one signal, although the click also moves the hue knob. Setting a slider from the
    // model must not come back as a second change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(palette.valueField()->text(), QStringLiteral("rgba(0, 200, 83, 0.5)"));
    EXPECT_EQ(hue->value(), std::lround(palette.state().hue() * hue->maximum()));
    EXPECT_TRUE(palette.presetButtons().at(3)->property("current").toBool());
    EXPECT_FALSE(palette.presetButtons().at(0)->property("current").toBool());

    // The sliders drive the colour.
    opacity->setValue(opacity->maximum());
    // At full opacity the notation drops the alpha part and turns from rgba to rgb.
    EXPECT_EQ(palette.valueField()->text(), QStringLiteral("rgb(0, 200, 83)"));
    hue->setValue(0);
    // The preset's saturation is full, as one channel is 0, and its brightness is 200/255. Turning
    // the hue to 0 keeps both, leaving only red at 200.
    EXPECT_EQ(palette.valueField()->text(), QStringLiteral("rgb(200, 0, 0)"));
    EXPECT_EQ(palette.selectedColor(), PreviewColor(200.0 / 255, 0, 0, 1));

    // The owner's colour and notation.
    palette.setFormat(F::hex);
    EXPECT_EQ(palette.formatChoice()->currentText(), QStringLiteral("HEX"));
    palette.setSelectedColor(PreviewColor(1, 1, 1, 1));
    EXPECT_EQ(palette.valueField()->text(), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(palette.selectedHexLabel()->text(), QStringLiteral("#FFFFFF"));
    // Choosing in the box must reach the model just as setFormat() reached the box above; index 2
    // is hsl.
    palette.formatChoice()->setCurrentIndex(2);
    EXPECT_EQ(palette.format(), F::hsl);
    EXPECT_EQ(palette.valueField()->text(), QStringLiteral("hsl(0, 0%, 100%)"));
}

TEST(PreviewColorPalette, TheFieldTakesDragsArrowsAndAdjustments)
{
    Host host(options(PreviewColor(1, 0, 0, 1), F::rgb));
    PreviewColorPalette &palette = *host.palette;
    QWidget *field = palette.colorField();
    EXPECT_TRUE(PreviewFocus::ownsInput(field));
    // The centre of the field stands for half saturation and half brightness. The tolerance covers
    // whole-pixel positions and rounding to 8-bit channels.
    QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() / 2, field->height() / 2));
    QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() / 2, field->height() / 2));
    EXPECT_NEAR(palette.selectedColor().hsv().s, 0.5, 0.01);
    EXPECT_NEAR(palette.selectedColor().hsv().v, 0.5, 0.01);
    // Later steps are measured from the brightness actually reached, so the rounding of the click
    // does not add to theirs.
    const double v = palette.selectedColor().hsv().v;
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_NEAR(palette.selectedColor().hsv().v, v + 0.02, 0.005);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Saturation and brightness"));
    // The spoken value is in hex even though the palette is set to rgb.
    EXPECT_EQ(accessible->text(QAccessible::Value), palette.selectedColor().value(F::hex));
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    // The arrow's 0.02 and the accessibility step of 0.05 add up to 0.07.
    EXPECT_NEAR(palette.selectedColor().hsv().v, v + 0.07, 0.005);
}

TEST(PreviewColorPalette, TypingShowsTheInvalidMessageAndReturnMakesTheTextCanonical)
{
    Host host(options(PreviewColor(1, 0, 0, 0.5), F::hex));
    PreviewColorPalette &palette = *host.palette;
    QLineEdit *field = palette.valueField();
    host.window.activateWindow();
    field->setFocus();
    // Activation depends on the window system and may come later, so the wait is needed before
    // keys are sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    EXPECT_TRUE(PreviewFocus::ownsInput(field));
    // With everything selected, the first key replaces the old text instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("#F"));
    // isHidden() asks about the label's own state, whether or not its parents are on screen.
    EXPECT_FALSE(palette.invalidMessage()->isHidden());
    // Two characters are not yet a colour, so the half-transparent red stays selected. The third
    // digit completes "#FFF" and clears the message.
    EXPECT_EQ(palette.selectedColor().value(F::hex), QStringLiteral("#FF000080"));
    QTest::keyClicks(field, QStringLiteral("FF"));
    EXPECT_TRUE(palette.invalidMessage()->isHidden());
    EXPECT_EQ(field->text(), QStringLiteral("#FFF"));
    EXPECT_EQ(palette.selectedColor(), PreviewColor(1, 1, 1, 1));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(field->toolTip(), QStringLiteral("#FFFFFF"));
}

TEST(PreviewColorPalette, ReportsFocusAndReleasesTheDragLock)
{
    // Declared before the host, so it still exists if the palette reports a focus change while the
    // host is being destroyed.
    QList<bool> reports;
    PreviewColorPalette::Options made = options();
    made.onFocusChanged = [&](bool focused) { reports << focused; };
    Host host(made);
    PreviewColorPalette &palette = *host.palette;
    host.window.activateWindow();
    palette.valueField()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QList<bool>{true});
    palette.colorField()->setFocus();
    // Moving the focus from one part of the palette to another is not a change for the owner:
    // focus is reported for the palette as a whole, so no false and true pair appears.
    EXPECT_EQ(reports, QList<bool>{true});

    // The pointer over the field locks the window; leaving it releases the lock.
    QWidget &window = host.window;
    enter(*palette.colorField());
    EXPECT_FALSE(WindowBackgroundDrag::isMovableByBackground(window));
    leave(*palette.colorField());
    EXPECT_TRUE(WindowBackgroundDrag::isMovableByBackground(window));

    // So does the palette going off screen, which also reports the focus gone.
    enter(*palette.colorField());
    ASSERT_FALSE(WindowBackgroundDrag::isMovableByBackground(window));
    palette.hide();
    EXPECT_TRUE(WindowBackgroundDrag::isMovableByBackground(window));
    EXPECT_EQ(reports.last(), false);

    // And its end.
    palette.show();
    enter(*palette.colorField());
    ASSERT_FALSE(WindowBackgroundDrag::isMovableByBackground(window));
    // The window outlives the palette here, so a lock left behind by the destructor would show.
    // Deleting a child widget directly is allowed in Qt, as it removes itself from its parent.
    delete &palette;
    EXPECT_TRUE(WindowBackgroundDrag::isMovableByBackground(window));
}

TEST(PreviewColorPalette, TheSwatchCaptionsKeepAGapFromTheirSquares)
{
    Host host(options());
    // The window must be on screen with its layout done before the swatches are measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    for (const QString &caption : {QStringLiteral("Original"), QStringLiteral("Selected")}) {
        SCOPED_TRACE(caption.toStdString());
        QLabel *label = nullptr;
        // The captions are found by their text, and the label's parent is the swatch holding both
        // square and texts.
        for (QLabel *candidate : host.palette->findChildren<QLabel *>())
            if (candidate->text() == caption)
                label = candidate;
        ASSERT_NE(label, nullptr);
        QWidget *swatch = label->parentWidget();
        // Columns that hold any ink: the square from the left edge, then the texts.
        const QImage image = swatch->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // What they are drawn on: the commonest colour.
        std::map<QRgb, int> counts;
        // Counting colours avoids relying on a theme's background. It works as long as the
        // background covers more pixels than any other single colour, the square's fill included.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                return a.second < b.second;
            })->first;
        auto inked = [&](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != background)
                    return true;
            return false;
        };
        // The scan passes any blank margin, crosses the square, and then crosses the blank columns
        // up to the text. If the square covers columns 0 to 23 and the text starts at 30,
        // squareEnd is 24 and the gap is 6.
        int x = 0;
        while (x < image.width() && !inked(x))
            ++x;
        while (x < image.width() && inked(x))
            ++x;
        const int squareEnd = x;
        while (x < image.width() && !inked(x))
            ++x;
        // No blank column after the square: the texts touch it.
        const int gap = x < image.width() ? x - squareEnd : 0;
        // grab() returns device pixels, so the minimum of 4 is counted in those and not in layout
        // units.
        EXPECT_GE(gap, 4) << "ink from 0 to " << squareEnd << ", then from " << x;
    }
}
