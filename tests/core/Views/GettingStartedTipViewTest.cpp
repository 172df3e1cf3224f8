/*
 * Checks the tip card: when its previous button shows, which action each button runs, how the
 * buttons share the width, and how the style sets fonts, icon size and colours. The card is built
 * from content, a style and a set of actions, with content() supplying the same texts and icon to
 * each test. Limits for the width come from the buttons' own size hints, so they hold whatever
 * fonts are installed. The layout and click tests show the card, while the font and colour tests
 * read it unshown.
 */
#include "core/Views/GettingStartedTipView.h"

#include "tests/core/Views/GuidanceTestStyle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vanto {
namespace {

using test::guidanceTestStyle;

// The icon is a fully opaque black square, so the colour test can sample its centre and know the
// card must have recoloured it. Passing std::nullopt leaves out the title of the previous button.
GettingStartedTipView::Content content(std::optional<QString> previous = QStringLiteral("Previous tip"))
{
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::black);
    return {icon,
            QStringLiteral("Find an item quickly"),
            QStringLiteral("Use Search to find text, links or files."),
            QStringLiteral("3 of 7"),
            QStringLiteral("Next tip"),
            QStringLiteral("Skip tips"),
            previous};
}

TEST(GettingStartedTipViewTest, PreviousShowsOnlyWithItsTitleAndItsAction)
{
    // The title and the action are both needed: with either one missing the button stays hidden.
    const struct {
        std::optional<QString> title;
        bool hasAction;
        bool shown;
    } cases[] = {{QStringLiteral("Previous tip"), true, true},
                 {std::nullopt, true, false},
                 {QStringLiteral("Previous tip"), false, false}};
    for (const auto &c : cases) {
        // Declared before the card because the actions hold a reference to it and run while the
        // card exists.
        std::vector<QString> calls;
        // The last slot, onPrevious, starts as an empty function and is filled only for the cases
        // that have the action.
        GettingStartedTipView::Actions actions{[&] { calls.push_back(QStringLiteral("advance")); },
                                               [&] { calls.push_back(QStringLiteral("dismiss")); }, {}};
        if (c.hasAction)
            actions.onPrevious = [&] { calls.push_back(QStringLiteral("previous")); };
        GettingStartedTipView card(content(c.title), guidanceTestStyle(), actions);
        card.resize(600, 200);
        card.show();
        EXPECT_EQ(card.previousButton()->isVisible(), c.shown);
        EXPECT_EQ(card.previousButton()->objectName(), QStringLiteral("previousButton"));

        QTest::mouseClick(card.advanceButton(), Qt::LeftButton);
        QTest::mouseClick(card.skipButton(), Qt::LeftButton);
        if (c.shown)
            QTest::mouseClick(card.previousButton(), Qt::LeftButton);
        // The order follows the clicks above, so a button wired to the wrong action shows up as
        // well as one that does nothing or fires twice.
        std::vector<QString> expected{QStringLiteral("advance"), QStringLiteral("dismiss")};
        if (c.shown)
            expected.push_back(QStringLiteral("previous"));
        EXPECT_EQ(calls, expected);
    }
}

