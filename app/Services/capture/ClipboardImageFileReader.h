#pragma once

#include "app/Services/capture/ClipboardImageFileReading.h"

#include <chrono>
#include <functional>
#include <sys/types.h>

namespace vanto {

class Scheduler;

// Reads a copied image file off the main thread, bounded in size and time. All readers share
// one pool of two worker threads; the main thread owns the time-out and the delivery.
class ClipboardImageFileReader final : public ClipboardImageFileReading {
public:
    // The blocking read, run on a worker thread.
    using ReadContents = std::function<ClipboardImageFileResult(
        const QUrl &url, qint64 byteLimit, const ClipboardFileReadRequest &request)>;
    // One read(2)-like call; injectable so that interrupted and short reads can be tested.
    using ReadChunk = std::function<ssize_t(int fd, char *buffer, size_t size)>;

    static constexpr std::chrono::milliseconds defaultTimeout{2000};
    static constexpr qint64 chunkSize = 65536;

    explicit ClipboardImageFileReader(std::chrono::milliseconds timeout = defaultTimeout,
                                      ReadContents readContents = {}, Scheduler *scheduler = nullptr);

    void read(const QUrl &url, qint64 byteLimit, std::shared_ptr<ClipboardFileReadRequest> request,
              Completion completion) override;

    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The standard routine: opens without blocking on special files, reads only regular files.
    static ClipboardImageFileResult readFileContents(const QUrl &url, qint64 byteLimit,
                                                     const ClipboardFileReadRequest &request);
    // Reads an open regular file to its end, or until the limit is reached.
    static ClipboardImageFileResult readRegularFile(int fd, qint64 expectedSize, qint64 byteLimit,
                                                    const ClipboardFileReadRequest &request,
                                                    const ReadChunk &readChunk = {});

private:
    std::chrono::milliseconds m_timeout;
    ReadContents m_readContents;
    Scheduler *m_scheduler;
};

} // namespace vanto
