#include "app/Services/capture/ClipboardFileListReader.h"

#include "core/Models/FileReferenceCodec.h"
#include "base/AbandonableWorkers.h"
#include "base/FreedMemory.h"
#include "base/MainQueue.h"
#include "platform/clipboard/Pasteboard.h"

#include <QFile>

#include <sys/stat.h>

namespace vanto {

namespace {

// An idle thread leaves, giving its stack and heap back.
AbandonableWorkers &fileListWorkers()
{
    static AbandonableWorkers workers(1, std::chrono::seconds(30));
    return workers;
}

// What one parsed entry holds besides its text: the URL object with its parts, and its place
// in the list and in the reference text.
constexpr qint64 entryOverheadBytes = 128;
// The cancellation is looked at once every this many entries.
constexpr int cancellationStride = 256;

qint64 sizeOnDisk(const QUrl &url)
{
    struct stat status;
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &status) != 0)
        return 0;
    return qint64(status.st_size);
}

} // namespace

void ClipboardFileListReader::read(QByteArray list, qint64 byteBudget,
                                   std::shared_ptr<ClipboardFileReadRequest> request, Completion completion)
{
    const bool started = fileListWorkers().start([list = std::move(list), byteBudget, request, completion] {
        if (!request->isPending())
            return;
        ClipboardFileList result = summarize(list, byteBudget, *request);
        // The parsed list was short-lived and may have been huge: what the allocator kept of it
        // goes back to the system.
        FreedMemory::release();
        MainQueue::async([request, completion, result = std::move(result)] {
            if (request->finish() && completion)
                completion(result);
        });
    });
    if (!started) {
        // No thread to read on (the system gives none): refused as a list too large to take,
        // with its sign, never silently dropped.
        MainQueue::async([request, completion] {
            ClipboardFileList refused;
            refused.kind = ClipboardFileList::Kind::TooLarge;
            if (request->finish() && completion)
                completion(refused);
        });
    }
}

ClipboardFileList ClipboardFileListReader::summarize(const QByteArray &list, qint64 byteBudget,
                                                     const ClipboardFileReadRequest &request)
{
    ClipboardFileList result;
    QList<QUrl> urls;
    qint64 parsedBytes = 0;
    bool tooLarge = false;
    bool cancelled = false;
    Pasteboard::forEachFileURL(list, [&](const QUrl &url, qsizetype encodedLength) {
        if (urls.size() % cancellationStride == 0 && !request.isPending()) {
            cancelled = true;
            return false;
        }
        // The URL keeps its text in UTF-16; the reference text holds the path once more.
        parsedBytes += entryOverheadBytes + 4 * qint64(encodedLength);
        if (parsedBytes >= byteBudget) {
            tooLarge = true;
            return false;
        }
        result.totalSize += sizeOnDisk(url);
        if (result.firstNames.size() < 3)
            result.firstNames << url.fileName();
        urls << url;
        return true;
    });
    if (cancelled)
        return {};
    if (tooLarge) {
        result = {};
        result.kind = ClipboardFileList::Kind::TooLarge;
        return result;
    }
    if (urls.isEmpty())
        return {};
    result.kind = ClipboardFileList::Kind::Files;
    result.count = urls.size();
    result.firstURL = urls.front();
    result.referenceText = FileReferenceCodec::encode(urls);
    result.urls = std::move(urls);
    return result;
}

} // namespace vanto
