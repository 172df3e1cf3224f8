#include "app/AppKit/MenuBarController.h"
#include "app/AppKit/MenuBarIconRenderer.h"

#include "tests/app/AppKit/MenuBarTestSupport.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

enum class Look { plain, blue, red };

// A pixel of the clipboard's clip, opaque in the artwork (at two pixels per point).
const QPoint glyphPixel(18, 6);
// A pixel of the pause badge's disc beside its pause sign.
const QPoint badgePixel(12, 20);

Look look(const MenuBarHarness &bar)
{
    const QColor colour = bar.controller.currentIcon().pixelColor(glyphPixel);
    if (colour.blue() > 200 && colour.red() < 60)
        return Look::blue;
    if (colour.red() > 200 && colour.blue() < 100)
        return Look::red;
    return Look::plain;
}

bool badgeShown(const MenuBarHarness &bar)
{
    const QColor colour = bar.controller.currentIcon().pixelColor(badgePixel);
    return colour.red() > 200 && colour.green() < 100 && colour.alpha() == 255;
}

} // namespace

TEST(MenuBarIconFeedbackTest, StoredCopyFlashesBlueOnlyWithTheSettingOn)
{
    MenuBarHarness bar;
    EXPECT_EQ(look(bar), Look::plain);
    EXPECT_FALSE(bar.controller.isFlashing());

    bar.flashOnCopy = false;
    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::plain);

    // A refused copy flashes whatever the setting says.
    bar.controller.flash(MenuBarController::systemRed(), 0.4);
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::red);
    bar.advance(0.4);
    EXPECT_EQ(look(bar), Look::plain);

    bar.flashOnCopy = true;
    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    EXPECT_EQ(look(bar), Look::plain) << "the flash starts on a later turn of the main queue";
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::blue);
    EXPECT_TRUE(bar.controller.isFlashing());
    bar.advance(0.399);
    EXPECT_EQ(look(bar), Look::blue);
    bar.advance(0.001);
    EXPECT_EQ(look(bar), Look::plain);
    EXPECT_FALSE(bar.controller.isFlashing());
}

// The tint followed the application's palette, that is Vanto's own theme: with Dark chosen the
// icon turned white on a light panel and almost vanished. The tray is the desktop's: the icon
// follows the desktop's colour scheme, and every change of it.
TEST(MenuBarIconFeedbackTest, ThePlainIconFollowsTheDesktopsColourSchemeNotTheApplicationsTheme)
{
    const QPalette original = QApplication::palette();
    const auto withWindowText = [&](const QColor &colour) {
        QPalette palette = original;
        palette.setColor(QPalette::WindowText, colour);
        QApplication::setPalette(palette);
    };
    const auto plain = [](const MenuBarHarness &bar) { return bar.controller.currentIcon().pixelColor(glyphPixel).rgb(); };
    const QRgb black = QColor(Qt::black).rgb();
    const QRgb white = QColor(Qt::white).rgb();
    FakeSystemAppearance desktop;
    withWindowText(Qt::white); // Vanto's own theme is dark
    MenuBarHarness bar;
    bar.controller.iconColor = nullptr; // no fixed colour, as in the program
    bar.controller.setSystemAppearance(&desktop);
    EXPECT_EQ(plain(bar), black) << "a light desktop";

    desktop.setDark(true);
    EXPECT_EQ(plain(bar), white) << "a dark desktop";
    EXPECT_EQ(bar.item.iconImage().pixelColor(glyphPixel).rgb(), white);
    withWindowText(Qt::black); // Vanto's theme turns light; the desktop stays dark
    EXPECT_EQ(plain(bar), white);

    // A flash keeps its colour and ends on the new plain icon.
    bar.controller.flash(MenuBarController::systemRed(), 0.4);
    bar.advance(0);
    desktop.setDark(false);
    EXPECT_EQ(look(bar), Look::red);
    bar.advance(0.4);
    EXPECT_EQ(plain(bar), black);
    QApplication::setPalette(original);
}

