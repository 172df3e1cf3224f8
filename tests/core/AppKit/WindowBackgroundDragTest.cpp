/*
 * Drives a widget window with synthetic mouse events and checks where it ends up. A helper sends a
 * press, four moves and a release to one child or to the window itself, and a table of rows says
 * which start points, buttons, distances and property values should shift the window. Each row
 * builds its own window, so no position or property carries over to the next.
 */
#include "core/AppKit/WindowBackgroundDrag.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace vanto;

namespace {

// Press, drag and release as the window system delivers them: to the widget under the pointer,
// passed on to its parents while nobody accepts.
// A press soon after a click arrives as a double click.
void drag(QWidget &from, QPoint delta, Qt::MouseButton button, QEvent::Type pressType)
{
    // Both paths are worked out once, before the press. The global one stays true on screen even
    // when the window moves under the pointer during the drag.
    const QPointF local = from.rect().center();
    const QPointF global = from.mapToGlobal(local);
    QMouseEvent press(pressType, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(&from, &press);
    for (int step = 1; step <= 4; ++step) {
        // Quarter steps: a delta of (60, 40) passes (15, 10), (30, 20) and (45, 30), and the last
        // move is already at the release point.
        const QPointF offset = QPointF(delta) * step / 4.0;
        QMouseEvent move(QEvent::MouseMove, local + offset, global + offset, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(&from, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(delta), global + QPointF(delta), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&from, &release);
}

} // namespace

TEST(WindowBackgroundDrag, MovesByTheBackgroundOnlyWhileAllowed)
{
    enum class Start { label, window, field };
    // The threshold comes from the platform's style hints, so the rows at distance - 1 and
    // distance sit on either side of it whatever its value.
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const struct {
        const char *name;
        Start start;
        std::optional<bool> movable;
        QPoint delta;
        Qt::MouseButton button;
        bool moves;
        QEvent::Type pressType = QEvent::MouseButtonPress;
    } rows[] = {
        {"label", Start::label, true, {60, 40}, Qt::LeftButton, true},
        {"window's own background", Start::window, true, {-30, 25}, Qt::LeftButton, true},
        {"text field, a control", Start::field, true, {60, 40}, Qt::LeftButton, false},
        {"not movable", Start::label, false, {60, 40}, Qt::LeftButton, false},
        {"no such property", Start::label, std::nullopt, {60, 40}, Qt::LeftButton, false},
        {"right button", Start::label, true, {60, 40}, Qt::RightButton, false},
        {"a click, not a drag", Start::label, true, {1, 0}, Qt::LeftButton, false},
        {"a press and release in place", Start::label, true, {0, 0}, Qt::LeftButton, false},
        {"just short of the drag distance", Start::window, true, {distance - 1, 0}, Qt::LeftButton, false},
        {"just the drag distance", Start::window, true, {distance, 0}, Qt::LeftButton, true},
        {"pressed again right after a click", Start::label, true, {60, 40}, Qt::LeftButton, true,
         QEvent::MouseButtonDblClick},
    };
    for (const auto &row : rows) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        auto *label = new QLabel(QStringLiteral("Title"));
        auto *field = new QLineEdit;
        layout->addWidget(label);
        layout->addWidget(field);
        // An empty optional leaves the property unset, which is a different case from setting it
        // to false.
        if (row.movable)
            window.setProperty(movableByBackgroundProperty, *row.movable);
        new WindowBackgroundDrag(window);
        window.setGeometry(200, 200, 240, 120);
        window.show();
        // Read after show(), so that the expected position starts from where the window is when
        // the drag begins.
        const QPoint before = window.pos();

        QWidget *from = row.start == Start::label ? label : row.start == Start::field ? static_cast<QWidget *>(field) : &window;
        drag(*from, row.delta, row.button, row.pressType);
        EXPECT_EQ(window.pos(), row.moves ? before + row.delta : before) << row.name;
    }
}
