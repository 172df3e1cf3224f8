/*
 * Gives tests a locked look at the private state of a clipboard store. The small readers each take
 * the store's mutex for one value. The large check holds it throughout, rebuilds the indexes,
 * charges, image counts and eviction order from the records, and describes every difference from
 * what the store keeps. The records are its starting point, so a wrong record is noticed only
 * where it disagrees with the derived data.
 */
#include "tests/app/Storage/InMemoryClipboardStoreInspector.h"

#include <map>
#include <set>

namespace vanto {

quint64 InMemoryClipboardStoreInspector::revision() const
{
    std::lock_guard lock(m_store.m_mutex);
    return m_store.m_revision;
}

qint64 InMemoryClipboardStoreInspector::estimatedBytes() const
{
    std::lock_guard lock(m_store.m_mutex);
    return m_store.m_estimatedBytes;
}

qint64 InMemoryClipboardStoreInspector::limitBytes() const
{
    std::lock_guard lock(m_store.m_mutex);
    return m_store.m_limitBytes;
}

qsizetype InMemoryClipboardStoreInspector::recordCount() const
{
    std::lock_guard lock(m_store.m_mutex);
    return static_cast<qsizetype>(m_store.m_records.size());
}

// An unknown identifier gives an empty optional, so a test can tell a missing charge from a charge
// of zero.
std::optional<qint64> InMemoryClipboardStoreInspector::metadataBytes(const QUuid &id) const
{
    std::lock_guard lock(m_store.m_mutex);
    const auto found = m_store.m_metadataBytes.find(id);
    if (found == m_store.m_metadataBytes.end())
        return std::nullopt;
    return found->second;
}

qint64 InMemoryClipboardStoreInspector::imageReferences(const QString &imageID) const
{
    std::lock_guard lock(m_store.m_mutex);
    return m_store.storedReferences(imageID);
}

bool InMemoryClipboardStoreInspector::holdsImage(const QString &imageID) const
{
    std::lock_guard lock(m_store.m_mutex);
    return m_store.m_images.count(imageID) != 0;
}

QStringList InMemoryClipboardStoreInspector::invariantViolations() const
{
    // One lock covers all the sections, so they judge the same state. The code below reads the
    // fields directly because the readers above would take this lock again.
    std::lock_guard lock(m_store.m_mutex);
    const InMemoryClipboardStore &s = m_store;
    QStringList problems;
    auto idText = [](const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); };

    // 1. One record per content key, and the index names each record.
    if (s.m_contentIndex.size() != s.m_records.size())
        problems << QStringLiteral("content index has %1 keys for %2 records")
                        .arg(s.m_contentIndex.size())
                        .arg(s.m_records.size());
    for (const auto &[id, stored] : s.m_records) {
        const ClipboardItem &record = stored->item;
        if (record.id() != id)
            problems << QStringLiteral("record %1 is filed under %2").arg(idText(record.id()), idText(id));
        const auto indexed = s.m_contentIndex.find(InMemoryClipboardStore::contentKey(record));
        if (indexed == s.m_contentIndex.end() || indexed->second != id)
            problems << QStringLiteral("content key of %1 does not name it").arg(idText(id));
    }

    // 2. One charge per record, equal to what the record costs as stored.
    if (s.m_metadataBytes.size() != s.m_records.size())
        problems << QStringLiteral("%1 charges for %2 records").arg(s.m_metadataBytes.size()).arg(s.m_records.size());
    // The sum is built from freshly computed costs, not from the stored charges. A wrong charge
    // that was also added to the estimate would otherwise cancel itself out.
    qint64 recomputed = 0;
    for (const auto &[id, record] : s.m_records) {
        const auto charge = s.m_metadataBytes.find(id);
        const qint64 expected = InMemoryClipboardStore::recordCharge(*record);
        // The search's form of the text is the one its text gives.
        const auto prepared = InMemoryClipboardStore::prepareSearchText(record->item);
        if (prepared.kind() != record->searchText.kind() || prepared.folded() != record->searchText.folded())
            problems << QStringLiteral("record %1 keeps a stale search text").arg(idText(id));
        if (charge == s.m_metadataBytes.end())
            problems << QStringLiteral("record %1 has no charge").arg(idText(id));
        else if (charge->second != expected)
            problems << QStringLiteral("record %1 is charged %2, costs %3").arg(idText(id)).arg(charge->second).arg(expected);
        recomputed += expected;
    }

    // 3. Reference counts match the records that name each image; unnamed images are gone.
    std::map<QString, qint64> named;
    for (const auto &[id, record] : s.m_records) {
        if (record->item.imageID())
            ++named[*record->item.imageID()];
    }
    for (const auto &[imageID, count] : named) {
        if (s.storedReferences(imageID) != count)
            problems << QStringLiteral("image %1 has %2 references, %3 records name it")
                            .arg(imageID)
                            .arg(s.storedReferences(imageID))
                            .arg(count);
    }
    for (const auto &[imageID, count] : s.m_imageReferences) {
        if (!named.count(imageID))
            problems << QStringLiteral("image %1 keeps %2 references, no record names it").arg(imageID).arg(count);
    }
    // Each stored image is added once here, whatever its count. Three records naming an image of
    // 1356 bytes add 1356 to the sum, not 4068.
    for (const auto &[imageID, image] : s.m_images) {
        if (!named.count(imageID))
            problems << QStringLiteral("image %1 keeps its bytes, no record names it").arg(imageID);
        recomputed += InMemoryClipboardStore::imageSize(image);
    }

    // 4. The estimate is the sum of the charges and of each image once.
    if (s.m_estimatedBytes != recomputed)
        problems << QStringLiteral("estimate %1, recomputed %2").arg(s.m_estimatedBytes).arg(recomputed);

    // 5. The history fits its limit.
    if (s.m_estimatedBytes > s.m_limitBytes)
        problems << QStringLiteral("estimate %1 over limit %2").arg(s.m_estimatedBytes).arg(s.m_limitBytes);
    if (s.m_limitBytes < 1)
        problems << QStringLiteral("limit %1 below 1").arg(s.m_limitBytes);

    // The eviction order holds exactly the records that are neither pinned nor hidden.
    std::set<QUuid> evictable;
    for (const auto &[id, record] : s.m_records) {
        if (!record->item.isPinned() && !record->item.isHidden())
            evictable.insert(id);
    }
    // The set drops repeated identifiers, which is why the sizes are compared as well at the end.
    // A record filed under both an old and a new capture time would pass the comparison of sets
    // but make the order one longer.
    std::set<QUuid> ordered;
    for (const auto &key : s.m_evictable) {
        ordered.insert(key.id);
        const auto record = s.m_records.find(key.id);
        // A key without a record needs no message here: its identifier is not in the evictable
        // set, so the comparison below reports it.
        if (record != s.m_records.end()) {
            const auto current = InMemoryClipboardStore::evictionKey(record->second->item);
            // The two keys are compared with less-than in both directions; they are equal when
            // neither comes before the other.
            if (current < key || key < current)
                problems << QStringLiteral("record %1 is ordered by a stale capture time").arg(idText(key.id));
        }
    }
    if (ordered != evictable || s.m_evictable.size() != evictable.size())
        problems << QStringLiteral("eviction order holds %1 records, %2 are evictable")
                        .arg(s.m_evictable.size())
                        .arg(evictable.size());
    return problems;
}

} // namespace vanto
