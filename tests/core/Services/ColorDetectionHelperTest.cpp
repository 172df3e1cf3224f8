/*
 * Checks hex colour text in two degrees of strictness, then the QColor built from it. Detection
 * wants a leading # and returns the trimmed text in upper case, while component reading also takes
 * bare digits. Both accept 3, 4, 6 or 8 digits, with alpha last in the forms that carry it.
 */
#include "core/Services/ColorDetectionHelper.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(ColorDetectionHelper, DetectsWholeTrimmedHexColoursInUpperCase)
{
    // Surrounding white space is dropped, but other text around the colour, or a second colour on
    // the next line, rejects the whole string.
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {"  #ff8800\n", QString("#FF8800")},
        {"#abc", QString("#ABC")},
        {"#abcd", QString("#ABCD")},
        {"\t#00000080 ", QString("#00000080")},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#FFFFFFFFF", std::nullopt},
        {"#GGG", std::nullopt},
        {"#", std::nullopt},
        {"##", std::nullopt},
        {"FF8800", std::nullopt},
        {"color: #FFF", std::nullopt},
        {"#FFF and more", std::nullopt},
        {"#FFF\n#000", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ColorDetectionHelper::detectHexColor(c.text), c.expected);
    }
}

TEST(ColorDetectionHelper, ReadsComponentsFromEveryForm)
{
    using C = ColorDetectionHelper::Components;
    // A short form repeats each digit: in #abc, a becomes aa, which is 170, and a missing alpha
    // counts as 1. The sign in +FFF must fail although many number parsers would accept it.
    const struct {
        QString hex;
        std::optional<C> expected;
    } cases[] = {
        {"#abc", C{170 / 255.0, 187 / 255.0, 204 / 255.0, 1}},
        {"#FFFF", C{1, 1, 1, 1}},
        {"#0000", C{0, 0, 0, 0}},
        {"#00000080", C{0, 0, 0, 128 / 255.0}},
        {"FF8800", C{1, 136 / 255.0, 0, 1}},
        {" #f80 ", C{1, 136 / 255.0, 0, 1}},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"#FF", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#123456789", std::nullopt},
        {"#GGG", std::nullopt},
        {"##FFF", std::nullopt},
        {"+FFF", std::nullopt},
        {"#11111111111111111", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex.toStdString());
        EXPECT_EQ(ColorDetectionHelper::srgbComponents(c.hex), c.expected);
    }
}

TEST(ColorDetectionHelper, MakesQColorsInSrgb)
{
    // Alpha comes last here, whereas QColor's own parser reads eight digits as #AARRGGBB and would
    // give red 136 and alpha 255.
    const auto color = ColorDetectionHelper::qColor("#FF880080");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->spec(), QColor::Rgb);
    EXPECT_EQ(color->red(), 255);
    EXPECT_EQ(color->green(), 136);
    EXPECT_EQ(color->blue(), 0);
    EXPECT_EQ(color->alpha(), 128);
    EXPECT_FALSE(ColorDetectionHelper::qColor("#GG0000"));
}
