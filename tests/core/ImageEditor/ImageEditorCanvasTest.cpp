/*
 * Runs the image editor's canvas inside a small host window, with real Qt events but with time and
 * rendering under the test's control. Mouse, wheel and key events go to the inner canvas widget,
 * and the tests read the outcome from the session, the scroll position and the keys that reach the
 * host. Tile requests are only collected, so a test decides when and in what order they are
 * answered. The session works through a queue, which has to be settled before its results can be
 * read. Two short tests at the end cover the loupe and the delayed spinner alone.
 */
#include "core/ImageEditor/ImageEditorCanvas.h"

#include "base/SerialQueue.h"
#include "core/ImageEditor/ImageEditorLoupe.h"
#include "core/Preview/PreviewFocus.h"
#include "tests/core/ImageEditor/ImageEditorFixtures.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <memory>

namespace vanto {
namespace {

using namespace std::chrono_literals;

constexpr qint64 windowBudget = 536870912;

// Takes what the canvas passes on, as the preview window would.
class KeyRecorder : public QWidget {
public:
    QList<int> keys;

protected:
    // Qt hands a key event that a child ignores on to its parents, so a key gets here only when
    // the canvas did not take it.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

class ImageEditorCanvasTest : public ::testing::Test {
protected:
    // Sets up in a fixed order: the session is settled before the canvas is built on it, and the
    // renderer is in place before the window shows, so that no paint can ask for a tile
    // unrecorded.
    void open(const QImage &image, QSize viewport, double backing = 1)
    {
        session = std::make_unique<ImageEditorSession>(test::encoded(image), windowBudget);
        settle();
        canvas = new ImageEditorCanvas(session.get(), time, &host);
        // Hidden bars take no room, so the viewport can be as large as the canvas widget, which
        // resize() waits for. Their values still set the scroll position.
        canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->setBackingScale(backing);
        // Nothing is drawn here. The callback is kept, and the canvas has no tile until a test
        // calls it.
        canvas->setRenderer([this](const QRectF &region, double scale, std::function<void(QImage)> done) {
            requests << Request{region, scale, std::move(done)};
        });
        // The host stays at least 100 points each way, so tiny viewports are made by sizing the
        // child and not the top-level window.
        host.resize(std::max(viewport.width(), 100), std::max(viewport.height(), 100));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        resize(viewport);
    }

    void resize(QSize viewport)
    {
        canvas->resize(viewport);
        // The scroll area may lay out its viewport only later, and the tests rely on its exact
        // size.
        ASSERT_TRUE(test::waitUntil([&] { return canvas->viewport()->size() == viewport; }));
    }

    void settle()
    {
        // The empty job waits for the work queued before it. Only then are posted events
        // delivered, so that results this work has posted to the test's thread are in place on
        // return.
        session->queue().sync([] {});
        QCoreApplication::sendPostedEvents();
    }

    // Canvas point of an image pixel coordinate.
    QPointF at(QPointF pixel) const
    {
        // Follows the current layout, so call it again after a zoom or resize. A 400 x 400 image
        // at scale 1 in a 600 x 600 viewport starts at (100, 100), which puts pixel (20, 20) at
        // canvas point (120, 120).
        const ImageCanvasView *view = canvas->canvas();
        return view->imageRect().topLeft() + pixel * view->pointScale();
    }

