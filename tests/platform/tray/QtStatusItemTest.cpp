#include "platform/tray/QtStatusItem.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

QIcon squareIcon()
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    return QIcon(pixmap);
}

// A real tray (trayer) on the private display; the item embeds itself into it.
struct TrayHarness {
    std::unique_ptr<QProcess> tray;
    QtStatusItem item;

    bool start()
    {
        tray = test::testDisplay()->startClient(
            QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                       QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                       QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                                       QStringLiteral("false")});
        if (!test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            return false;
        item.setIcon(squareIcon());
        item.show();
        return test::waitUntil([&] { return item.geometry().isValid() && item.geometry().width() > 0; }, 10000);
    }

    ~TrayHarness()
    {
        if (tray) {
            tray->kill();
            tray->waitForFinished(3000);
        }
    }

    void click(const QString &button, bool withControl = false)
    {
        const QPoint centre = item.geometry().center();
        auto *display = test::testDisplay();
        display->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                                  QString::number(centre.y())});
        if (withControl)
            display->run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl")});
        display->run(QStringLiteral("xdotool"), {QStringLiteral("click"), button});
        if (withControl)
            display->run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl")});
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

    QTest::qWait(600); // not a double click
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
