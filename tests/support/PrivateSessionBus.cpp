/*
 * Replaces the test process with a fresh run of the same program and arguments under
 * dbus-run-session. A variable set beforehand marks the new run, which then returns at once
 * instead of restarting for ever. Call it first in main(), since exec discards the work done so
 * far.
 */
#include "tests/support/PrivateSessionBus.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace vanto::test {

void ensurePrivateSessionBus(int argc, char **argv)
{
    if (std::getenv("VANTO_PRIVATE_SESSION_BUS"))
        return;
    char self[PATH_MAX] = {};
    // readlink() writes no terminating zero, so the buffer starts zeroed and keeps its last byte
    // free.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("readlink /proc/self/exe");
        std::exit(1);
    }
    ::setenv("VANTO_PRIVATE_SESSION_BUS", "1", 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vanto-test-system-bus", 1);
    // Our own configuration: no service folders, so nothing installed on the machine starts.
    std::vector<char *> arguments{const_cast<char *>("dbus-run-session"),
                                  const_cast<char *>("--config-file=" VANTO_TEST_BUS_CONFIG), const_cast<char *>("--"),
                                  self};
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp("dbus-run-session", arguments.data());
    // Reached only when execvp() failed.
    std::perror("dbus-run-session");
    std::exit(1);
}

} // namespace vanto::test