    void mouse(QEvent::Type type, QPointF point, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QWidget *view = canvas->canvas();
        // In Qt a move event names no button as its cause and reports the held ones separately.
        // Callers pass Qt::NoButton as buttons for a hover or a release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, view->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    // A drag whose points stay put on screen while the canvas scrolls under them.
    void screenDrag(QPointF from, QPointF to)
    {
        QWidget *view = canvas->canvas();
        // Taken once, before the press. The later calls to mapToGlobal() see the scrolled canvas,
        // so the same screen point gets a new local position as the canvas moves.
        const QPointF screen = QPointF(view->mapToGlobal(QPoint(0, 0)));
        const auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPointF global = screen + point;
            QMouseEvent event(type, global - QPointF(view->mapToGlobal(QPoint(0, 0))), global, button, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // The points here belong to the canvas, which suits drags that do not scroll it; panning needs
    // screenDrag().
    void drag(QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // Whether the canvas took the key.
    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event is sent synchronously, so a list that has not grown afterwards means the
        // canvas kept the key.
        const qsizetype before = host.keys.size();
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(canvas->canvas(), &event);
        return host.keys.size() == before;
    }

    // One tile the canvas has asked for: the image region, the scale and the callback that
    // delivers the picture.
    struct Request {
        QRectF region;
        double scale;
        std::function<void(QImage)> done;
    };

    // Declared before the host, so it is destroyed after the host and the canvas in it, which was
    // given this clock.
    test::FakeTime time;
    KeyRecorder host;
    std::unique_ptr<ImageEditorSession> session;
    // Created by open() as a child of the host, which deletes it.
    ImageEditorCanvas *canvas = nullptr;
    QList<Request> requests;
};

TEST_F(ImageEditorCanvasTest, FitsTheImageAndWritesTheZoomBackLater)
{
    open(test::coloredImage(1000, 500), QSize(824, 524), 2);
    // The point scale is the same as with a backing of 1. The session's zoom counts device pixels
    // instead: 0.8 x 2 = 1.6.
    EXPECT_DOUBLE_EQ(canvas->canvas()->pointScale(), 0.8);
    EXPECT_EQ(canvas->canvas()->size(), QSize(824, 524));
    // The canvas writes the fitted zoom to the session after the layout, not during it, hence the
    // wait.
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(session->zoom() - 1.6) < 1e-9; }));
    EXPECT_TRUE(session->fitsWindow());
    EXPECT_EQ(canvas->scrollOrigin(), QPoint(0, 0));
    EXPECT_EQ(canvas->canvas()->objectName(), QString::fromLatin1(PreviewFocus::inputIdentifier));

