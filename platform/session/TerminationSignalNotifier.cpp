#include "platform/session/TerminationSignalNotifier.h"

#include "base/ExitDeadline.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vanto {

namespace {

// Written by the handler, which may run on any thread at any moment: only async-signal-safe
// calls there. The pipe stays open for the life of the process: a handler still running on
// another thread as an instance goes can only ever write into it, never into a descriptor
// number that a later open() took.
std::atomic<int> g_writeFd{-1};
int g_readFd = -1;
// Whether an instance holds the handlers; the handler writes nothing while none does.
std::atomic<bool> g_installed{false};
// The exit deadline's status; below 0 while the handler arms none.
std::atomic<int> g_deadlineStatus{-1};
constexpr int handledSignals[] = {SIGTERM, SIGINT};

extern "C" void handleTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    if (const int status = g_deadlineStatus.load(std::memory_order_relaxed); status >= 0)
        ExitDeadline::armFromSignalHandler(status);
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0 && g_installed.load(std::memory_order_relaxed)) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request; losing this one changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignalNotifier::TerminationSignalNotifier(QObject *parent)
    : QObject(parent)
{
    if (g_installed.exchange(true))
        return;
    if (g_readFd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_installed.store(false);
            return;
        }
        g_readFd = fds[0];
        g_writeFd.store(fds[1]);
    }
    // What a handler wrote for an instance before this one is no request to this one.
    unsigned char stale[64];
    while (::read(g_readFd, stale, sizeof stale) > 0) {
    }

    struct sigaction action = {};
    action.sa_handler = handleTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);

    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignalNotifier::readPending);
    m_installed = true;
}

TerminationSignalNotifier::~TerminationSignalNotifier()
{
    if (!m_installed)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    g_deadlineStatus.store(-1);
    delete m_notifier;
    // The pipe stays open: a handler that started before the dispositions went back may still
    // be about to write.
    g_installed.store(false);
}

void TerminationSignalNotifier::armExitDeadline(int status)
{
    if (!m_installed || status < 0)
        return;
    ExitDeadline::prepareForSignalHandlers();
    g_deadlineStatus.store(status);
}

void TerminationSignalNotifier::readPending()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(g_readFd, bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit terminationRequested(int(bytes[i]));
    }
}

} // namespace vanto
