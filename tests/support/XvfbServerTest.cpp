#include "tests/support/TestDisplay.h"
#include "tests/support/XvfbServer.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace vanto::test;

// The x11 test main gives every x11 test process its own display, shared with the real clients.
TEST(XvfbServer, TestProcessAndClientsShareAPrivateDisplay)
{
    XvfbServer *display = testDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_EQ(qgetenv("DISPLAY"), display->display().toLocal8Bit());

    auto owner = display->copyWithXclip("hello");
    ASSERT_NE(owner, nullptr);
    QByteArray out;
    EXPECT_EQ(display->run("xclip", {"-selection", "clipboard", "-o"}, {}, &out), 0);
    EXPECT_EQ(out, QByteArray("hello"));
}
