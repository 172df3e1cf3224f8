#include "app/AppKit/CaretBlinkTimeout.h"

#include "tests/support/FakeTime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace vanto;
using namespace std::chrono_literals;

// A caret left in an open window stops blinking once nothing was typed or clicked for the
// timeout, so that the window costs no wake-ups; a press of either kind starts it again at the
// desktop's rate, and the timeout counts from the last press.
TEST(CaretBlinkTimeoutTest, CaretsHoldStillAfterTheTimeoutAndBlinkAgainOnInput)
{
    QStyleHints *hints = QGuiApplication::styleHints();
    hints->setCursorFlashTime(1000);
    QLineEdit field;
    const struct {
        const char *name;
        std::function<void()> press;
    } inputs[] = {
        {"a key",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QApplication::sendEvent(&field, &key);
         }},
        {"a click",
         [&] {
             QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QApplication::sendEvent(&field, &click);
         }},
    };
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.name);
        test::FakeTime time;
        {
            CaretBlinkTimeout timeout(time, 10s);
            EXPECT_EQ(hints->cursorFlashTime(), 1000);
            time.advance(9999ms);
            EXPECT_TRUE(timeout.isBlinking());
            time.advance(1ms);
            EXPECT_FALSE(timeout.isBlinking());
            EXPECT_EQ(hints->cursorFlashTime(), 0) << "a steady caret";

            input.press();
            EXPECT_TRUE(timeout.isBlinking());
            EXPECT_EQ(hints->cursorFlashTime(), 1000);
            time.advance(6s);
            input.press();
            time.advance(6s);
            EXPECT_TRUE(timeout.isBlinking()) << "counted from the last press";
            time.advance(4s);
            EXPECT_EQ(hints->cursorFlashTime(), 0);
            EXPECT_EQ(time.pendingCount(), 0) << "nothing more is scheduled while nothing happens";
        }
        EXPECT_EQ(hints->cursorFlashTime(), 1000) << "given back when it goes";
    }
}
