#pragma once

#include "app/Models/ClipboardItem.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace vanto {

class HiddenItemSecurityManager;
class InMemoryClipboardStore;

// A snapshot of an item taken when an action on it starts. Every later step that runs after a
// dialog, a delay or a hop between queues asks valid() before it touches the item again, and
// stops quietly when the item changed, vanished, was hidden or the hidden-item session was
// reset meanwhile.
struct ClipboardPreviewRequest {
    QUuid itemID;
    // The item's content hash and file path when the request was made. The path stays in the
    // item's stored form, shared with it: a file list's path field can hold megabytes.
    QString hash;
    std::optional<QByteArray> filePathUtf8;
    // The hidden-item session the request belongs to.
    std::uint64_t generation = 0;
    // The use takes the content out of the application.
    bool external = false;

    static ClipboardPreviewRequest make(const ClipboardItem &item, const HiddenItemSecurityManager &security,
                                        bool external);

    // Safe from any thread: it reads only through the session's lock and the store's queue, and
    // never waits for the store while holding the session's lock.
    bool valid(const InMemoryClipboardStore &store, const HiddenItemSecurityManager &security) const;

    friend bool operator==(const ClipboardPreviewRequest &, const ClipboardPreviewRequest &) = default;
};

} // namespace vanto
