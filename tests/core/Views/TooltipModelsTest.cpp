/*
 * Pins down the value rules of the tooltip models: which numbers normalising replaces, how content
 * is joined into a spoken description, when feedback counts as equal, and how much room a shadow
 * needs. The tests are independent and share only the two non-finite constants.
 */
#include "core/Views/TooltipConfiguration.h"
#include "core/Views/TooltipContent.h"
#include "core/Views/TooltipFeedback.h"
#include "core/Views/TooltipStyle.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

TEST(TooltipConfiguration, NormalisesEveryOutOfRangeNumberAndKeepsTheRest)
{
    TooltipConfiguration odd;
    odd.delay = notANumber;
    odd.fadeDuration = -1;
    odd.gap = infinity;
    odd.maxWidth = 10;
    odd.screenInset = -5;
    odd.offset = QSizeF(notANumber, 4);
    odd.preferredSide = TooltipSide::trailing;
    odd.alignment = TooltipAlignment::leading;
    const TooltipConfiguration n = odd.normalized();
    // Non-finite numbers are replaced (delay 0.3, gap 8), while finite ones below their range move
    // to its lower limit: fade -1 to 0, width 10 to 40, inset -5 to 0. The offset is handled per
    // component, so the NaN width becomes 0 and the height keeps its 4.
    EXPECT_EQ(n.delay, 0.3);
    EXPECT_EQ(n.fadeDuration, 0);
    EXPECT_EQ(n.gap, 8);
    EXPECT_EQ(n.maxWidth, 40);
    EXPECT_EQ(n.screenInset, 0);
    EXPECT_EQ(n.offset, QSizeF(0, 4));
    EXPECT_EQ(n.preferredSide, TooltipSide::trailing);
    EXPECT_EQ(n.alignment, TooltipAlignment::leading);

    TooltipConfiguration large;
    large.maxWidth = 1000;
    large.delay = 5;
    large.offset = QSizeF(-infinity, -3);
    const TooltipConfiguration kept = large.normalized();
    // Large finite values have no upper limit here, and a negative offset is valid.
    EXPECT_EQ(kept.maxWidth, 1000);
    EXPECT_EQ(kept.delay, 5);
    EXPECT_EQ(kept.offset, QSizeF(0, -3));
    EXPECT_EQ(TooltipConfiguration().normalized(), TooltipConfiguration());
}

TEST(TooltipContent, DescriptionAndEmptiness)
{
    struct Case {
        TooltipContent content;
        QString description;
        bool empty;
    };
    // Title, message and shortcut are joined in that order with ". ", and empty strings are
    // skipped together with their separator. A symbol adds no text, so it cannot make content
    // non-empty. A lone blank message counts as empty, but two blank parts do not, because the
    // full stop between them remains.
    const Case cases[] = {
        {TooltipContent("Copy", QString("Clipboard"), std::nullopt, QString("Ctrl+C")), "Clipboard. Copy. Ctrl+C", false},
        {TooltipContent("Copy", QString(""), std::nullopt, std::nullopt), "Copy", false},
        {TooltipContent("", QString("Title"), std::nullopt, QString("K")), "Title. K", false},
        {TooltipContent(" ", std::nullopt, std::nullopt, std::nullopt), " ", true},
        {TooltipContent("", std::nullopt, SymbolName("pin"), std::nullopt), "", true},
        {TooltipContent("\n\t", QString(" "), std::nullopt, std::nullopt), " . \n\t", false}, // the separator stays
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.content.accessibilityDescription(), c.description);
        EXPECT_EQ(c.content.isEmpty(), c.empty) << c.description.toStdString();
    }
}

TEST(TooltipFeedback, EveryConstructionIsANewValue)
{
    const TooltipFeedback first("Copied", 1.2);
    const TooltipFeedback second("Copied", 1.2);
    // Equal arguments do not make equal feedback, so a repeated "Copied" can be told from the one
    // before; only a value compared with itself matches. The content still compares by value.
    EXPECT_NE(first, second);
    EXPECT_EQ(first, first);
    EXPECT_EQ(first.content, second.content);
    EXPECT_EQ(TooltipFeedback(TooltipContent("a", QString("t")), 2).content.title, QString("t"));
}

TEST(TooltipStyle, ContentInsetLeavesRoomForTheShadow)
{
    TooltipStyle style;
    // The results fit twice the radius plus the larger absolute offset, at least 2: 2 × 4 + 2 =
    // 10. A negative or NaN radius counts as 0, which leaves the 5 from the offset of -5.
    EXPECT_EQ(style.contentInset(), 10); // radius 4, offset (0, 2)
    style.shadowRadius = 0;
    style.shadowOffset = QSizeF(0, 0);
    EXPECT_EQ(style.contentInset(), 2);
    style.shadowRadius = -3;
    style.shadowOffset = QSizeF(-5, 1);
    EXPECT_EQ(style.contentInset(), 5);
    style.shadowRadius = notANumber;
    EXPECT_EQ(style.contentInset(), 5);
}
