#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// D-Bus tests never meet the user's session bus: the process starts itself again under
// dbus-run-session, which gives it a bus of its own for its lifetime.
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
        // Nothing here may reach the machine's system bus either.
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
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
