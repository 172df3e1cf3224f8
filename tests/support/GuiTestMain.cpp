/*
 * Settles through environment variables which display Qt will connect to, then runs the googletest
 * suite under one QApplication. The server object is made before the application and outlives it,
 * and tests can reach it only while the run lasts.
 */
#include "tests/support/GuiTestMain.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
vanto::test::XvfbServer *g_display = nullptr;
}

// Null on the offscreen platform and outside runGuiTests(), so a test that needs the X server has
// to check the result.
vanto::test::XvfbServer *vanto::test::testDisplay()
{
    return g_display;
}

int vanto::test::runGuiTests(int argc, char **argv)
{
    TestEnvironment environment;
    XvfbServer server;
    if (qEnvironmentVariableIsSet("VANTO_TEST_XVFB")) {
        // The server must run before the application object connects to it.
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
        // The inner scope ends the application, and its connection to the display, before the
        // server object goes.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    g_display = nullptr;
    return result;
}
