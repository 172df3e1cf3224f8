/*
 * Checks a lock that stops a window from being moved by its background while a widget in it needs
 * the mouse. The lock belongs to a widget, finds that widget's window when it is set, keeps the
 * window's movable property and writes it back on release. The tests follow it through repeated
 * locking, a change of window, the end of the window and the end of the widget. The last one sends
 * real mouse events to see that the property has its effect.
 */
#include "core/Preview/WindowDragLock.h"

#include "core/AppKit/WindowBackgroundDrag.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

// A window without the property counts as not movable, since an invalid QVariant converts to
// false.
bool movable(const QWidget &window)
{
    return window.property(movableByBackgroundProperty).toBool();
}

// The global points are worked out once, before the window can move, so the whole drag adds up to
// exactly delta.
void drag(QWidget &from, QPoint delta)
{
    const QPointF local = from.rect().center();
    const QPointF global = from.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&from, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(delta), global + QPointF(delta), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&from, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(delta), global + QPointF(delta), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&from, &release);
}

} // namespace

TEST(WindowDragLock, KeepsTheSettingReadFirstAndRestoresIt)
{
    for (const bool initially : {true, false}) {
        QWidget window;
        window.setProperty(movableByBackgroundProperty, initially);
        auto *host = new QWidget(&window);
        // Declared after the window, so it is destroyed first and the host never deletes an object
        // on the stack.
        WindowDragLock lock(*host);
        EXPECT_FALSE(lock.lockedWindow());

        lock.setLocked(true);
        EXPECT_FALSE(movable(window));
        // The property is false by now. Reading it again would store false as the original, and a
        // window that started out true would stay fixed after release.
        lock.setLocked(true);
        EXPECT_EQ(lock.lockedWindow(), &window);
        EXPECT_EQ(lock.originalMovableByBackground(), QVariant(initially));

        lock.setLocked(false);
        EXPECT_EQ(movable(window), initially);
        EXPECT_FALSE(lock.lockedWindow());
        EXPECT_FALSE(lock.originalMovableByBackground());
    }
}

TEST(WindowDragLock, ForgetsAVanishedWindowAndFollowsTheWidgetElsewhere)
{
    auto first = std::make_unique<QWidget>();
    first->setProperty(movableByBackgroundProperty, true);
    QWidget second;
    second.setProperty(movableByBackgroundProperty, true);
    auto *container = new QWidget(first.get());
    auto *host = new QWidget(container);
    auto &lock = *new WindowDragLock(*host); // goes with its widget
    lock.setLocked(true);
    ASSERT_EQ(lock.lockedWindow(), first.get());

    // The widget changes windows with its container; the first window then goes.
    container->setParent(&second);
    first.reset();
    EXPECT_FALSE(lock.lockedWindow());
    lock.setLocked(false);
    // The second window was never locked, so a late release must not write the first window's
    // setting to it.
    EXPECT_TRUE(movable(second));
    EXPECT_FALSE(lock.originalMovableByBackground());

    // Locking again takes the widget's window now.
    lock.setLocked(true);
    EXPECT_EQ(lock.lockedWindow(), &second);
    EXPECT_FALSE(movable(second));

    // Taken out of every window: released.
    container->setParent(nullptr);
    host->setParent(nullptr);
    EXPECT_TRUE(movable(second));
    EXPECT_FALSE(lock.lockedWindow());
    // Neither has a parent any more, so both must be deleted by hand.
    delete container;
    delete host;
}

TEST(WindowDragLock, ReleasesWhenItGoes)
{
    QWidget window;
    window.setProperty(movableByBackgroundProperty, true);
    auto *host = new QWidget(&window);
    auto *lock = new WindowDragLock(*host);
    lock->setLocked(true);
    ASSERT_FALSE(movable(window));
    // No setLocked(false) comes first: deleting the widget alone has to give the window its
    // setting back.
    delete host;
    EXPECT_TRUE(movable(window));
}

TEST(WindowDragLock, AWindowWhoseLockIsHeldDoesNotMoveByItsBackground)
{
    QWidget window;
    window.setProperty(movableByBackgroundProperty, true);
    new WindowBackgroundDrag(window);
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLabel(QStringLiteral("Title"));
    auto *field = new QWidget;
    layout->addWidget(title);
    layout->addWidget(field);
    // The lock sits on the field while the drags start on the title, so it must hold for the whole
    // window.
    WindowDragLock lock(*field);
    window.setGeometry(100, 100, 200, 150);
    window.show();
    // Read back instead of assumed, because pos() includes a window frame and setGeometry()
    // doesn't.
    const QPoint start = window.pos();

    lock.setLocked(true);
    drag(*title, {50, 30});
    EXPECT_EQ(window.pos(), start);

    lock.setLocked(false);
    // The same drag now moves the window by (50, 30), which shows that the lock, not a faulty
    // drag, kept it still before.
    drag(*title, {50, 30});
    EXPECT_EQ(window.pos(), start + QPoint(50, 30));
}
