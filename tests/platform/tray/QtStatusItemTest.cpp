#include "platform/tray/QtStatusItem.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/TestTray.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace vanto;

namespace {

QIcon squareIcon()
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    return QIcon(pixmap);
}

QStringList xdotool(const QStringList &arguments)
{
    QByteArray output;
    test::testDisplay()->run(QStringLiteral("xdotool"), arguments, {}, &output);
    return QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The innermost window under the pointer, as the X server sees it: none of Qt's bookkeeping.
QString windowUnderPointer()
{
    const QByteArray display = test::testDisplay()->display().toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    QString found;
    if (!xcb_connection_has_error(connection)) {
        xcb_window_t window = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        for (;;) {
            xcb_query_pointer_reply_t *reply =
                xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr);
            const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (child == XCB_WINDOW_NONE)
                break;
            window = child;
        }
        found = QString::number(window);
    }
    xcb_disconnect(connection);
    return found;
}

// The item in a real tray (trayer) on the private display.
struct TrayHarness {
    test::TestTray tray;
    QtStatusItem item;

    // Once the item is embedded, the tray may still move it while it lays out its icons: the
    // item counts as placed when the pointer, moved to the centre the item reports, rests on
    // one of this process's windows.
    bool start()
    {
        if (!tray.start())
            return false;
        item.setIcon(squareIcon());
        item.show();
        const QString ourPid = QString::number(QCoreApplication::applicationPid());
        return test::waitUntil(
            [&] {
                const QRect geometry = item.geometry();
                if (!geometry.isValid() || geometry.width() <= 0)
                    return false;
                xdotool({QStringLiteral("mousemove"), QString::number(geometry.center().x()),
                         QString::number(geometry.center().y())});
                const QString window = windowUnderPointer();
                return !window.isEmpty()
                    && xdotool({QStringLiteral("search"), QStringLiteral("--pid"), ourPid}).contains(window)
                    && item.geometry() == geometry;
            },
            10000);
    }

    void click(const QString &button, bool withControl = false)
    {
        const QPoint centre = item.geometry().center();
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        if (withControl)
            xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
        xdotool({QStringLiteral("click"), button});
        if (withControl)
            xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    }
};

} // namespace

TEST(QtStatusItemTest, ReportsClicksOnTheTrayIcon)
{
    TrayHarness harness;
    ASSERT_TRUE(harness.start()) << "the item did not appear in the tray";
    EXPECT_TRUE(harness.item.isAvailable());
    QSignalSpy clicked(&harness.item, &StatusItem::clicked);

    // Where the tray put it: trayer stands at the top right of the 1280-wide screen.
    const QRect geometry = harness.item.geometry();
    EXPECT_GT(geometry.x(), 1000);
    EXPECT_LT(geometry.y(), 30);
    harness.click(QStringLiteral("3"));
    ASSERT_TRUE(test::waitUntil([&] { return clicked.count() == 1; }));
    auto click = clicked.takeFirst().first().value<StatusItemClick>();
    EXPECT_EQ(click.button, StatusItemClick::Button::right);
    EXPECT_FALSE(click.controlHeld);

    harness.click(QStringLiteral("1"), true);
    ASSERT_TRUE(test::waitUntil([&] { return clicked.count() == 1; }));
    click = clicked.takeFirst().first().value<StatusItemClick>();
    EXPECT_EQ(click.button, StatusItemClick::Button::left);
    EXPECT_TRUE(click.controlHeld);

    // The menu opens at the item, and only when asked to.
    QMenu menu;
    menu.addAction(QStringLiteral("Quit Nimbra Vanto"));
    harness.item.popUpMenu(&menu);
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }));
    EXPECT_LT((menu.geometry().topLeft() - harness.item.geometry().center()).manhattanLength(), 200);
    menu.close();
}
