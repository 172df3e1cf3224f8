#pragma once

#include <QByteArray>
#include <QUuid>

#include <optional>

namespace vanto {

class Pasteboard;

// The one paste request that may still post a key press, tied to the clipboard contents that
// its pick wrote. Main thread only.
class PasteRequestGate {
public:
    struct Request {
        QUuid id;
        // The clipboard's change count right after the pick's write.
        qint64 changeCount = 0;
        // The export marker that write put on the clipboard.
        QByteArray marker;
        bool operator==(const Request &) const = default;
    };

    // A new request replaces any older one; none drops the pending one.
    std::optional<Request> request;

    // Whether a key press for `id` may be posted with the clipboard in this state.
    bool allows(const QUuid &id, qint64 currentClipboardChangeCount,
                const std::optional<QByteArray> &currentMarker) const;
    // Ends the request `id` if it is still the current one.
    bool finish(const QUuid &id);

    // The check before each key press: the count, the marker, the count again; contents that
    // changed during the reads do not count. Reads answer from what the clipboard layer holds,
    // so this never waits on another client.
    bool allowsNow(const QUuid &id, Pasteboard &pasteboard) const;
};

} // namespace vanto
