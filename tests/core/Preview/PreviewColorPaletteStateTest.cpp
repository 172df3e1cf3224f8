/*
 * Drives the palette's state object without any widgets and checks how its text, selected colour,
 * hue and invalid flag stay in step. Most cases start from a state that has already appeared,
 * perform one user action and read the results back. Focus decides the outcome of typing: a
 * focused field keeps the typed text while the colour follows, and an unfocused one is rewritten
 * at once. Hue is held apart from the colour, since a grey has none to give back. A rewrite
 * counter bounds how often an action may write the text, which guards against text and colour
 * updating each other in a loop.
 */
#include "core/Preview/PreviewColorPaletteState.h"

#include <gtest/gtest.h>

using namespace vanto;
using F = PreviewColorFormat;
using State = PreviewColorPaletteState;

namespace {

// Types the text one character at a time with the field focused, as the user does; checks that
// no keystroke makes the palette write the field more than twice.
void typeByCharacter(State &state, const QString &text)
{
    // Each step passes the whole prefix, not the new character, so "#12" arrives as "#", "#1" and
    // "#12". Intermediate prefixes may be invalid or may parse as a shorter colour, and the caller
    // sees the effect of the full sequence.
    for (qsizetype i = 1; i <= text.size(); ++i) {
        const int before = state.inputRewrites();
        state.typeInput(text.left(i));
        EXPECT_LE(state.inputRewrites() - before, 2) << text.left(i).toStdString();
    }
}

// Calls appear() before handing the state over, so the initial text is written and the colour has
// settled. Rewrites counted by callers therefore start after that first write.
State shown(PreviewColor color, F format)
{
    State state(color, format);
    state.appear();
    return state;
}

} // namespace

TEST(PreviewColorPaletteState, AppearingSettlesOnTheColourOfItsText)
{
    State state = shown(PreviewColor(1, 0, 0, 0.5), F::hex);
    // Hex holds alpha in one byte: 0.5 * 255 = 127.5 rounds to 128, or 0x80. The selected colour
    // then takes the value the text can express, 128/255, rather than the 0.5 it was given.
    EXPECT_EQ(state.input(), QStringLiteral("#FF000080"));
    EXPECT_EQ(state.selected(), PreviewColor(1, 0, 0, 128.0 / 255));
    EXPECT_FALSE(state.isInvalid());
    EXPECT_EQ(state.hue(), 0);
}

