/*
 * Checks the overlay that asks for a typed word before everything is cleared: which inputs it
 * accepts, how keys and buttons confirm or cancel, and that it forgets its text when shown again.
 * OverlayWorld opens the overlay in a real window, because focus and key events need one, and
 * counts the two callbacks. Delays run on the harness's clock, which the tests move by hand.
 */
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"

#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

TEST(ClearAllConfirmationOverlayTest, AcceptsTheWordInAnyCaseWithHorizontalSpaceAround)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // Space around the word may be a blank, a tab or the wide U+2003, but a line break on either
    // side is refused, as is a space inside the word.
    const Case cases[] = {
        {"CLEAR", true},        {"clear", true},          {"cLeAr", true},        {" CLEAR\t", true},
        {"\u2003clear ", true}, {"", false},              {"CLEAR\n", false},     {"\nCLEAR", false},
        {"XCLEAR", false},      {"CLEAR!", false},        {"CLE AR", false},      {"CLEARCLEAR", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClearAllConfirmationOverlay::isInputValid(QString::fromUtf8(c.text)), c.valid) << c.text;
}

namespace {

struct OverlayWorld {
    OverlayWorld()
    {
        window.resize(360, 480);
        window.show();
    }
    ClearAllConfirmationOverlay *open()
    {
        auto *overlay = new ClearAllConfirmationOverlay(
            *h.settings, [this] { ++confirmed; }, [this] { ++cancelled; }, h.time, &window);
        overlay->setGeometry(window.rect());
        overlay->show();
        return overlay;
    }
    // Declared before the window and so destroyed after it: the overlay is the window's child and
    // uses the settings and clock held here.
    CoordinatorHarness h;
    QWidget window;
    int confirmed = 0;
    int cancelled = 0;
};

} // namespace

TEST(ClearAllConfirmationOverlayTest, ReturnConfirmsOnlyAnAcceptableWordAndEscapeAlwaysCancels)
{
    OverlayWorld world;
    ClearAllConfirmationOverlay *overlay = world.open();
    QLineEdit *field = overlay->field();

    // The field takes the focus 0.08 s after the overlay shows.
    world.window.activateWindow();
    // 79 ms and then 1 ms more meet the 80 ms delay exactly, so a focus that comes too early fails
    // as well.
    world.h.time.advance(std::chrono::milliseconds(79));
    EXPECT_FALSE(field->hasFocus());
    world.h.time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    QTest::keyClicks(field, QStringLiteral("clea"));
    EXPECT_FALSE(overlay->clearButton()->isEnabled());
    // Both the main Return key and the keypad's Enter are tried, as Qt reports them as different
    // keys.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(world.confirmed, 0);

    QTest::keyClick(field, Qt::Key_R);
    EXPECT_TRUE(overlay->clearButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(world.confirmed, 1);
    // The callback just counts and the overlay stays open, so the same word can confirm a second
    // time through the button.
    overlay->clearButton()->click();
    EXPECT_EQ(world.confirmed, 2);

    // Back to "clea": the button locks again, yet Escape still cancels, whatever the field holds.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(overlay->clearButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(world.cancelled, 1);
    EXPECT_EQ(world.confirmed, 2);
}

TEST(ClearAllConfirmationOverlayTest, OpeningAgainStartsEmpty)
{
    OverlayWorld world;
    ClearAllConfirmationOverlay *overlay = world.open();
    overlay->field()->setText(QStringLiteral("CLEAR"));
    // The same overlay object is hidden and shown, so the empty field comes from the showing and
    // not from a new widget.
    overlay->hide();
    overlay->show();
    EXPECT_TRUE(overlay->confirmationText().isEmpty());
    EXPECT_FALSE(overlay->clearButton()->isEnabled());
}
