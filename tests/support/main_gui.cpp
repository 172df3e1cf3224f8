#include "tests/support/TestDisplay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
vanto::test::XvfbServer *g_display = nullptr;
}

vanto::test::XvfbServer *vanto::test::testDisplay()
{
    return g_display;
}

// Widget tests run on the offscreen platform; x11 tests (VANTO_TEST_XVFB set) get a private
// Xvfb and the xcb platform, started before the application object connects to it.
int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::XvfbServer server;
    if (qEnvironmentVariableIsSet("VANTO_TEST_XVFB")) {
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "cannot start Xvfb: %s\n", qPrintable(error));
            return 1;
        }
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (qEnvironmentVariableIsSet("VANTO_TEST_WM") && !server.startWindowManager(&error)) {
            std::fprintf(stderr, "cannot start a window manager: %s\n", qPrintable(error));
            return 1;
        }
        g_display = &server;
    } else if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    g_display = nullptr;
    return result;
}
