/*
 * Checks how PreviewColor clamps its components, converts to and from hue, saturation and
 * brightness, and is written and read as hex, rgb and hsl text. The text tests run tables of rows
 * through value() and parse(), and each failure prints the row's text. Parsed and converted
 * colours go through sameColor(), which allows for rounding in the arithmetic, while written texts
 * must match exactly. The last test joins both directions by writing a colour, reading it back and
 * writing it again.
 */
#include "core/Preview/PreviewColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vanto;
using F = PreviewColorFormat;

namespace {

// NaN compares false with everything, so a clamp built from plain comparisons could let it
// through. The tests below expect it to end as 0, both as a component and as a hue.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

::testing::AssertionResult sameColor(const std::optional<PreviewColor> &actual, const std::optional<PreviewColor> &expected)
{
    // Once this check has passed, one empty side means both are empty, so the dereferences further
    // down always find a value.
    if (actual.has_value() != expected.has_value())
        return ::testing::AssertionFailure() << (actual ? "got a colour, expected none" : "got none, expected a colour");
    if (!actual)
        return ::testing::AssertionSuccess();
    const double a[] = {actual->red, actual->green, actual->blue, actual->alpha};
    const double e[] = {expected->red, expected->green, expected->blue, expected->alpha};
    // The tolerance covers floating-point noise from dividing by 255 or converting hues. It stays
    // far below one byte step, 1/255 or about 0.0039, so a channel that is off by one still fails.
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i] - e[i]) > 1e-9)
            return ::testing::AssertionFailure() << "component " << i << " is " << a[i] << ", expected " << e[i];
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PreviewColorFormat, RawValuesAreExact)
{
    // The loop below only covers what allCases lists, so a format missing from that list would go
    // unnoticed without this count.
    ASSERT_EQ(PreviewColorFormats::allCases.size(), 3u);
    EXPECT_EQ(PreviewColorFormats::rawValue(F::hex), QStringLiteral("HEX"));
    for (F format : PreviewColorFormats::allCases)
        EXPECT_EQ(PreviewColorFormats::fromRawValue(PreviewColorFormats::rawValue(format)), format);
    // Lookup is case-sensitive: "HEX" names a format and "hex" does not. The empty string gives no
    // format either, rather than a default.
    EXPECT_FALSE(PreviewColorFormats::fromRawValue(u"hex"));
    EXPECT_FALSE(PreviewColorFormats::fromRawValue(u""));
}

TEST(PreviewColor, ClampsEveryComponent)
{
    // Infinity becomes 0 and not 1, unlike the finite 2, which is cut to 1. Components that are
    // not finite count as 0, whatever their sign.
    const PreviewColor clamped(notANumber, 2, -1, infinity);
    EXPECT_EQ(clamped, PreviewColor(0, 1, 0, 0));
    // The right-hand side above went through the same constructor, so the members are also
    // compared with plain numbers.
    EXPECT_EQ(clamped.red, 0);
    EXPECT_EQ(clamped.alpha, 0);
    EXPECT_EQ(PreviewColor(-0.2, 1.7, 0.25, 1).blue, 0.25);
}

TEST(PreviewColor, HueSaturationAndBrightnessRoundTrip)
{
    const PreviewColor green(0, 1, 0, 1);
    // Hue is a fraction of a full turn: green lies at 120 of 360 degrees, which is 1/3.
    EXPECT_NEAR(green.hsv().h, 1.0 / 3, 1e-12);
    EXPECT_EQ(green.hsv().s, 1);
    const PreviewColor grey(0.5, 0.5, 0.5, 1);
    // In a grey the largest and smallest channels are equal, so the usual hue formula would divide
    // by zero. Hue and saturation are defined as 0 instead.
    EXPECT_EQ(grey.hsv().h, 0);
    EXPECT_EQ(grey.hsv().s, 0);
    EXPECT_EQ(grey.hsv().v, 0.5);
    // A full turn is no turn.
    EXPECT_TRUE(sameColor(PreviewColor::fromHsv(1, 1, 1, 1), PreviewColor(1, 0, 0, 1)));
    // Three different channels make a swapped one visible. The largest is 0.9 and the smallest
    // 0.2, so v is 0.9, s is 0.7 / 0.9 or about 0.778, and h is (4 + 0.2 / 0.7) / 6 or about
    // 0.714. Alpha is passed back in separately.
    const PreviewColor violet(0.4, 0.2, 0.9, 0.3);
    const PreviewColor::Hsv hsv = violet.hsv();
    EXPECT_TRUE(sameColor(PreviewColor::fromHsv(hsv.h, hsv.s, hsv.v, 0.3), violet));
    EXPECT_TRUE(sameColor(PreviewColor::fromHsv(notANumber, 1, 1, 1), PreviewColor(1, 0, 0, 1)));
}

