#include "platform/compositor/X11CompositorWatch.h"

#include "platform/x11/X11Connection.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QList>
#include <QProcess>
#include <QRegion>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

using namespace vanto;

namespace {

QByteArray displayName()
{
    return test::testDisplay()->display().toLocal8Bit();
}

// A client that takes the compositing manager's selection the way one does: a window of its own
// made the owner of _NET_WM_CM_S0.
class ManagerSelectionOwner {
public:
    explicit ManagerSelectionOwner(const QByteArray &display = displayName())
        : m_connection(X11Connection::connect(display))
    {
        if (!m_connection)
            return;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, X11Connection::rootWindow(m_connection), -1, -1,
                          1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_selection = X11Connection::atom(m_connection, "_NET_WM_CM_S0");
    }
    ~ManagerSelectionOwner() { close(); }

    bool isValid() const { return m_connection && m_selection; }
    void setOwned(bool owned)
    {
        xcb_set_selection_owner(m_connection, owned ? m_window : XCB_NONE, m_selection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    // The client goes away while it owns the selection.
    void close()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

private:
    xcb_connection_t *m_connection;
    quint32 m_window = 0;
    quint32 m_selection = 0;
};

// The bounding shape of a window as the server holds it, read on a connection of our own.
QList<QRect> serverShape(quint32 window)
{
    xcb_connection_t *connection = X11Connection::connect(displayName());
    QList<QRect> rects;
    if (!connection)
        return rects;
    X11Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (reply) {
        const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            rects << QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    }
    xcb_disconnect(connection);
    return rects;
}

} // namespace

TEST(X11CompositorWatch, FollowsTheOwnerOfTheManagerSelection)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    X11CompositorWatch watch(displayName());
    ASSERT_TRUE(watch.isValid());
    EXPECT_EQ(watch.selectionName(), QByteArrayLiteral("_NET_WM_CM_S0"));
    EXPECT_FALSE(watch.isCompositing());
    QList<bool> changes;
    QObject::connect(&watch, &CompositorWatch::compositingChanged, [&](bool on) { changes << on; });

    ManagerSelectionOwner owner;
    ASSERT_TRUE(owner.isValid());
    owner.setOwned(true);
    ASSERT_TRUE(test::waitUntil([&] { return watch.isCompositing(); }));
    // A watch made while a manager runs starts compositing.
    EXPECT_TRUE(X11CompositorWatch(displayName()).isCompositing());
    owner.setOwned(false);
    ASSERT_TRUE(test::waitUntil([&] { return !watch.isCompositing(); }));
    owner.setOwned(true);
    ASSERT_TRUE(test::waitUntil([&] { return watch.isCompositing(); }));
    // A manager that dies without giving the selection up.
    owner.close();
    ASSERT_TRUE(test::waitUntil([&] { return !watch.isCompositing(); }));
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
}

TEST(X11CompositorWatch, SeesARealCompositingManagerStartAndStop)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    X11CompositorWatch watch(displayName());
    ASSERT_FALSE(watch.isCompositing());
    auto manager = test::testDisplay()->startClient(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(manager);
    ASSERT_TRUE(test::waitUntil([&] { return watch.isCompositing(); }, 10000));
    manager->kill();
    ASSERT_TRUE(test::waitForExit(*manager));
    ASSERT_TRUE(test::waitUntil([&] { return !watch.isCompositing(); }, 10000));
}

// A window reshaped from the signal takes its shape at once. The manager runs on a second server,
// so that the application's own connection sees nothing of the change: Qt sends what it queued
// there only when its own events come in.
TEST(X11CompositorWatch, WhatTheListenersAskOfTheApplicationsServerGoesOutAtOnce)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    test::XvfbServer other;
    QString error;
    ASSERT_TRUE(other.start(&error)) << qPrintable(error);
    X11CompositorWatch watch(other.display().toLocal8Bit());
    ASSERT_TRUE(watch.isValid());

    QWindow window;
    window.setGeometry(40, 40, 200, 100);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.isExposed(); }));
    const QRegion cut(0, 0, 120, 60);
    QObject::connect(&watch, &CompositorWatch::compositingChanged, &window,
                     [&](bool on) { window.setMask(on ? cut : QRegion()); });

    ManagerSelectionOwner owner(other.display().toLocal8Bit());
    ASSERT_TRUE(owner.isValid());
    owner.setOwned(true);
    ASSERT_TRUE(test::waitUntil([&] { return watch.isCompositing(); }));
    EXPECT_TRUE(test::waitUntil([&] { return serverShape(window.winId()) == QList<QRect>{cut.boundingRect()}; }))
        << "the server still holds the window unshaped";
    owner.setOwned(false);
    ASSERT_TRUE(test::waitUntil([&] { return !watch.isCompositing(); }));
    EXPECT_TRUE(test::waitUntil([&] { return serverShape(window.winId()) == QList<QRect>{QRect(0, 0, 200, 100)}; }))
        << "the server still holds the cut shape";
}

TEST(X11CompositorWatch, WithoutADisplayReportsNoCompositing)
{
    X11CompositorWatch watch(":65000");
    EXPECT_FALSE(watch.isValid());
    EXPECT_FALSE(watch.isCompositing());
}
