#include "base/ExitDeadline.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vanto;
using namespace std::chrono_literals;

namespace {

extern "C" void armDeadlineOnSignal(int)
{
    ExitDeadline::armFromSignalHandler(6, 50ms);
}

} // namespace

// The deadline ends the process with its status whatever the other threads hold: here the locks
// of the standard streams, as a thread blocked writing its log to a full pipe holds them. Armed
// from a thread, or from a signal handler while the main thread never comes back to read a request.
TEST(ExitDeadline, EndsTheProcessWhileTheStandardStreamsAreLocked)
{
    struct Case {
        const char *name;
        bool fromSignal;
        int status;
    };
    for (const Case c : {Case{"armed by a thread", false, 5}, Case{"armed in a signal handler", true, 6}}) {
        SCOPED_TRACE(c.name);
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::flockfile(stdout);
            ::flockfile(stderr);
            if (c.fromSignal) {
                ExitDeadline::prepareForSignalHandlers();
                struct sigaction action = {};
                action.sa_handler = armDeadlineOnSignal;
                sigemptyset(&action.sa_mask);
                ::sigaction(SIGUSR1, &action, nullptr);
            } else {
                ExitDeadline::arm(5, 50ms);
            }
            [[maybe_unused]] const ssize_t written = ::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        const bool childReady = ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
        if (childReady && c.fromSignal)
            ::kill(child, SIGUSR1);
        int status = 0;
        // Far longer than the deadline on a loaded machine; without it the child never ends.
        const bool ended = test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(childReady);
        ASSERT_TRUE(ended) << "still running after its deadline";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}
