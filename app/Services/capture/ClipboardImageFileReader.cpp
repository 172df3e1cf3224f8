/*
 * Turns a local file URL into bytes, a plain reference or a too-large verdict without blocking the
 * caller. read() arms a time-out, then queues the blocking routine on a worker, and the result
 * travels back through the main queue. The time-out, the result and a failed thread start all
 * compete for the shared request, and only the one whose finish() returns true calls the
 * completion. The static routines poll the same request, so a cancelled or timed-out read stops
 * between chunks.
 */
#include "app/Services/capture/ClipboardImageFileReader.h"

#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vanto {

namespace {

// Shared by every reader, so that no more than two file reads ever run at once. An idle thread
// leaves, giving its stack and heap back.
AbandonableWorkers &imageFileReadWorkers()
{
    static AbandonableWorkers workers(2, std::chrono::seconds(30));
    return workers;
}

} // namespace

// An empty readContents falls back to readFileContents and a null scheduler to the main queue. The
// scheduler is kept as a raw pointer, so it must outlive the calls to read().
ClipboardImageFileReader::ClipboardImageFileReader(std::chrono::milliseconds timeout,
                                                   ReadContents readContents, Scheduler *scheduler)
    : m_timeout(timeout)
    , m_readContents(readContents ? std::move(readContents) : ReadContents(&readFileContents))
    , m_scheduler(scheduler ? scheduler : &Scheduler::mainQueue())
{
}

void ClipboardImageFileReader::read(const QUrl &url, qint64 byteLimit,
                                    std::shared_ptr<ClipboardFileReadRequest> request, Completion completion)
{
    auto deliver = std::make_shared<Completion>(std::move(completion));
    // Scheduled before the worker starts because the worker's reply needs the item to cancel it.
    // Time spent queued behind other reads therefore counts against the time-out too.
    auto timeoutItem = m_scheduler->schedule(m_timeout, [request, deliver] {
        if (request->finish() && *deliver)
            (*deliver)(ClipboardImageFileResult::reference(0));
    });

    // The routine is copied into the task and `this` is not captured, so a running read does not
    // depend on the reader still existing.
    const bool started = imageFileReadWorkers().start([url, byteLimit, request, deliver, timeoutItem,
                                                       readContents = m_readContents] {
        // A request that ended while queued costs no file access.
        if (!request->isPending())
            return;
        auto result = readContents(url, byteLimit, *request);
        MainQueue::async([request, deliver, timeoutItem, result = std::move(result)] {
            timeoutItem->cancel();
            if (request->finish() && *deliver)
                (*deliver)(result);
        });
    });
    if (!started) {
        // No thread to read on: the file is kept by reference, as when its read takes too long.
        MainQueue::async([request, deliver, timeoutItem] {
            timeoutItem->cancel();
            if (request->finish() && *deliver)
                (*deliver)(ClipboardImageFileResult::reference(0));
        });
    }
}

ClipboardImageFileResult ClipboardImageFileReader::readFileContents(const QUrl &url, qint64 byteLimit,
                                                                    const ClipboardFileReadRequest &request)
{
    if (!url.isLocalFile())
        return ClipboardImageFileResult::reference(0);
    if (!request.isPending())
        return ClipboardImageFileResult::reference(0);

    const QByteArray path = QFile::encodeName(url.toLocalFile());
    // Non-blocking, so that opening a named pipe or a device never waits.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ClipboardImageFileResult::reference(0);

    struct stat status {};
    // Checked on the open descriptor rather than the path, so the file examined is the one that
    // gets read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return ClipboardImageFileResult::reference(0);
    }
    const qint64 size = status.st_size;
    // The limit itself is excluded: with a limit of 100, a file of 99 bytes is read and one of 100
    // is refused.
    if (byteLimit < 1 || size < 0 || size >= byteLimit) {
        ::close(fd);
        return ClipboardImageFileResult::tooLarge();
    }
    auto result = readRegularFile(fd, size, byteLimit, request);
    ::close(fd);
    return result;
}

ClipboardImageFileResult ClipboardImageFileReader::readRegularFile(int fd, qint64 expectedSize, qint64 byteLimit,
                                                                   const ClipboardFileReadRequest &request,
                                                                   const ReadChunk &readChunk)
{
    QByteArray collected;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    if (!request.isPending())
        return ClipboardImageFileResult::reference(0);

    for (;;) {
        // With a limit of 100000, a 99999-byte file gives 65536, then 34463 bytes if no read is
        // short; the remaining room of 1 lets the next read find the end.
        const qint64 room = byteLimit - collected.size();
        if (room <= 0)
            return ClipboardImageFileResult::tooLarge(); // the file grew to the limit while read
        const size_t want = size_t(std::min(room, chunkSize));
        const ssize_t got = readChunk ? readChunk(fd, buffer.data(), want) : ::read(fd, buffer.data(), want);
        if (got == 0)
            return ClipboardImageFileResult::fromData(collected);
        // errno is looked at straight after the failed read. Other errors keep the size from
        // fstat, while an interrupted read still passes the pending check below, so cancellation
        // ends the retries.
        if (got < 0) {
            if (errno != EINTR)
                return ClipboardImageFileResult::reference(expectedSize);
            // Interrupted before anything was read: nothing to append, try again.
        } else {
            collected.append(buffer.constData(), qsizetype(got));
        }
        if (!request.isPending())
            return ClipboardImageFileResult::reference(0);
    }
}

} // namespace vanto
