/*
 * Rebuilds the set of decoded thumbnails from the visible rows at each update. setVisibleItems()
 * carries matching entries over into a fresh hash, loads the others through RowThumbnailView and
 * then replaces the old hash, which drops the images of rows gone from the screen; thumbnail() and
 * liveCount() only read the result.
 */
#include "app/Views/Row/RowThumbnailCache.h"

#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Views/Row/RowThumbnailView.h"

namespace vanto {

RowThumbnailCache::RowThumbnailCache(const InMemoryClipboardStore &store, const HiddenItemSecurityManager &session)
    : m_store(store)
    , m_session(session)
{
}

void RowThumbnailCache::setVisibleItems(const QList<ClipboardItem> &items)
{
    QHash<QUuid, Entry> kept;
    kept.reserve(items.size());
    for (const ClipboardItem &item : items) {
        if (item.type() != ClipboardItemType::image)
            continue;
        const bool unlocked = item.isHidden() && m_session.isItemUnlockedInSession(item.id());
        const auto found = m_entries.constFind(item.id());
        if (found != m_entries.constEnd() && found->imageID == item.imageID() && found->isHidden == item.isHidden()
            && found->isUnlocked == unlocked) {
            // An entry without an image is carried over too, so a failed load is not tried again
            // while the row stays on screen unchanged.
            kept.insert(item.id(), *found);
            continue;
        }
        Entry entry{item.imageID(), item.isHidden(), unlocked, std::nullopt};
        const bool mayDecode = item.imageID() && (!item.isHidden() || unlocked);
        if (mayDecode)
            ++m_decodeCount;
        entry.image = RowThumbnailView::loadThumbnail(item, true, unlocked, m_store);
        kept.insert(item.id(), std::move(entry));
    }
    m_entries = std::move(kept);
}

const QImage *RowThumbnailCache::thumbnail(const QUuid &id) const
{
    const auto found = m_entries.constFind(id);
    // The pointer leads into m_entries, so it must not be kept past the next setVisibleItems() or
    // clear().
    return found != m_entries.constEnd() && found->image ? &*found->image : nullptr;
}

int RowThumbnailCache::liveCount() const
{
    int count = 0;
    for (const Entry &entry : m_entries)
        count += entry.image ? 1 : 0;
    return count;
}

} // namespace vanto
