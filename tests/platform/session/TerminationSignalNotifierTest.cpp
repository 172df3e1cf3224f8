/*
 * Raises real signals in the test process and checks that the notifier reports them later, from
 * the event loop. The tests look at isInstalled() before they raise anything, because SIGTERM and
 * SIGINT end the process when no handler is in place. endsOfPipe() lets the last test know the
 * notifier's pipe by its identity.
 */
#include "platform/session/TerminationSignalNotifier.h"

#include "tests/support/Wait.h"

#include <QSignalSpy>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vanto;

TEST(TerminationSignalNotifierTest, DeliversTermAndIntOnTheMainThread)
{
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isInstalled());
    QSignalSpy spy(&notifier, &TerminationSignalNotifier::terminationRequested);

    // Delivered from the handler through the pipe, not from inside it.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.takeFirst().first().toInt(), SIGTERM);

    // No event loop runs between the two, so both have to wait in the pipe and come out in the
    // order they went in.
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 2; }));
    EXPECT_EQ(spy.at(0).first().toInt(), SIGINT);
    EXPECT_EQ(spy.at(1).first().toInt(), SIGTERM);
}

TEST(TerminationSignalNotifierTest, OneInstanceHoldsTheHandlersAtATime)
{
    {
        TerminationSignalNotifier first;
        TerminationSignalNotifier second;
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
    }
    // Both instances are gone by now, so this one can succeed only if the handlers were given
    // back.
    TerminationSignalNotifier again;
    EXPECT_TRUE(again.isInstalled());
    QSignalSpy spy(&again, &TerminationSignalNotifier::terminationRequested);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(test::waitUntil([&] { return spy.count() == 1; }));
}

namespace {

// The open descriptors that are ends of the pipe `fd` is one end of.
std::vector<int> endsOfPipe(int fd)
{
    // Both ends of a pipe share one inode and device. A closed `fd` fails here and gives an empty
    // list.
    struct stat pipe = {};
    if (::fstat(fd, &pipe) != 0)
        return {};
    std::vector<int> ends;
    DIR *dir = ::opendir("/proc/self/fd");
    while (dirent *entry = dir ? ::readdir(dir) : nullptr) {
        const int other = std::atoi(entry->d_name);
        struct stat st = {};
        if (entry->d_name[0] != '.' && other != ::dirfd(dir) && ::fstat(other, &st) == 0 && S_ISFIFO(st.st_mode)
            && st.st_ino == pipe.st_ino && st.st_dev == pipe.st_dev)
            ends.push_back(other);
    }
    if (dir)
        ::closedir(dir);
    std::sort(ends.begin(), ends.end());
    return ends;
}

} // namespace

TEST(TerminationSignalNotifierTest, AHandlerLateAtTheEndWritesIntoNoOtherDescriptor)
{
    std::optional<TerminationSignalNotifier> notifier(std::in_place);
    ASSERT_TRUE(notifier->isInstalled());
    const auto *socket = notifier->findChild<QSocketNotifier *>();
    ASSERT_NE(socket, nullptr);
    const std::vector<int> ends = endsOfPipe(int(socket->socket()));
    ASSERT_EQ(ends.size(), 2u);
    // Kept from before the reset, so that the handler can still be called once the notifier is
    // gone.
    struct sigaction installed = {};
    ::sigaction(SIGTERM, nullptr, &installed);
    notifier.reset();

    // A handler still running on another thread writes into the pipe it knew, which stays open:
    // its numbers are never another file's.
    for (const int end : ends)
        EXPECT_EQ(endsOfPipe(end), ends);
    // New descriptors take the lowest free numbers, so this pipe could get the old ones had they
    // been closed, and the late byte would show up in it. It is non-blocking, so reading it while
    // empty gives EAGAIN instead of a hang.
    int fresh[2];
    ASSERT_EQ(::pipe2(fresh, O_CLOEXEC | O_NONBLOCK), 0);
    installed.sa_handler(SIGTERM);
    char byte;
    EXPECT_EQ(::read(fresh[0], &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    ::close(fresh[0]);
    ::close(fresh[1]);

    // Nothing written meanwhile reaches the next instance.
    TerminationSignalNotifier next;
    ASSERT_TRUE(next.isInstalled());
    QSignalSpy spy(&next, &TerminationSignalNotifier::terminationRequested);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 1; }));
    // A SIGTERM left over from the late call would come first.
    EXPECT_EQ(spy.at(0).first().toInt(), SIGINT);
}