    // A tiny viewport still gets a positive scale and a canvas larger than itself.
    resize(QSize(20, 20));
    EXPECT_GT(canvas->canvas()->pointScale(), 0);
    EXPECT_GT(canvas->canvas()->width(), 20);
}

TEST_F(ImageEditorCanvasTest, KeepsTheCentrePointOnZoomAndResize)
{
    open(test::coloredImage(1000, 800), QSize(300, 200));
    session->setZoom(1.0);
    canvas->horizontalScrollBar()->setValue(250);
    canvas->verticalScrollBar()->setValue(180);
    // Gives the image pixel in the middle of the viewport. At zoom 1 with origin (250, 180) this
    // is (250 + 150 - 12, 180 + 100 - 12) = (388, 268).
    const auto centre = [&](QSize viewport) {
        const QPointF middle = QPointF(canvas->scrollOrigin()) + QPointF(viewport.width() / 2.0, viewport.height() / 2.0);
        return *canvas->canvas()->pointInImage(middle, true);
    };
    const QPointF before = centre(QSize(300, 200));
    session->setZoom(1.25);
    // A scroll bar holds whole numbers, so the centre may be off by a fraction of a pixel.
    EXPECT_NEAR(centre(QSize(300, 200)).x(), before.x(), 1);
    EXPECT_NEAR(centre(QSize(300, 200)).y(), before.y(), 1);
    resize(QSize(400, 260));
    EXPECT_NEAR(centre(QSize(400, 260)).x(), before.x(), 1);
    EXPECT_NEAR(centre(QSize(400, 260)).y(), before.y(), 1);
}

TEST_F(ImageEditorCanvasTest, PansWithThePanToolOrTheSpaceBarAndZoomsWithCtrlWheel)
{
    open(test::coloredImage(1000, 800), QSize(300, 200));
    session->setZoom(1.0);
    canvas->horizontalScrollBar()->setValue(300);
    canvas->verticalScrollBar()->setValue(300);
    session->setTool(ImageEditorTool::pan);
    // The points are canvas points. The viewport shows 300 to 600 across and 300 to 500 down, so
    // the drag begins in view. Moving 40 left and 20 down takes the origin from (300, 300) to
    // (340, 280).
    screenDrag(QPointF(400, 400), QPointF(360, 420)); // the image follows the pointer
    EXPECT_EQ(canvas->scrollOrigin(), QPoint(340, 280));

    session->setTool(ImageEditorTool::select);
    // The space bar is pressed and not released, so the next drag pans although the select tool is
    // active: 10 right and 10 up move the origin by -10 and +10.
    EXPECT_TRUE(key(Qt::Key_Space));
    screenDrag(QPointF(400, 400), QPointF(410, 390));
    EXPECT_EQ(canvas->scrollOrigin(), QPoint(330, 290));
    EXPECT_FALSE(session->selection());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(canvas->canvas(), &release);
    // The same drag once the space bar is up draws a selection and leaves the scroll position
    // alone.
    screenDrag(QPointF(400, 400), QPointF(410, 390));
    EXPECT_EQ(canvas->scrollOrigin(), QPoint(330, 290));
    EXPECT_TRUE(session->selection());

    // X11 mice send no pinch: Ctrl+wheel stands for it.
    const QPointF point(450, 350);
    // An angle delta of 120 is one notch of an ordinary wheel, and one notch takes the zoom from 1
    // to 1.25.
    QWheelEvent wheel(point, canvas->canvas()->mapToGlobal(point), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas->canvas(), &wheel);
    EXPECT_DOUBLE_EQ(session->zoom(), 1.25);
}

TEST_F(ImageEditorCanvasTest, DrawsMovesAndResizesSelections)
{
    open(test::coloredImage(400, 400), QSize(600, 600));
    // At zoom 1 with a backing of 1, one image pixel is one canvas point, so distances in the
    // drags below can be read as pixels.
    session->setZoom(1.0);
    session->setTool(ImageEditorTool::select);

    // Free: stopped at the edge, then flipped over the start point.
    drag(at({100, 100}), at({450, 420}));
    EXPECT_EQ(session->selection(), QRectF(100, 100, 300, 300));
    session->setSelection(std::nullopt);
    drag(at({100, 100}), at({40, 30}));
    EXPECT_EQ(session->selection(), QRectF(40, 30, 60, 70));

    // The square ratio, then shrunk to the room below.
    session->setCropRatio(ImageCropRatio::square);
    drag(at({20, 20}), at({30, 30})); // a press outside the selection starts a new one
    // The small selection left by the drag before lies clear of this press, which therefore draws
    // a new one instead of moving the old.
    drag(at({100, 100}), at({400, 200}));
    EXPECT_EQ(session->selection(), QRectF(100, 100, 300, 300));
    session->setSelection(std::nullopt);
    drag(at({100, 300}), at({400, 350}));
    EXPECT_EQ(session->selection(), QRectF(100, 300, 100, 100));

    // Moving stops at the edge, whole.
    session->setCropRatio(ImageCropRatio::free);
    session->setSelection(QRectF(100, 100, 50, 50));
    // The pointer travels 480 pixels, but the left edge stops at 400 - 50 = 350.
    drag(at({120, 120}), at({600, 120}));
    EXPECT_EQ(session->selection(), QRectF(350, 100, 50, 50));

    // The bottom-right handle keeps the top-left corner.
    session->setSelection(QRectF(100, 100, 50, 50));
    // Pressed 3 points inside the corner, yet the corner ends exactly at the pointer, (200, 180):
    // the offset of the press is not carried along.
    drag(at({150, 150}) + QPointF(-3, -3), at({200, 180}));
    EXPECT_EQ(session->selection(), QRectF(100, 100, 100, 80));

    // A corner on the image's edge is grabbed only from inside the image.
    session->setSelection(QRectF(0, 0, 100, 100));
    // A press and release beside the image leaves the selection as it is, unlike the click on the
    // image at (300, 300) below.
    drag(at({0, 0}) + QPointF(-5, 0), at({0, 0}) + QPointF(-5, 0));
    EXPECT_EQ(session->selection(), QRectF(0, 0, 100, 100));
    // The opposite corner (100, 100) stays, so the size becomes 100 - 20 by 100 - 30.
    drag(at({0, 0}) + QPointF(3, 3), at({20, 30}));
    EXPECT_EQ(session->selection(), QRectF(20, 30, 80, 70));

    // A click outside the selection removes it; inside keeps it.
    mouse(QEvent::MouseButtonPress, at({50, 50}));
    mouse(QEvent::MouseButtonRelease, at({50, 50}), Qt::NoButton);
    EXPECT_EQ(session->selection(), QRectF(20, 30, 80, 70));
    mouse(QEvent::MouseButtonPress, at({300, 300}));
    mouse(QEvent::MouseButtonRelease, at({300, 300}), Qt::NoButton);
    EXPECT_FALSE(session->selection());
}

TEST_F(ImageEditorCanvasTest, KeysStepTheSelectionCropAndPassOnWhatTheyDoNotTake)
{
    open(test::coloredImage(400, 300), QSize(600, 500));
    session->setTool(ImageEditorTool::select);

    // Alt changes the size and no Alt moves the selection; Shift makes the step 10 pixels instead
    // of 1. From x = 5 a step of 10 to the left stops at 0.
    struct Case {
        QRectF selection;
        int key;
        Qt::KeyboardModifiers modifiers;
        QRectF expected;
    } cases[] = {
        {{10, 10, 1, 20}, Qt::Key_Left, Qt::AltModifier, {10, 10, 1, 20}},
        {{300, 10, 100, 20}, Qt::Key_Right, Qt::AltModifier, {300, 10, 100, 20}},
        {{10, 10, 50, 20}, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier, {10, 10, 50, 30}},
        {{5, 10, 50, 20}, Qt::Key_Left, Qt::ShiftModifier, {0, 10, 50, 20}},
        {{10, 10, 50, 20}, Qt::Key_Up, Qt::NoModifier, {10, 9, 50, 20}},
    };
    for (const Case &c : cases) {
        session->setSelection(c.selection);
        EXPECT_TRUE(key(c.key, c.modifiers));
        EXPECT_EQ(session->selection(), c.expected) << c.key;
    }

    // Return crops only without modifiers and with a selection; otherwise it goes on.
    session->setSelection(QRectF(10, 10, 50, 20));
    // Return with Ctrl is passed to the host and must not crop, which the unchanged size shows.
    EXPECT_FALSE(key(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_EQ(session->size(), QSizeF(400, 300));
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(session->size(), QSizeF(50, 20));
    EXPECT_FALSE(key(Qt::Key_Return)); // no selection left
    EXPECT_FALSE(key(Qt::Key_Left));
    EXPECT_FALSE(key(Qt::Key_Escape));
    // The plain Return that cropped is missing here. The two in the list are the one with Ctrl and
    // the one pressed when no selection was left.
    EXPECT_EQ(host.keys, (QList<int>{Qt::Key_Return, Qt::Key_Return, Qt::Key_Left, Qt::Key_Escape}));
}

TEST_F(ImageEditorCanvasTest, TheFirstEyedropperArrowPinsASampleOneStepFromTheCentre)
{
    open(test::coloredImage(40, 30), QSize(200, 200));
    session->setTool(ImageEditorTool::eyedropper);
    ASSERT_FALSE(session->sample());
    // The image's centre is (20, 15), and a step with Shift is 10 pixels, so the sample lands at
    // (30, 15).
    EXPECT_TRUE(key(Qt::Key_Right, Qt::ShiftModifier));
    // The sample comes from the session's queue and cannot be read before this.
    settle();
    ASSERT_TRUE(session->sample());
    EXPECT_TRUE(session->isSampleLocked());
    EXPECT_EQ(session->sample()->point, QPointF(30, 15));
    EXPECT_TRUE(key(Qt::Key_Up));
    settle();
    EXPECT_EQ(session->sample()->point, QPointF(30, 14));
    // The first Escape unpins the sample and is taken. With nothing pinned, the second goes on to
    // the host.
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(session->isSampleLocked());
    EXPECT_FALSE(key(Qt::Key_Escape));
}

TEST_F(ImageEditorCanvasTest, AsksForNoTileForAnUnchangedViewAndDropsLateOnes)
{
    open(test::coloredImage(64, 48), QSize(200, 150));
    // repaint() paints before it returns, so a request it causes is already in the list.
    canvas->canvas()->repaint();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].region, QRectF(0, 0, 64, 48));
    canvas->canvas()->repaint(); // one pending at a time
    EXPECT_EQ(requests.size(), 1);
    requests[0].done(QImage(64, 48, QImage::Format_RGB32));
    EXPECT_TRUE(canvas->canvas()->hasTile());
    for (int i = 0; i < 3; ++i)
        canvas->canvas()->repaint();
    EXPECT_EQ(requests.size(), 1);

    // An edit drops the tile; the render for it is still out when an undo comes.
    session->apply(ImageEditOperation::rotateClockwise());
    EXPECT_FALSE(canvas->canvas()->hasTile());
    canvas->canvas()->repaint();
    ASSERT_EQ(requests.size(), 2);
    session->undo();
    canvas->canvas()->repaint();
    ASSERT_EQ(requests.size(), 3);
    // Answered out of date on purpose: accepting this picture would show the turned image in the
    // layout of the upright one.
    requests[1].done(QImage(48, 64, QImage::Format_RGB32));
    EXPECT_FALSE(canvas->canvas()->hasTile()); // late: the checkerboard stays
    requests[2].done(QImage(64, 48, QImage::Format_RGB32));
    EXPECT_TRUE(canvas->canvas()->hasTile());
    EXPECT_EQ(canvas->canvas()->tileRect(), QRect(0, 0, 64, 48));

    // A zero-sized viewport asks for nothing.
    resize(QSize(0, 0));
    canvas->canvas()->repaint();
    EXPECT_EQ(requests.size(), 3);
}

TEST_F(ImageEditorCanvasTest, SamplesWhileHoveringAtMostEveryFortyMilliseconds)
{
    open(test::coloredImage(100, 100), QSize(300, 300));
    session->setTool(ImageEditorTool::eyedropper);
    int samples = 0;
    // Counts the calls in place of real sampling, so the result depends only on the fake clock.
    canvas->setHoverSampler([&](const QPointF &) { ++samples; });
    // The pointer moves 200 times at 5 ms, one second in all. One sample per 40 ms makes 25, and
    // the one on the first move makes 26. The lower bound shows that sampling goes on during the
    // movement and does not wait for a pause.
    for (int i = 0; i < 200; ++i) {
        mouse(QEvent::MouseMove, at({10 + i * 0.4, 50}), Qt::NoButton);
        time.advance(5ms);
    }
    EXPECT_LE(samples, 26);
    EXPECT_GE(samples, 20);
    EXPECT_TRUE(canvas->canvas()->pointerLocation());
}

TEST_F(ImageEditorCanvasTest, FloatsTheLoupeBesideThePointerWithoutTakingTheMouse)
{
    open(test::coloredImage(100, 100), QSize(400, 400));
    session->setTool(ImageEditorTool::eyedropper);
    mouse(QEvent::MouseMove, at({50, 50}), Qt::NoButton);
    // The sample is made elsewhere and arrives as a posted event, so the wait delivers these as it
    // polls.
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents();
        return session->sample().has_value();
    }));
    ImageEditorLoupe *loupe = canvas->loupe();
    ASSERT_TRUE(test::waitUntil([&] { return loupe->isVisible(); }));
    EXPECT_TRUE(loupe->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The loupe is placed in the coordinates of the outer canvas widget, so the pointer's position
    // is mapped from the inner one first. The gap is 16 points to the right and at least 16 above.
    const QPointF pointer = QPointF(canvas->canvas()->mapTo(canvas, QPoint(0, 0))) + at({50, 50});
    EXPECT_EQ(loupe->geometry().left(), int(pointer.x()) + 16);
    EXPECT_LE(loupe->geometry().bottom(), pointer.y() - 16);

    // A scroll hides it until the pointer moves again; a press pins the sample and hides it.
    session->setZoom(8);
    EXPECT_FALSE(loupe->isVisible());
    mouse(QEvent::MouseMove, QPointF(200, 200), Qt::NoButton);
    EXPECT_TRUE(loupe->isVisible());
    mouse(QEvent::MouseButtonPress, QPointF(200, 200));
    EXPECT_FALSE(loupe->isVisible());
    // The press leaves the sample locked, so the chosen colour stays after the loupe is gone.
    EXPECT_TRUE(session->isSampleLocked());
}

TEST(ImageEditorLoupe, ShowsHexAndGrowsWithTheTextSize)
{
    ImagePixelSample sample;
    sample.point = QPointF(4, 4);
    sample.color = PreviewColor(1, 0, 0, 1);
    // Nine pixels each way around the point (4, 4), which makes the sampled pixel the middle one
    // of the magnifier.
    sample.region = QRectF(0, 0, 9, 9);
    sample.magnifier = QImage(9, 9, QImage::Format_RGB32);
    ImageEditorLoupe loupe;
    loupe.setContent(sample, PreviewStyle{Qt::white, Qt::black, Qt::gray, Qt::gray, Qt::blue, 2});
    // The text holds red, green and blue as two hex digits each; the alpha of 1 does not appear in
    // it.
    EXPECT_EQ(loupe.colorText(), QStringLiteral("#FF0000"));
    EXPECT_GE(loupe.sizeHint().width(), 140);
    EXPECT_EQ(ImageEditorLoupe::minimumColumnWidth(2), 124);
    EXPECT_EQ(ImageEditorLoupe::minimumColumnWidth(-1), 112);
}

TEST(EditorDelayedProgress, ShowsItsSpinnerOnlyAfterATenthOfASecondOnScreen)
{
    test::FakeTime time;
    {
        EditorDelayedProgress stays(time);
        stays.show();
        // One millisecond short of the limit, then exactly on it: the spinner appears at 100 ms
        // and not a moment later.
        time.advance(99ms);
        EXPECT_FALSE(stays.isSpinnerShown());
        time.advance(1ms);
        EXPECT_TRUE(stays.isSpinnerShown());
    }
    {
        EditorDelayedProgress quick(time);
        quick.show();
        time.advance(50ms);
        // Hidden after 50 ms, before the spinner was due. The clock then runs to 250 ms, and the
        // spinner must still not appear.
        quick.hide();
        time.advance(200ms);
        EXPECT_FALSE(quick.isSpinnerShown());
    }
    // Both objects are destroyed by now, and neither may leave a timer waiting on the clock that
    // could fire into it.
    EXPECT_EQ(time.pendingCount(), 0);
}

} // namespace
} // namespace vanto