TEST(GettingStartedTipViewTest, ButtonsTakeTwoLinesWhenOneRowDoesNotFit)
{
    GettingStartedTipView card(content(), guidanceTestStyle(), {[] {}, [] {}, [] {}});
    card.resize(600, 200);
    card.show();
    EXPECT_EQ(card.buttonArrangement(), GettingStartedTipView::ButtonArrangement::oneRow);
    EXPECT_EQ(card.skipButton()->y(), card.advanceButton()->y());
    EXPECT_LT(card.skipButton()->x(), card.previousButton()->x());
    EXPECT_LT(card.previousButton()->x(), card.advanceButton()->x());

    // The narrowest card that keeps one row. With size hints of 60, 90 and 70, for example, it is
    // 220 + 36 + 20 = 276: the buttons stay in one row at 276 and split at 275.
    const int oneRow = card.skipButton()->sizeHint().width() + card.previousButton()->sizeHint().width() +
                       card.advanceButton()->sizeHint().width() + 3 * 12 + 2 * 10;
    card.resize(oneRow, 200);
    EXPECT_EQ(card.buttonArrangement(), GettingStartedTipView::ButtonArrangement::oneRow);
    card.resize(oneRow - 1, 300);
    EXPECT_EQ(card.buttonArrangement(), GettingStartedTipView::ButtonArrangement::twoLines);
    // The arrangement switches within resize(), but the new positions wait for this posted
    // request. The coordinates below are meaningful only after it.
    QCoreApplication::sendPostedEvents(&card, QEvent::LayoutRequest); // lays the moved buttons out
    EXPECT_EQ(card.previousButton()->y(), card.advanceButton()->y());
    EXPECT_GT(card.skipButton()->y(), card.advanceButton()->y()) << "skip goes below previous and next";
    EXPECT_LT(card.previousButton()->x(), card.advanceButton()->x());
}

TEST(GettingStartedTipViewTest, FontsAndIconFollowTheTextSizeOffset)
{
    // Fonts follow the offset both ways, from 12 to 11 or 16 for the title. The icon grows from 18
    // to 22 but doesn't shrink below 18 at -1.
    const struct {
        double offset;
        int icon, title, message, progress, button;
    } cases[] = {{-1, 18, 11, 11, 10, 10}, {0, 18, 12, 12, 11, 11}, {4, 22, 16, 16, 15, 15}};
    for (const auto &c : cases) {
        // The card is never shown here, so sizes and fonts have to be in place once it is
        // constructed.
        GettingStartedTipView card(content(), guidanceTestStyle(c.offset), {[] {}, [] {}, [] {}});
        EXPECT_EQ(card.iconSide(), c.icon) << c.offset;
        EXPECT_EQ(card.iconLabel()->size(), QSize(c.icon, c.icon)) << c.offset;
        EXPECT_EQ(card.titleLabel()->font().pixelSize(), c.title) << c.offset;
        EXPECT_EQ(card.titleLabel()->font().weight(), QFont::DemiBold);
        EXPECT_EQ(card.messageLabel()->font().pixelSize(), c.message) << c.offset;
        EXPECT_EQ(card.progressLabel()->font().pixelSize(), c.progress) << c.offset;
        EXPECT_EQ(card.skipButton()->font().pixelSize(), c.button) << c.offset;
    }
}

TEST(GettingStartedTipViewTest, ColoursComeFromTheStyle)
{
    GettingStartedTipView card(content(), guidanceTestStyle(), {[] {}, [] {}, [] {}});
    card.resize(400, 200);
    // Painting comes first, so the palettes below are read as a paint leaves them. grab() does
    // this without showing the card.
    const QImage drawn = card.grab().toImage();
    // These are the bright variants in the style's order: the title takes the first colour,
    // message and progress the second, the buttons the third.
    EXPECT_EQ(card.titleLabel()->palette().color(QPalette::WindowText), QColor(201, 1, 1));
    EXPECT_EQ(card.messageLabel()->palette().color(QPalette::WindowText), QColor(202, 2, 2));
    EXPECT_EQ(card.progressLabel()->palette().color(QPalette::WindowText), QColor(202, 2, 2));
    EXPECT_EQ(card.advanceButton()->palette().color(QPalette::ButtonText), QColor(203, 3, 3));
    EXPECT_EQ(card.skipButton()->palette().color(QPalette::ButtonText), QColor(203, 3, 3));
    // The icon is the template painted in the accent; the card is filled with the surface.
    const QImage icon = card.iconLabel()->pixmap().toImage();
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(203, 3, 3));
    // Taken three rows above the bottom edge, where the card's fill shows and no text or button
    // covers it.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 3), QColor(204, 4, 4));
}

} // namespace
} // namespace vanto
