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

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count; its header is not always installed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <cstdlib>

using namespace vanto;

namespace {

QImage squareIcon()
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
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

// The colour the screen shows at a point (the root window's contents, as the server has them).
QColor screenColour(QPoint point)
{
    const QByteArray display = test::testDisplay()->display().toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    QColor colour;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(point.x()), int16_t(point.y()), 1, 1,
                          ~0u),
            nullptr);
        if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) >= 4) {
            const uint8_t *pixel = xcb_get_image_data(reply);
            colour = QColor(pixel[2], pixel[1], pixel[0]);
        }
        std::free(reply);
    }
    xcb_disconnect(connection);
    return colour;
}

// The bytes this process's allocator hands out now.
qint64 allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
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

// Each new icon is drawn in the tray and then let go: a tray icon changed a few hundred times (a
// flash per copy) holds no more than its last picture. An icon made from a pixmap left a copy of
// every picture it drew in Qt's pixmap cache, about 2 KB each, until the cache was full.
TEST(QtStatusItemTest, AnIconThatWasReplacedHoldsNothing)
{
    TrayHarness harness;
    ASSERT_TRUE(harness.start()) << "the item did not appear in the tray";
    const QPoint centre = harness.item.geometry().center();
    // Colours apart enough that one never passes for the next.
    const auto colour = [](int i) { return QColor(40 + (i * 37) % 180, 40 + (i * 11) % 180, 200 - i % 160); };
    const auto show = [&](int i) {
        QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        image.fill(colour(i));
        harness.item.setIcon(image);
        return test::waitUntil([&] {
            const QColor shown = screenColour(centre);
            return shown.isValid() && std::abs(shown.red() - colour(i).red()) <= 2
                && std::abs(shown.green() - colour(i).green()) <= 2 && std::abs(shown.blue() - colour(i).blue()) <= 2;
        });
    };
    // What the first drawings set up once is not counted.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(show(i)) << "icon " << i << " was not drawn in the tray";
    const qint64 before = allocatedBytes();
    const int icons = 300;
    for (int i = 20; i < 20 + icons; ++i)
        ASSERT_TRUE(show(i)) << "icon " << i << " was not drawn in the tray";
    const qint64 growth = allocatedBytes() - before;
    EXPECT_LT(growth, 100 * 1024) << growth / icons << " bytes kept per icon";
}