TEST(MenuBarIconFeedbackTest, ALaterFlashReplacesTheFirstAndSetsTheEnd)
{
    MenuBarHarness bar;
    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    bar.advance(0.2);
    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    bar.advance(0.3); // 0.5 s after the first, 0.3 s after the second
    EXPECT_EQ(look(bar), Look::blue);
    bar.advance(0.1);
    EXPECT_EQ(look(bar), Look::plain);

    bar.controller.flash(MenuBarController::systemRed(), 0.4);
    bar.advance(0);
    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::blue);
    bar.advance(0.399);
    EXPECT_EQ(look(bar), Look::blue);
    bar.advance(0.001);
    EXPECT_EQ(look(bar), Look::plain);
    EXPECT_EQ(bar.time.pendingCount(), 0);
}

TEST(MenuBarIconFeedbackTest, WhilePausedOnlyRefusedCopiesFlashAndTheCountdownEndsThem)
{
    MenuBarHarness bar;
    bar.pause.pause(300);
    bar.advance(0.9);
    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::plain);

    bar.controller.flash(MenuBarController::systemRed(), 0.4);
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::red);
    // The pause ticks once a second; the tick at 1 s ends the flash before its 0.4 s are up.
    bar.advance(0.1);
    EXPECT_EQ(look(bar), Look::plain);

}

TEST(MenuBarIconFeedbackTest, PauseBadgeShowsExactlyWhilePaused)
{
    MenuBarHarness bar;
    EXPECT_FALSE(bar.controller.isPauseBadgeVisible());
    EXPECT_FALSE(badgeShown(bar));

    bar.pause.pause(300);
    EXPECT_TRUE(bar.controller.isPauseBadgeVisible());
    EXPECT_TRUE(badgeShown(bar));
    bar.pause.resume();
    EXPECT_FALSE(badgeShown(bar));

    bar.pause.pauseIndefinitely();
    EXPECT_TRUE(badgeShown(bar));
    // A red flash keeps the badge.
    bar.controller.flash(MenuBarController::systemRed(), 0.4);
    bar.advance(0);
    EXPECT_EQ(look(bar), Look::red);
    EXPECT_TRUE(badgeShown(bar));

    bar.pause.resume();
    EXPECT_FALSE(badgeShown(bar));

    // A timed pause that runs out takes the badge with it.
    bar.pause.pause(2);
    EXPECT_TRUE(badgeShown(bar));
    bar.advance(2);
    EXPECT_FALSE(bar.pause.isPaused());
    EXPECT_FALSE(badgeShown(bar));
}

TEST(MenuBarIconFeedbackTest, GuidanceRingPulsesWhileHighlighted)
{
    EXPECT_TRUE(MenuBarController::shouldHighlightGuidance(true, true, true, false, false));
    EXPECT_FALSE(MenuBarController::shouldHighlightGuidance(false, true, true, false, false));
    EXPECT_FALSE(MenuBarController::shouldHighlightGuidance(true, false, true, false, false));
    EXPECT_FALSE(MenuBarController::shouldHighlightGuidance(true, true, false, false, false));
    EXPECT_FALSE(MenuBarController::shouldHighlightGuidance(true, true, true, true, false));
    EXPECT_FALSE(MenuBarController::shouldHighlightGuidance(true, true, true, false, true));

    MenuBarHarness bar;
    // Half a cycle apart the ring is at its faintest and at its strongest.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    bar.time.setNow(reference.addMSecs(qint64(2800) * 1000000));
    const QPoint ringPixel(1, 18); // on the inner ring at the leading edge
    const int plainAlpha = bar.controller.currentIcon().pixelColor(ringPixel).alpha();

    bar.controller.setGuidanceHighlighted(true);
    const int faint = bar.controller.currentIcon().pixelColor(ringPixel).alpha();
    EXPECT_GT(bar.time.pendingCount(), 0);
    bar.advance(1.4);
    const int strong = bar.controller.currentIcon().pixelColor(ringPixel).alpha();
    EXPECT_GT(faint, plainAlpha);
    EXPECT_GT(strong, faint + 60);

    // Every frame is a new icon for the tray host: at most ten a second.
    const int changes = bar.item.iconChanges;
    bar.advance(1.0);
    EXPECT_EQ(bar.item.iconChanges - changes, 10);

    bar.controller.setGuidanceHighlighted(false);
    EXPECT_EQ(bar.controller.currentIcon().pixelColor(ringPixel).alpha(), plainAlpha);
    EXPECT_EQ(bar.time.pendingCount(), 0) << "no redraws once the ring is off";

    // Reduced motion: the ring holds still at full strength, also when it is asked for mid-pulse.
    bar.time.setNow(reference);
    bar.controller.setGuidanceHighlighted(true);
    ASSERT_GT(bar.time.pendingCount(), 0);
    bar.preferences.setReduceMotion(true);
    EXPECT_EQ(bar.controller.currentIcon().pixelColor(ringPixel).alpha(), strong);
    EXPECT_EQ(bar.time.pendingCount(), 0);
    bar.preferences.setReduceMotion(false);
    EXPECT_GT(bar.time.pendingCount(), 0) << "pulsing again";
}

