// app/Storage: the in-memory history store, its byte limit and search. Never writes to disk. May
// include app/Models and base.

#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Storage/HistoryCapacityError.h"
#include "app/Storage/HistorySearchMatcher.h"
#include "app/Storage/HistoryLimitChange.h"
#include "app/Storage/HistorySnapshot.h"
#include "base/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace vanto {

class InMemoryClipboardStoreInspector;

// The whole clipboard history, in memory only, under a byte limit. Deduplicates by type
// and content hash, shares image bytes between entries that name the same image, and
// evicts the oldest entries that are neither pinned nor hidden to stay under the limit.
//
// Every operation is serialised by one lock ("com.nimbra.vanto.history") and may be called
// from any thread; results are copies. Snapshots hold the lock only while copying the
// records and filter, search and sort on the caller's thread.
class InMemoryClipboardStore {
public:
    // A limit below 1 becomes 1.
    explicit InMemoryClipboardStore(qint64 limitBytes);

    InMemoryClipboardStore(const InMemoryClipboardStore &) = delete;
    InMemoryClipboardStore &operator=(const InMemoryClipboardStore &) = delete;

    // Stores a new entry, or refreshes the entry that already holds the same content, and
    // evicts what no longer fits. `derivedFrom` is the entry, as the caller last saw it, that
    // an edited copy was made from: it must still be stored unchanged and is never evicted
    // by this save. A failure leaves the store as it was. `searchText`, when given, is what
    // prepareSearchText() makes of the item's text, made ahead (off the GUI thread).
    Result<ClipboardItem, HistoryCapacityError> saveOrUpdate(
        const ClipboardItem &item, const std::optional<QByteArray> &imageData = std::nullopt,
        const std::optional<QByteArray> &thumbnailData = std::nullopt,
        const std::optional<ClipboardItem> &derivedFrom = std::nullopt,
        std::optional<HistorySearchMatcher::PreparedText> searchText = std::nullopt);
    // What the search keeps of a stored text besides its bytes.
    static HistorySearchMatcher::PreparedText prepareSearchText(const QByteArray &utf8);

    // Absent when `isCancelled` answered true at any of its checks; never a partial result.
    std::optional<HistorySnapshot> snapshot(const std::optional<QString> &query, std::optional<ClipboardItemType> type,
                                            const std::optional<QString> &sourceApp, std::optional<bool> isPinned,
                                            std::optional<bool> isHidden, const std::function<bool()> &isCancelled) const;
    HistorySnapshot snapshot(const std::optional<QString> &query = std::nullopt,
                             std::optional<ClipboardItemType> type = std::nullopt,
                             const std::optional<QString> &sourceApp = std::nullopt,
                             std::optional<bool> isPinned = std::nullopt,
                             std::optional<bool> isHidden = std::nullopt) const;

    std::optional<ClipboardItem> item(const QUuid &id) const;
    // By image identifier (an entry's `imageID`), not by entry id.
    std::optional<QByteArray> imageData(const QString &id) const;
    std::optional<QByteArray> thumbnailData(const QString &id) const;

    bool togglePin(const QUuid &id);
    bool updateItemHidden(const QUuid &id, bool isHidden);
    // A blank note removes the note; a note is never worth evicting another entry.
    Result<void, HistoryCapacityError> updateItemNotes(const QUuid &id, const std::optional<QString> &notes);
    // Replaces the text of a text entry whose content hash is still `expectedHash`.
    Result<ClipboardItem, HistoryCapacityError> updateText(const ClipboardItem &item, const QString &expectedHash);
    void deleteItem(const QUuid &id);
    void clearAll();

    // A limit change is planned, confirmed by the user when entries would go, then applied
    // with the planned revision; a history that changed meanwhile answers historyChanged.
    Result<HistoryLimitChange, HistoryCapacityError> limitChangePlan(qint64 bytes) const;
    Result<qint64, HistoryCapacityError> itemsRemovedByLimit(qint64 bytes) const;
    Result<void, HistoryCapacityError> setLimit(qint64 bytes, std::optional<quint64> expectedRevision);

private:
    friend class InMemoryClipboardStoreInspector;

    struct ContentKey {
        QString type;
        QString hash;
        friend bool operator==(const ContentKey &, const ContentKey &) = default;
    };
    struct ContentKeyHash {
        size_t operator()(const ContentKey &key) const { return qHashMulti(0, key.type, key.hash); }
    };
    struct UuidHash {
        size_t operator()(const QUuid &id) const { return qHash(id); }
    };
    struct TextHash {
        size_t operator()(const QString &text) const { return qHash(text); }
    };
    struct StoredImage {
        QByteArray data;
        std::optional<QByteArray> thumbnail;
    };
    // Oldest first; equal times by the upper-case identifier text.
    struct EvictionKey {
        qint64 createdAt;
        QUuid id;
        bool operator<(const EvictionKey &other) const;
    };
    using ReferenceDeltas = std::unordered_map<QString, qint64, TextHash>;
    // A stored entry with what the search keeps of its text. Never changed once stored, so
    // that a snapshot shares it instead of copying it.
    struct Record {
        ClipboardItem item;
        HistorySearchMatcher::PreparedText searchText;
    };
    using RecordPointer = std::shared_ptr<const Record>;

    static qint64 metadataSize(const ClipboardItem &item);
    // The metadata charge plus the folded form the search keeps of the text.
    static qint64 recordCharge(const Record &record);
    static HistorySearchMatcher::PreparedText prepareSearchText(const ClipboardItem &item);
    static qint64 imageSize(const StoredImage &image);
    static ContentKey contentKey(const ClipboardItem &item);
    static EvictionKey evictionKey(const ClipboardItem &item);
    static bool isEvictable(const ClipboardItem &item) { return !item.isPinned() && !item.isHidden(); }

    // The private routines below run with m_mutex held.
    void removeRecord(const QUuid &id);
    void insertRecord(RecordPointer record);
    // Stores a changed copy of a record in its place, charges unchanged.
    void replaceItem(const QUuid &id, ClipboardItem item);
    void replaceFlags(const ClipboardItem &before, const ClipboardItem &after);
    Result<std::vector<QUuid>, HistoryCapacityError> evictionPlan(qint64 limit, qint64 bytes,
                                                                   const ReferenceDeltas &referenceDeltas,
                                                                   const std::optional<QUuid> &preserving,
                                                                   const std::optional<QUuid> &sourceOwner) const;
    qint64 storedReferences(const QString &imageID) const;

    mutable std::mutex m_mutex;
    std::unordered_map<QUuid, RecordPointer, UuidHash> m_records;
    std::unordered_map<ContentKey, QUuid, ContentKeyHash> m_contentIndex;
    std::unordered_map<QUuid, qint64, UuidHash> m_metadataBytes;
    std::unordered_map<QString, StoredImage, TextHash> m_images;
    std::unordered_map<QString, qint64, TextHash> m_imageReferences;
    qint64 m_estimatedBytes = 0;
    quint64 m_revision = 0;
    qint64 m_limitBytes;
    // The records that eviction may take, in eviction order, so that a save into a full
    // history does not sort the whole history.
    std::set<EvictionKey> m_evictable;
};

} // namespace vanto
