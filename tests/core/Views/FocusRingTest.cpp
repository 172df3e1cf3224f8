#include "core/Views/FocusRing.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// A control that paints itself and shows nothing of its focus, as most of the program's do.
class PlainControl : public QWidget {
public:
    explicit PlainControl(Qt::FocusPolicy policy)
    {
        setFocusPolicy(policy);
        setFixedSize(80, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 200, 200)); }
};

TEST(FocusRingTest, RingsWhatTheKeyboardFocusedUntilAMousePress)
{
    const QColor accent(10, 132, 255);
    FocusRing &ring = FocusRing::install(DynamicColor(accent));
    const struct {
        const char *name;
        Qt::FocusReason reason;
        Qt::FocusPolicy policy;
        bool drawsOwnFocus;
        bool ringed;
    } cases[] = {
        {"Tab", Qt::TabFocusReason, Qt::StrongFocus, false, true},
        {"Shift+Tab", Qt::BacktabFocusReason, Qt::TabFocus, false, true},
        {"a shortcut", Qt::ShortcutFocusReason, Qt::StrongFocus, false, true},
        {"a click", Qt::MouseFocusReason, Qt::StrongFocus, false, false},
        {"Tab to a control that shows its focus itself", Qt::TabFocusReason, Qt::StrongFocus, true, false},
        {"a control Tab never reaches", Qt::TabFocusReason, Qt::ClickFocus, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new PlainControl(Qt::StrongFocus);
        auto *control = new PlainControl(c.policy);
        control->setProperty(FocusRing::drawsOwnFocusProperty, c.drawsOwnFocus);
        layout->addWidget(first);
        layout->addWidget(control);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A click first: the mouse was the last to move the focus.
        QTest::mouseClick(first, Qt::LeftButton);
        first->setFocus(Qt::MouseFocusReason);
        const QImage before = control->grab().toImage();

        control->setFocus(c.reason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_EQ(ring.ringedControl(), c.ringed ? control : nullptr);
        const QImage focused = control->grab().toImage();
        EXPECT_EQ(focused != before, c.ringed);
        if (c.ringed) {
            // In the ring's colour, on the control's edge half-way down.
            EXPECT_EQ(focused.pixelColor(1, focused.height() / 2), accent);
            // It follows the keyboard on, and a press anywhere puts it away.
            first->setFocus(Qt::OtherFocusReason);
            EXPECT_EQ(ring.ringedControl(), first);
            EXPECT_EQ(control->grab().toImage(), before);
            QTest::mousePress(control, Qt::LeftButton);
            EXPECT_EQ(ring.ringedControl(), nullptr);
            QTest::mouseRelease(control, Qt::LeftButton);
        }
    }
}

} // namespace
} // namespace vanto