TEST(PreviewColor, Texts)
{
    // Alpha is written only when it is below 1, with at most three decimals and no trailing zeros.
    // In hex it becomes a byte: 0.999 * 255 is 254.745, hence FF. In the last row the channels run
    // from 0.0408 to 0.2042, so L is 0.245 / 2 = 12.25% and S is 0.1633 / 0.245 = 66.667%.
    const struct {
        PreviewColor color;
        F format;
        const char *text;
    } rows[] = {
        // Clamping: 0.25 is byte 63.75, rounded to 64.
        {PreviewColor(-0.2, 1.7, 0.25, 1), F::hex, "#00FF40"},
        {PreviewColor(notANumber, 2, -1, infinity), F::hex, "#00FF0000"},
        {PreviewColor(1, 1, 1, 1), F::hex, "#FFFFFF"},
        {PreviewColor(1, 1, 1, 1), F::rgb, "rgb(255, 255, 255)"},
        {PreviewColor(1, 1, 1, 1), F::hsl, "hsl(0, 0%, 100%)"},
        // Half opacity: 127.5 rounds away from zero.
        {PreviewColor(1, 0, 0, 0.5), F::hex, "#FF000080"},
        {PreviewColor(1, 0, 0, 0.5), F::rgb, "rgba(255, 0, 0, 0.5)"},
        {PreviewColor(1, 0, 0, 0.5), F::hsl, "hsla(0, 100%, 50%, 0.5)"},
        {PreviewColor(1, 0, 0, 1), F::hsl, "hsl(0, 100%, 50%)"},
        // Alpha just below 1 keeps its alpha part.
        {PreviewColor(1, 0, 0, 0.999), F::hex, "#FF0000FF"},
        {PreviewColor(1, 0, 0, 0.999), F::rgb, "rgba(255, 0, 0, 0.999)"},
        {PreviewColor(1, 0, 0, 0.9996), F::rgb, "rgba(255, 0, 0, 1)"},
        {PreviewColor(1, 0, 0, 0.9996), F::hsl, "hsla(0, 100%, 50%, 1)"},
        {PreviewColor(1, 0, 0, 0.12345), F::rgb, "rgba(255, 0, 0, 0.123)"},
        {PreviewColor(0, 0, 0, 0), F::rgb, "rgba(0, 0, 0, 0)"},
        // A hue of 359.7 degrees rounds to 360, written 0.
        {PreviewColor(1, 0, 0.005, 1), F::hsl, "hsl(0, 100%, 50%)"},
        {PreviewColor(0.5, 0.5, 0.5, 1), F::hsl, "hsl(0, 0%, 50%)"},
        {PreviewColor(0.5, 0.5, 0.5, 1), F::rgb, "rgb(128, 128, 128)"},
        {PreviewColor(0.5, 0.5, 0.5, 1), F::hex, "#808080"},
        {PreviewColor(0, 1, 0, 1), F::hsl, "hsl(120, 100%, 50%)"},
        // S 66.667 and L 12.25 keep their decimals.
        {PreviewColor(0.04083333333333333, 0.204166666666666667, 0.2041666666666667, 1), F::hsl, "hsl(180, 66.667%, 12.25%)"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.color.value(row.format), QString::fromUtf8(row.text)) << row.text;
}

TEST(PreviewColor, ParsesOnlyItsOwnNotation)
{
    const std::optional<PreviewColor> none;
    const PreviewColor red(1, 0, 0, 1);
    const PreviewColor white(1, 1, 1, 1);
    // Values out of range are refused, not clamped, and the number of components must fit the
    // function name. Letter case and outer blanks do not matter, but a blank before the bracket
    // does. Numbers may be fractions, exponents or hex floats: 0x1p7 is 128. A tab or no-break
    // space around a number is accepted, a line break is not. In hsl, saturation and lightness
    // need their percent sign, while a hue of 120% reads as 120.
    const struct {
        const char *text;
        F format;
        std::optional<PreviewColor> expected;
    } rows[] = {
        {" RGB( 255 , 0 , 0 ) ", F::rgb, red},
        {"rgb(255,0,0)", F::rgb, red},
        {"rgb (255, 0, 0)", F::rgb, none},
        {"rgb(255, 0, 0,)", F::rgb, none},
        {"rgb(255, 0)", F::rgb, none},
        {"rgb(1,,2)", F::rgb, none},
        {"rgb(256, 0, 0)", F::rgb, none},
        {"rgb(100%, 0, 0)", F::rgb, none},
        {"rgba(255, 0, 0, 50%)", F::rgb, none},
        {"rgba(255, 0, 0, 1.5)", F::rgb, none},
        {"rgba(255, 0, 0)", F::rgb, none},
        {"rgb(2.55e2, 0, 0)", F::rgb, red},
        {"rgb(0x1p7, 0, 0)", F::rgb, PreviewColor(128.0 / 255, 0, 0, 1)},
        {"rgb(127.5, 0, 0)", F::rgb, PreviewColor(0.5, 0, 0, 1)},
        {"rgba(255, 0, 0, 0.55)", F::rgb, PreviewColor(1, 0, 0, 0.55)},
        {"rgb(\t255\xc2\xa0, 0, 0)", F::rgb, red},
        {"rgb(1,\n2,3)", F::rgb, none},
        {"rgb(1,2\n,3)", F::rgb, none},
        {"rgb(nan, 0, 0)", F::rgb, none},
        {"rgb(inf, 0, 0)", F::rgb, none},
        {"rgb(1e999, 0, 0)", F::rgb, none},
        {"rgb(255, 0, 0", F::rgb, none},
        {"rgb(1 2, 0, 0)", F::rgb, none},
        {"#FF0000", F::rgb, none},
        {"", F::rgb, none},
        {"hsl(120, 100%, 50%)", F::hsl, PreviewColor(0, 1, 0, 1)},
        {"hsl(120%, 100%, 50%)", F::hsl, PreviewColor(0, 1, 0, 1)},
        {"hsl(120, 100, 50)", F::hsl, none},
        {"hsl(361, 50%, 50%)", F::hsl, none},
        {"hsl(120deg, 50%, 50%)", F::hsl, none},
        {"hsla(0, 0%, 0%, 0)", F::hsl, PreviewColor(0, 0, 0, 0)},
        {"hsl(0, 100%, 0%)", F::hsl, PreviewColor(0, 0, 0, 1)},
        {"hsl(0, 100%, 50%)", F::hsl, red},
        {"hsl(0, 0%, 100%)", F::hsl, white},
        {"rgb(255, 0, 0)", F::hsl, none},
        {"fff", F::hex, white},
        {"#FFF", F::hex, white},
        {"  #ff000080 ", F::hex, PreviewColor(1, 0, 0, 128.0 / 255)},
        {"#FFFFF", F::hex, none},
        {"#GGG", F::hex, none},
        {"rgb(255, 0, 0)", F::hex, none},
    };
    // The no-break space in one row is the UTF-8 pair c2 a0, so the text has to be decoded as
    // UTF-8 to become a single character.
    for (const auto &row : rows)
        EXPECT_TRUE(sameColor(PreviewColor::parse(QString::fromUtf8(row.text), row.format), row.expected)) << row.text;
}

TEST(PreviewColor, EveryTextReadsBackInItsNotation)
{
    const PreviewColor colors[] = {PreviewColor(0.2, 0.4, 0.6, 1), PreviewColor(1, 0.5, 0, 0.25), PreviewColor(0.5, 0.5, 0.5, 0)};
    for (const PreviewColor &color : colors) {
        for (F format : PreviewColorFormats::allCases) {
            // The texts are compared, not the colours, because writing rounds. Alpha 0.25 is 63.75
            // as a byte and is written 40, which reads back as 64 / 255 or about 0.251. Writing
            // that again gives 40.
            const std::optional<PreviewColor> back = PreviewColor::parse(color.value(format), format);
            ASSERT_TRUE(back) << color.value(format).toStdString();
            EXPECT_EQ(back->value(format), color.value(format));
        }
    }
}