// With no tray to show the icon, the ring's frames woke the program ten times a second for
// nothing: the ring then holds still and nothing is scheduled; a flash still ends.
TEST(MenuBarIconFeedbackTest, WithoutATrayTheRingSchedulesNoFrames)
{
    MenuBarHarness bar;
    bar.item.available = false;
    bar.controller.setGuidanceHighlighted(true);
    EXPECT_EQ(bar.time.pendingCount(), 0);
    const int changes = bar.item.iconChanges;
    bar.advance(1.0);
    EXPECT_EQ(bar.item.iconChanges, changes);

    bar.controller.flash(MenuBarController::systemBlue(), 0.4);
    bar.advance(0);
    EXPECT_TRUE(bar.controller.isFlashing());
    bar.advance(0.4);
    EXPECT_FALSE(bar.controller.isFlashing());
    EXPECT_EQ(bar.time.pendingCount(), 0);
}

TEST(MenuBarIconFeedbackTest, TintKeepsTransparentPixelsAndBadgeSitsAtTheTrailingEdge)
{
    const QImage artwork = MenuBarIconRenderer::loadTemplateImage(QStringLiteral("MenuBarIcon"));
    ASSERT_FALSE(artwork.isNull());
    EXPECT_EQ(artwork.height(), 36);
    EXPECT_EQ(artwork.width(), 36);
    EXPECT_EQ(artwork.devicePixelRatio(), 2.0);

    const QImage red = MenuBarIconRenderer::tintedImage(artwork, QColor(255, 0, 0));
    for (int y = 0; y < artwork.height(); ++y) {
        for (int x = 0; x < artwork.width(); ++x) {
            const QColor source = artwork.pixelColor(x, y);
            const QColor tinted = red.pixelColor(x, y);
            ASSERT_NEAR(tinted.alpha(), source.alpha(), 1) << x << "," << y;
            if (source.alpha() == 255) {
                ASSERT_GE(tinted.red(), 250) << x << "," << y;
                ASSERT_LE(tinted.green() + tinted.blue(), 4) << x << "," << y;
            }
        }
    }

    // A wide image keeps its proportions at 18 points of height.
    QImage wide(60, 20, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::black);
    const QImage resized = MenuBarIconRenderer::resizedToIconHeight(wide);
    EXPECT_EQ(resized.height(), 36);
    EXPECT_EQ(resized.width(), 108);

    const QImage badged = MenuBarIconRenderer::compose(resized, true, std::nullopt, Qt::green);
    EXPECT_EQ(badged.pixelColor(107, 35), QColor(Qt::black)) << "below the badge";
    EXPECT_EQ(badged.pixelColor(10, 20), QColor(Qt::black)) << "leading side untouched";
    EXPECT_GT(badged.pixelColor(108 - 24, 20).red(), 200);
}
