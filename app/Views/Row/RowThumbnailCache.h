#pragma once

#include "app/Models/ClipboardItem.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QUuid>

#include <optional>

namespace vanto {

class HiddenItemSecurityManager;
class InMemoryClipboardStore;

// The decoded thumbnails of the rows on screen, and only of those: a row that leaves the
// screen loses its image, one that comes back decodes it again from the store's thumbnail data.
// An entry is decoded again when its image identifier, hidden flag or unlocked state changed,
// so a re-lock or a session reset drops the image at the next update. Main thread only.
class RowThumbnailCache {
public:
    RowThumbnailCache(const InMemoryClipboardStore &store, const HiddenItemSecurityManager &session);

    // The rows now on screen.
    void setVisibleItems(const QList<ClipboardItem> &items);
    // Forgets everything (the list went away or the store changed hands).
    void clear() { m_entries.clear(); }

    // The decoded thumbnail of a row on screen, or null.
    const QImage *thumbnail(const QUuid &id) const;
    // Decoded images held now.
    int liveCount() const;
    // Decodes attempted since creation.
    int decodeCount() const { return m_decodeCount; }

private:
    struct Entry {
        std::optional<QString> imageID;
        bool isHidden = false;
        bool isUnlocked = false;
        std::optional<QImage> image;
    };

    const InMemoryClipboardStore &m_store;
    const HiddenItemSecurityManager &m_session;
    QHash<QUuid, Entry> m_entries;
    int m_decodeCount = 0;
};

} // namespace vanto
