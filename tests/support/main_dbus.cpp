#include "tests/support/TestDisplay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
vanto::test::XvfbServer *g_display = nullptr;
}

vanto::test::XvfbServer *vanto::test::testDisplay()
{
    return g_display;
}

// A test process with a session bus of its own: it starts itself again under dbus-run-session,
// so that nothing meets the user's session or system bus. Then it sets up the display as the
// gui main does: a private Xvfb for x11 tests, the offscreen platform otherwise.
int main(int argc, char **argv)
{
    if (!std::getenv("VANTO_PRIVATE_SESSION_BUS")) {
        char self[PATH_MAX] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            std::perror("readlink /proc/self/exe");
            return 1;
        }
        ::setenv("VANTO_PRIVATE_SESSION_BUS", "1", 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vanto-test-system-bus", 1);
        std::vector<char *> arguments{const_cast<char *>("dbus-run-session"), const_cast<char *>("--"), self};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execvp("dbus-run-session", arguments.data());
        std::perror("dbus-run-session");
        return 1;
    }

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
