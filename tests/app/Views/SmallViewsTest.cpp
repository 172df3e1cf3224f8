/*
 * Renders small widgets into images and compares single pixels with the design colours, next to
 * plain checks of their computed sizes. The appearance is set on a parent window and the child is
 * rendered afterwards, so these tests also cover how a widget picks up the appearance of its
 * window.
 */
#include "app/Views/CheckerboardPattern.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/KeyCapView.h"
#include "app/Views/SettingsIcon.h"
#include "core/Views/ViewAppearance.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The widget drawn on a transparent image, without any window background.
QImage drawn(QWidget &widget)
{
    // No layout sizes the widget here, so it gets the size it asks for, and the image is made to
    // match.
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(KeyCapView, TextIsAtMostTwelvePoints)
{
    struct Case {
        double size;
        int pixels;
    };
    // The pixel size is the smaller of the given size and 12: 16 is cut to 12, while 10 stays 10.
    for (const Case &c : {Case{16, 12}, Case{12, 12}, Case{10, 10}}) {
        const KeyCapView cap("⌘", c.size);
        EXPECT_EQ(cap.textFont().pixelSize(), c.pixels) << c.size;
        EXPECT_EQ(cap.textFont().weight(), QFont::Medium);
    }
}

TEST(KeyCapView, DrawsTheSurfaceOfItsWindowsAppearance)
{
    QWidget window;
    auto *cap = new KeyCapView("V", 12, &window);
    ViewAppearance::set(&window, true);
    const QImage dark = drawn(*cap);

    // Near the left edge at half height, to hit the cap's surface rather than its letter.
    const QPoint inside(3, cap->height() / 2);
    EXPECT_EQ(dark.pixelColor(inside).rgb(), DesignTokens::hudSurface().dark.rgb());
    ViewAppearance::set(&window, false);
    EXPECT_EQ(drawn(*cap).pixelColor(inside).rgb(), DesignTokens::hudSurface().bright.rgb());
}

TEST(CheckerboardPattern, FollowsTheAppearance)
{
    QWidget window;
    auto *board = new CheckerboardPattern(&window);
    board->resize(16, 8);
    QImage image(board->size(), QImage::Format_ARGB32);
    ViewAppearance::set(&window, true);
    image.fill(Qt::transparent);
    board->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(12, 4).rgb(), QColor(Qt::white).rgb());
    // One layer over another: 0.02 + 0.05 * 0.98 = 0.069. The neighbouring square at x = 4 has
    // only the 0.02 base.
    EXPECT_NEAR(image.pixelColor(12, 4).alphaF(), 0.02 + 0.05 * 0.98, 0.01);
    EXPECT_NEAR(image.pixelColor(4, 4).alphaF(), 0.02, 0.01);
    ViewAppearance::set(&window, false);
    // Clears the first rendering, which would otherwise show through the translucent squares.
    image.fill(Qt::transparent);
    board->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(12, 4).rgb(), QColor(Qt::black).rgb());
}

TEST(SettingsIcon, SymbolAndSquareSizes)
{
    struct Case {
        double offset;
        double symbol;
        double side;
    };
    // The symbol is 16 plus the offset, and the side leaves 16 around it but never falls below 32:
    // offset 4 gives 20 and 36, while offset -1 gives 15 and stays at 32.
    for (const Case &c : {Case{-1, 15, 32}, Case{0, 16, 32}, Case{4, 20, 36}}) {
        const SettingsIcon icon(SymbolName("gearshape"), c.offset, QColor(Qt::red), true);
        EXPECT_EQ(icon.symbolSize(), c.symbol) << c.offset;
        EXPECT_EQ(icon.side(), c.side) << c.offset;
        EXPECT_EQ(icon.sizeHint(), QSize(int(c.side), int(c.side)));
    }
}

TEST(SettingsIcon, BoxedOnTheHoverColourElseClear)
{
    QWidget window;
    ViewAppearance::set(&window, true);
    auto *icon = new SettingsIcon(SymbolName("gearshape"), 0, QColor(Qt::red), true, &window);
    const QPoint edge(2, 16); // inside the rounded square, away from the symbol
    QImage image = drawn(*icon);
    const QColor box = image.pixelColor(edge);
    const QColor hover = DesignTokens::hudHover().dark;
    // Translucent pixels are stored premultiplied, and converting them back can shift a channel by
    // one.
    EXPECT_NEAR(box.red(), hover.red(), 1);
    EXPECT_NEAR(box.green(), hover.green(), 1);
    EXPECT_NEAR(box.blue(), hover.blue(), 1);
    EXPECT_NEAR(image.pixelColor(edge).alphaF(), 0.8, 0.01);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0); // the rounded corner is cut away
    // The symbol is drawn in its colour in the middle.
    bool sawSymbol = false;
    for (int x = 8; x < 24 && !sawSymbol; ++x)
        sawSymbol = image.pixelColor(x, 16).red() > 200 && image.pixelColor(x, 16).green() < 100;
    EXPECT_TRUE(sawSymbol);

    icon->setBoxed(false);
    image = drawn(*icon);
    // The same point that showed the box is now fully transparent, so setBoxed(false) removes the
    // background.
    EXPECT_EQ(image.pixelColor(edge).alpha(), 0);
}
