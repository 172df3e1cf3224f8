#include "app/Services/capture/ClipboardImageDecoder.h"

#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"
#include "platform/clipboard/Pasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace vanto {

namespace {

// One at a time: a decoded image may take hundreds of megabytes. An idle thread leaves, giving
// its stack and heap back.
AbandonableWorkers &decodeWorkers()
{
    static AbandonableWorkers workers(1, std::chrono::seconds(30));
    return workers;
}

std::optional<bool> sizeFits(const QSize &size, qint64 limit)
{
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    qint64 area = 0;
    qint64 bytes = 0;
    if (__builtin_mul_overflow(qint64(size.width()), qint64(size.height()), &area)
        || __builtin_mul_overflow(area, qint64(4), &bytes))
        return false;
    return limit >= bytes;
}

std::optional<QByteArray> pngOf(const QByteArray &data)
{
    QImage image;
    if (!image.loadFromData(data))
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace

void ClipboardImageDecoder::decode(QList<ClipboardImageCandidate> candidates, qint64 byteBudget,
                                   std::shared_ptr<ClipboardFileReadRequest> request, Completion completion)
{
    const bool started = decodeWorkers().start([candidates = std::move(candidates), byteBudget, request, completion] {
        if (!request->isPending())
            return;
        yieldToInterface();
        ClipboardImageDecodeResult result = prepare(candidates, byteBudget, *request);
        MainQueue::async([request, completion, result = std::move(result)] {
            if (request->finish() && completion)
                completion(result);
        });
    });
    if (!started) {
        // No thread to decode on (the system gives none): refused as an image too large to
        // take, with its sign, never silently dropped.
        MainQueue::async([request, completion] {
            ClipboardImageDecodeResult refused;
            refused.kind = ClipboardImageDecodeResult::Kind::TooLarge;
            if (request->finish() && completion)
                completion(refused);
        });
    }
}

ClipboardImageDecodeResult ClipboardImageDecoder::prepare(const QList<ClipboardImageCandidate> &candidates,
                                                          qint64 byteBudget, const ClipboardFileReadRequest &request)
{
    for (const ClipboardImageCandidate &candidate : candidates) {
        if (!request.isPending())
            return {};
        const std::optional<bool> fits = fitsBudget(candidate.data, byteBudget);
        if (!fits)
            continue; // not decodable: try the next type
        if (!*fits)
            return {ClipboardImageDecodeResult::Kind::TooLarge, {}};
        ClipboardImageDecodeResult result{ClipboardImageDecodeResult::Kind::Image, candidate.data};
        if (candidate.type == PasteboardType::tiff && request.isPending()) {
            // Kept as PNG when the conversion works and stays within the budget.
            if (std::optional<QByteArray> png = pngOf(candidate.data); png && fitsBudget(*png, byteBudget) == true)
                result.bytes = *png;
        }
        return result;
    }
    return {};
}

void ClipboardImageDecoder::yieldToInterface()
{
    // Linux gives each thread a nice value of its own; 10 steps lower the thread's share against
    // the GUI thread's about tenfold. Failure leaves the thread as it was.
    thread_local const bool lowered = [] {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, gettid());
        return errno == 0 && setpriority(PRIO_PROCESS, gettid(), std::min(current + 10, 19)) == 0;
    }();
    Q_UNUSED(lowered);
}

// Only the header is read to learn the size, where the format tells it.
std::optional<bool> ClipboardImageDecoder::fitsBudget(const QByteArray &data, qint64 byteBudget)
{
    if (data.size() >= byteBudget)
        return false;
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    // Vector images are no pictures the history can show; they stay files.
    if (reader.format().startsWith("svg"))
        return std::nullopt;
    QSize size = reader.size();
    if (!size.isValid() && !reader.supportsOption(QImageIOHandler::Size)) {
        // A format that cannot tell its size without decoding; Qt's allocation limit bounds it.
        const QImage image = reader.read();
        size = image.isNull() ? QSize() : image.size();
    }
    return sizeFits(size, byteBudget);
}

} // namespace vanto