TEST(PreviewColorPaletteState, AGreyKeepsTheHue)
{
    State state = shown(PreviewColor(0, 0, 1, 1), F::rgb);
    const double blue = state.hue();
    EXPECT_NEAR(blue, 2.0 / 3, 1e-9);
    // Grey has equal channels and so no hue of its own; the state must keep the earlier blue hue
    // of 2/3 instead of falling to 0. Otherwise the hue slider would jump whenever a colour lost
    // its saturation.
    state.setSelected(PreviewColor(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(state.hue(), blue);
    EXPECT_EQ(state.input(), QStringLiteral("rgb(128, 128, 128)"));
    // The hue slider moves the field's hue but leaves a grey grey.
    const PreviewColor grey = state.selected();
    state.setHue(0.25);
    EXPECT_EQ(state.hue(), 0.25);
    EXPECT_EQ(state.selected(), grey);
    // A drag then picks colours of the new hue.
    state.dragField(QPointF(200, 0), QSizeF(200, 100));
    // The right end of the top edge means full saturation and brightness. Hue 0.25 there is
    // halfway between yellow and green, so red is 0.5, written as 128.
    EXPECT_EQ(state.input(), QStringLiteral("rgb(128, 255, 0)"));
    // Rounding red to 128 moves the hue to about 0.2497, hence the loose tolerance.
    EXPECT_NEAR(state.selected().hsv().h, 0.25, 0.005);
}

TEST(PreviewColorPaletteState, APresetKeepsTheAlpha)
{
    State state = shown(PreviewColor(0.1, 0.2, 0.3, 0.5), F::hex);
    EXPECT_FALSE(State::isPresetCurrent(state.selected(), 0));
    // Only the red, green and blue of the preset are taken; the 0x80 alpha comes from the colour
    // selected before.
    ASSERT_TRUE(state.pressPreset(0));
    EXPECT_EQ(state.input(), QStringLiteral("#F4433680"));
    EXPECT_EQ(state.selected().value(F::hex), QStringLiteral("#F4433680"));
    EXPECT_NEAR(state.hue(), PreviewColor::fromHex(QStringLiteral("#F44336"))->hsv().h, 1e-9);
    // Index 7 is the last preset. Indices outside 0 to 7 return false.
    EXPECT_FALSE(state.pressPreset(8));
    EXPECT_FALSE(state.pressPreset(-1));
}

TEST(PreviewColorPaletteState, ThePresetRingLooksAtTheFirstSevenHexCharacters)
{
    // Seven characters are "#RRGGBB", so alpha does not count: #F4433600 still matches preset 0
    // although it is fully transparent. One step of blue, #F44337, is enough to lose the match.
    // Out-of-range indices give false.
    const struct {
        const char *hex;
        int index;
        bool current;
    } rows[] = {
        {"#F44336", 0, true}, {"#F4433680", 0, true}, {"#F4433600", 0, true}, {"#F44337", 0, false},
        {"#E91E63", 7, true}, {"#E91E63", 6, false},  {"#E91E63", 8, false},  {"#E91E63", -1, false},
    };
    for (const auto &row : rows) {
        const PreviewColor color = *PreviewColor::fromHex(QString::fromLatin1(row.hex));
        EXPECT_EQ(State::isPresetCurrent(color, row.index), row.current) << row.hex << " " << row.index;
    }
}

TEST(PreviewColorPaletteState, AFormatChangeClearsTheInvalidMessageAndRewrites)
{
    State state = shown(PreviewColor(0, 0, 1, 1), F::hex);
    state.setInputFocused(true);
    // The text would be a good colour in rgb notation, but the format is hex, so it is rejected
    // and the blue stays selected.
    typeByCharacter(state, QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_TRUE(state.isInvalid());
    EXPECT_EQ(state.selected(), PreviewColor(0, 0, 1, 1));
    // A change of the colour leaves an invalid text alone.
    state.setOpacity(0.5);
    EXPECT_EQ(state.input(), QStringLiteral("rgb(255, 0, 0)"));
    state.setFormat(F::rgb);
    EXPECT_FALSE(state.isInvalid());
    // The rewrite comes from the selected colour, not from the rejected red text. It also shows
    // that the opacity set earlier did take effect while the text stood still.
    EXPECT_EQ(state.input(), QStringLiteral("rgba(0, 0, 255, 0.5)"));
    // Alpha is exactly 0.5 here and not 128/255, because the decimal notation can hold it.
    EXPECT_EQ(state.selected(), PreviewColor(0, 0, 1, 0.5));
}

TEST(PreviewColorPaletteState, ReturnWithInvalidTextChangesNothingElse)
{
    State state = shown(PreviewColor(0, 1, 0, 1), F::hex);
    state.setInputFocused(true);
    typeByCharacter(state, QStringLiteral("#12"));
    ASSERT_TRUE(state.isInvalid());
    // The counter is compared for equality below, so even rewriting the field with the same "#12"
    // would fail.
    const int rewrites = state.inputRewrites();
    state.commit();
    EXPECT_TRUE(state.isInvalid());
    EXPECT_EQ(state.input(), QStringLiteral("#12"));
    EXPECT_EQ(state.selected(), PreviewColor(0, 1, 0, 1));
    EXPECT_EQ(state.inputRewrites(), rewrites);
    // Focus loss keeps the invalid text as well.
    state.setInputFocused(false);
    EXPECT_EQ(state.input(), QStringLiteral("#12"));
}

TEST(PreviewColorPaletteState, TypingKeepsTheTextWhileTheColourFollows)
{
    {
        State state = shown(PreviewColor(1, 1, 1, 1), F::hex);
        state.setInputFocused(true);
        // Clearing the field counts as invalid input, not as a request to reset the colour.
        state.typeInput(QString());
        EXPECT_TRUE(state.isInvalid());
        typeByCharacter(state, QStringLiteral("#123"));
        EXPECT_EQ(state.input(), QStringLiteral("#123"));
        // Three digits are doubled: 1, 2, 3 become 11, 22, 33. The text keeps its short form
        // because the field has the focus.
        EXPECT_EQ(state.selected().value(F::hex), QStringLiteral("#112233"));
        // On the way to five digits the prefix "#1234" is valid and sets #11223344, with the
        // fourth digit as alpha. The fifth digit makes the text invalid, and the last good colour
        // remains.
        typeByCharacter(state, QStringLiteral("#12345"));
        EXPECT_TRUE(state.isInvalid());
        EXPECT_EQ(state.selected().value(F::hex), QStringLiteral("#11223344"));
        typeByCharacter(state, QStringLiteral("#123456"));
        EXPECT_FALSE(state.isInvalid());
        EXPECT_EQ(state.input(), QStringLiteral("#123456"));
        // Six digits carry no alpha, so the 0x44 left by the earlier four-digit prefix is replaced
        // by full opacity.
        EXPECT_EQ(state.selected(), *PreviewColor::fromHex(QStringLiteral("#123456")));
    }
    {
        State state = shown(PreviewColor(0, 0, 1, 1), F::rgb);
        state.setInputFocused(true);
        state.typeInput(QString());
        typeByCharacter(state, QStringLiteral("rgba(255, 0, 0, 0.5)"));
        // Editing the decimal: "0." already reads as 0, and is kept as typed.
        state.typeInput(QStringLiteral("rgba(255, 0, 0, 0.)"));
        EXPECT_EQ(state.input(), QStringLiteral("rgba(255, 0, 0, 0.)"));
        // Selecting alpha 0 here must not push "0" back into the text, or the decimal point would
        // vanish before the next digit could be typed.
        EXPECT_EQ(state.selected(), PreviewColor(1, 0, 0, 0));
        state.typeInput(QString());
        typeByCharacter(state, QStringLiteral("rgba(255, 0, 0, 0.55)"));
        EXPECT_EQ(state.input(), QStringLiteral("rgba(255, 0, 0, 0.55)"));
        EXPECT_EQ(state.selected(), PreviewColor(1, 0, 0, 0.55));
        EXPECT_FALSE(state.isInvalid());
    }
}

TEST(PreviewColorPaletteState, TheTextIsMadeCanonicalOnReturnFocusLossOrAnotherControl)
{
    // Return: the colour was already taken while typing, the text becomes canonical now.
    State state = shown(PreviewColor(1, 0, 0, 0.5), F::hex);
    state.setInputFocused(true);
    state.typeInput(QString());
    typeByCharacter(state, QStringLiteral("#FFF"));
    EXPECT_EQ(state.input(), QStringLiteral("#FFF"));
    // The starting alpha of 0.5 is not carried over: text without alpha means opaque.
    EXPECT_EQ(state.selected(), PreviewColor(1, 1, 1, 1));
    int before = state.inputRewrites();
    state.commit();
    EXPECT_EQ(state.input(), QStringLiteral("#FFFFFF"));
    EXPECT_LE(state.inputRewrites() - before, 2);

    // Focus loss.
    state.typeInput(QStringLiteral("#abc"));
    EXPECT_EQ(state.input(), QStringLiteral("#abc"));
    // The focus stayed in the field after Return, which is why "#abc" was kept until this point.
    state.setInputFocused(false);
    EXPECT_EQ(state.input(), QStringLiteral("#AABBCC"));

    // Another control while the field still has the focus.
    state.setInputFocused(true);
    state.typeInput(QStringLiteral("#000"));
    // The typed black is taken first and the new alpha is then applied to it, giving #00000080.
    // The focus does not protect the text from a change made by another control.
    state.setOpacity(0.5);
    EXPECT_EQ(state.input(), QStringLiteral("#00000080"));

    // Without the focus (text set from elsewhere) the rule applies at once.
    State unfocused = shown(PreviewColor(1, 0, 0, 0.5), F::rgb);
    before = unfocused.inputRewrites();
    // The missing spaces make this valid but not canonical, so the immediate rewrite can be seen
    // in the text.
    unfocused.typeInput(QStringLiteral("rgb(0,0,255)"));
    EXPECT_EQ(unfocused.input(), QStringLiteral("rgb(0, 0, 255)"));
    EXPECT_LE(unfocused.inputRewrites() - before, 2);
}

TEST(PreviewColorPaletteState, ReturnTakesTheHueOfTheText)
{
    State state = shown(PreviewColor(0, 0, 1, 1), F::hsl);
    state.setInputFocused(true);
    // The text names hue 0, but its saturation of 0% makes it a grey. While typing, the stored
    // blue hue survives; committing reads the text's colour afresh and drops it.
    state.typeInput(QStringLiteral("hsl(0, 0%, 50%)"));
    EXPECT_NEAR(state.hue(), 2.0 / 3, 1e-9); // a grey typed keeps the hue
    state.commit();
    EXPECT_EQ(state.hue(), 0); // Return gives a grey the hue 0
    EXPECT_EQ(state.input(), QStringLiteral("hsl(0, 0%, 50%)"));
}

TEST(PreviewColorPaletteState, TheFieldMapsTheDragAndClampsIt)
{
    // Saturation is x / width and brightness is 1 - y / height, both limited to 0..1. For (50, 25)
    // in a 200 x 100 field that is 0.25 and 0.75. Points outside act like the nearest edge.
    const struct {
        QPointF location;
        double s;
        double v;
    } rows[] = {
        {{0, 0}, 0, 1},    {{200, 100}, 1, 0}, {{100, 50}, 0.5, 0.5},
        {{-10, -5}, 0, 1}, {{250, 150}, 1, 0}, {{50, 25}, 0.25, 0.75},
    };
    for (const auto &row : rows) {
        State state = shown(PreviewColor(0, 1, 0, 0.5), F::hsl);
        state.dragField(row.location, QSizeF(200, 100));
        const PreviewColor::Hsv hsv = state.selected().hsv();
        EXPECT_NEAR(hsv.v, row.v, 0.005) << row.location.x() << "," << row.location.y();
        // Dragging changes saturation and brightness and leaves the alpha alone.
        EXPECT_NEAR(state.selected().alpha, 0.5, 1e-9);
        // Black has no saturation of its own.
        if (row.v > 0) {
            EXPECT_NEAR(hsv.s, row.s, 0.005) << row.location.x() << "," << row.location.y();
        }
        // Hue can be read back only from a colour that is neither grey nor black.
        if (row.s > 0 && row.v > 0) {
            EXPECT_NEAR(hsv.h, 1.0 / 3, 0.005);
        }
    }
    // An empty field changes nothing.
    State state = shown(PreviewColor(0, 1, 0, 1), F::hsl);
    // A width of 0 would make x / width a division by zero, so the drag is ignored even though the
    // height is usable.
    state.dragField(QPointF(1, 1), QSizeF(0, 100));
    EXPECT_EQ(state.selected(), PreviewColor(0, 1, 0, 1));

    // The marker stays inside the field.
    const struct {
        PreviewColor color;
        QSizeF size;
        QPointF origin;
    } markers[] = {
        {PreviewColor(1, 1, 1, 1), {212, 102}, {0, 0}},
        {PreviewColor(0, 0, 0, 1), {212, 102}, {0, 90}},
        {PreviewColor(1, 0, 0, 1), {212, 102}, {200, 0}},
        {PreviewColor(0, 0, 0, 1), {8, 8}, {0, 0}},
    };
    for (const auto &row : markers)
        EXPECT_EQ(State::markerOrigin(row.color, row.size), row.origin);
}

TEST(PreviewColorPaletteState, ArrowAndAccessibilitySteps)
{
    // The start lies in the middle of both ranges, so no step is cut short by a limit. Arrows move
    // by 0.02 along either axis; the accessibility adjustment moves brightness alone, by 0.05.
    const PreviewColor start = PreviewColor::fromHsv(0.5, 0.5, 0.5, 1);
    const struct {
        std::function<void(State &)> act;
        double s;
        double v;
    } rows[] = {
        {[](State &state) { state.moveInField(State::Move::up); }, 0.5, 0.52},
        {[](State &state) { state.moveInField(State::Move::down); }, 0.5, 0.48},
        {[](State &state) { state.moveInField(State::Move::left); }, 0.48, 0.5},
        {[](State &state) { state.moveInField(State::Move::right); }, 0.52, 0.5},
        {[](State &state) { state.adjustField(true); }, 0.5, 0.55},
        {[](State &state) { state.adjustField(false); }, 0.5, 0.45},
    };
    for (const auto &row : rows) {
        State state = shown(start, F::hsl);
        row.act(state);
        EXPECT_NEAR(state.selected().hsv().s, row.s, 0.002);
        EXPECT_NEAR(state.selected().hsv().v, row.v, 0.002);
    }
    // At the edges the steps stop.
    State edge = shown(PreviewColor::fromHsv(0.5, 1, 0.01, 1), F::rgb);
    edge.moveInField(State::Move::right);
    // Brightness of about 0.01 less 0.05 would be negative; it must end at exactly 0.
    edge.adjustField(false);
    EXPECT_EQ(edge.selected().hsv().v, 0);
    State top = shown(PreviewColor(0, 1, 1, 1), F::rgb);
    top.moveInField(State::Move::up);
    top.moveInField(State::Move::right);
    EXPECT_EQ(top.selected(), PreviewColor(0, 1, 1, 1));
}

TEST(PreviewColorPaletteState, OneChangeNoticePerActionAndNoneForNoChange)
{
    State state(PreviewColor(1, 0, 0, 1), F::rgb);
    int notices = 0;
    // The callback is attached before appear(), so the first settling is counted too. It calls
    // back into the state while a change is being reported; without the guard, the notices would
    // nest and the format would end as hsl.
    state.onChanged = [&] {
        ++notices;
        // Calls made from the notice (a widget's own signal) are ignored.
        state.setHue(0.9);
        state.setFormat(F::hsl);
    };
    state.appear();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(state.format(), F::rgb);
    // Setting the present format or the present colour again must stay silent, so the count
    // remains 1.
    state.setFormat(F::rgb);
    state.setSelected(state.selected());
    EXPECT_EQ(notices, 1);
    state.setHue(0.5);
    EXPECT_EQ(notices, 2);
    // Hue 0.5 is cyan. The 0.9 requested from inside the notice would have given a different text.
    EXPECT_EQ(state.input(), QStringLiteral("rgb(0, 255, 255)"));
}

TEST(PreviewColorPaletteMetrics, FollowTheTextSize)
{
    // The rows fit simple rules with limits: body is 11 + scale, and the hex font is one less. The
    // field is 90 + 3 * scale but at least 90, the symbol 12 + scale but at most 14, and the side
    // 26 + scale but at least 26. Scale 4 gives 15, 14, 102, 14 and 30, so rows on both sides of
    // each limit are needed.
    const struct {
        double scale;
        double body, hex, field, symbol, side;
    } rows[] = {
        {-1, 10, 9, 90, 11, 26},
        {0, 11, 10, 90, 12, 26},
        {2, 13, 12, 96, 14, 28},
        {4, 15, 14, 102, 14, 30},
    };
    for (const auto &row : rows) {
        const PreviewColorPaletteMetrics metrics = PreviewColorPaletteMetrics::forScale(row.scale);
        EXPECT_EQ(metrics.bodyFont, row.body) << row.scale;
        EXPECT_EQ(metrics.swatchHexFont, row.hex) << row.scale;
        EXPECT_EQ(metrics.fieldHeight, row.field) << row.scale;
        EXPECT_EQ(metrics.copySymbol, row.symbol) << row.scale;
        EXPECT_EQ(metrics.copySide, row.side) << row.scale;
    }
}

TEST(PreviewColorPaletteState, NoActionWritesTheFieldMoreThanTwice)
{
    const struct {
        const char *name;
        std::function<void(State &)> act;
    } actions[] = {
        {"owner's colour", [](State &state) { state.setSelected(PreviewColor(0.123, 0.456, 0.789, 0.321)); }},
        {"format", [](State &state) { state.setFormat(state.format() == F::hsl ? F::rgb : F::hsl); }},
        {"hue", [](State &state) { state.setHue(0.77); }},
        {"opacity", [](State &state) { state.setOpacity(0.333); }},
        {"drag", [](State &state) { state.dragField(QPointF(37, 61), QSizeF(211, 97)); }},
        {"arrow", [](State &state) { state.moveInField(State::Move::left); }},
        {"adjustment", [](State &state) { state.adjustField(true); }},
        {"preset", [](State &state) { state.pressPreset(5); }},
        {"return", [](State &state) { state.commit(); }},
        {"focus loss", [](State &state) {
             state.setInputFocused(true);
             state.typeInput(QStringLiteral("#abcdef"));
             state.setInputFocused(false);
         }},
    };
    for (F format : PreviewColorFormats::allCases) {
        for (const auto &action : actions) {
            // A new state for each pair keeps one action's text, focus or hue from affecting the
            // next.
            State state = shown(PreviewColor(0.9, 0.35, 0.1, 0.6), format);
            const int before = state.inputRewrites();
            action.act(state);
            EXPECT_LE(state.inputRewrites() - before, 2) << action.name << " " << PreviewColorFormats::rawValue(format).toStdString();
            // The text always denotes the selected colour once the palette has written it.
            if (!state.isInvalid()) {
                // The format is read after the action because the format action changes it.
                // Parsing must give back the selected colour exactly, so the selection may not
                // hold more precision than its text can express.
                EXPECT_EQ(PreviewColor::parse(state.input(), state.format()), state.selected()) << action.name;
            }
        }
    }
}
