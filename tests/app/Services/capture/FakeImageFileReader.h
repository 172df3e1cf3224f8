#pragma once

#include "app/Services/capture/ClipboardImageFileReading.h"

#include <QList>

namespace vanto::test {

// Records the reads the monitor starts; the test finishes them when it likes.
class FakeImageFileReader final : public ClipboardImageFileReading {
public:
    struct Read {
        QUrl url;
        qint64 byteLimit;
        std::shared_ptr<ClipboardFileReadRequest> request;
        Completion completion;
    };

    void read(const QUrl &url, qint64 byteLimit, std::shared_ptr<ClipboardFileReadRequest> request,
              Completion completion) override
    {
        reads.append({url, byteLimit, std::move(request), std::move(completion)});
    }

    // Delivers a result the way the real reader does: only while the request is pending.
    bool finish(int index, const ClipboardImageFileResult &result)
    {
        Read &read = reads[index];
        if (!read.request->finish())
            return false;
        read.completion(result);
        return true;
    }

    QList<Read> reads;
};

} // namespace vanto::test
