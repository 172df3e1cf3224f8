#pragma once

#include "app/Services/capture/ClipboardFileReadRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

// One image representation of a copy, as the pasteboard listed it.
struct ClipboardImageCandidate {
    QString type;
    QByteArray data;
};

// What the image of a copy comes to once it has been looked at.
struct ClipboardImageDecodeResult {
    enum class Kind {
        Undecodable, // not one candidate is an image this program can show
        TooLarge,    // the first decodable candidate exceeds the budget
        Image,       // `bytes` is kept
    };

    Kind kind = Kind::Undecodable;
    // The candidate's bytes, or PNG made from a TIFF when the conversion stays within the budget.
    QByteArray bytes;
};

// The size check and the TIFF conversion of a copied image. A large or odd image can take a
// decode, a large TIFF an encode as well: that runs on a worker, never on the GUI thread.
class ClipboardImageDecoder {
public:
    using Completion = std::function<void(const ClipboardImageDecodeResult &)>;

    // Looks at the candidates in order on the worker; the completion runs on the main thread,
    // and never once the request was cancelled.
    static void decode(QList<ClipboardImageCandidate> candidates, qint64 byteBudget,
                       std::shared_ptr<ClipboardFileReadRequest> request, Completion completion);

    // The blocking work. A cancelled request ends it early (the result is then of no use).
    static ClipboardImageDecodeResult prepare(const QList<ClipboardImageCandidate> &candidates, qint64 byteBudget,
                                              const ClipboardFileReadRequest &request);

    // Makes the calling worker thread give way to the GUI thread when the processors are busy.
    static void yieldToInterface();

    // True when the encoded bytes stay below the budget and the decoded image (4 bytes a pixel)
    // within it; nothing for data that is no image this program can show.
    static std::optional<bool> fitsBudget(const QByteArray &data, qint64 byteBudget);
};

} // namespace vanto
