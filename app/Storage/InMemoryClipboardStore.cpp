/*
 * Keeps clipboard records and their images in memory under a byte limit, evicting the oldest
 * evictable records when a save or a lower limit needs room. Operations take m_mutex themselves,
 * while helpers such as removeRecord, insertRecord and evictionPlan do not lock and rely on the
 * caller holding it. Several maps and a running byte total describe the same records, so a change
 * has to update them together under one lock. A stored record is never edited: a changed copy
 * takes its place, which lets snapshot filter and sort shared records after releasing the lock.
 * Changes raise m_revision, which setLimit can compare with the revision that limitChangePlan
 * reported.
 */
#include "app/Storage/InMemoryClipboardStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vanto {

namespace {

// Fixed charge of every record: bookkeeping plus the record itself.
constexpr qint64 recordBaseBytes = 256 + 272;
// Charge of every present text on top of its UTF-8 length.
constexpr qint64 textOverheadBytes = 64;
// Charge of a stored image on top of its data and thumbnail bytes, counted once however many
// records share the image.
constexpr qint64 imageOverheadBytes = 256;

qint64 utf8Length(QStringView text)
{
    return ClipboardItem::storedTextLength(text);
}

// An absent text costs nothing, but a present one costs its overhead even when empty: absent is 0,
// empty is 64, and "abc" is 67.
qint64 textCost(const std::optional<QString> &text)
{
    return text ? utf8Length(*text) + textOverheadBytes : 0;
}

// The stored text is charged what it holds.
qint64 textCost(const std::optional<QByteArray> &utf8)
{
    return utf8 ? utf8->size() + textOverheadBytes : 0;
}

// Orders identifiers as their upper-case canonical texts compare: the hex digits of the
// fields in text order, and digits sort before letters.
int compareIdText(const QUuid &a, const QUuid &b)
{
    // A field prints as a fixed number of hex digits, so comparing the unsigned numbers gives the
    // order of the texts: 0x0000000A comes before 0x00000010, just as "0000000A" comes before
    // "00000010".
    if (a.data1 != b.data1)
        return a.data1 < b.data1 ? -1 : 1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2 ? -1 : 1;
    if (a.data3 != b.data3)
        return a.data3 < b.data3 ? -1 : 1;
    for (int i = 0; i < 8; ++i) {
        if (a.data4[i] != b.data4[i])
            return a.data4[i] < b.data4[i] ? -1 : 1;
    }
    return 0;
}

// An invalid date gets the smallest key and so counts as older than any real one: such a record is
// first in line for eviction and comes last among the pinned or unpinned records of a snapshot.
qint64 timeKey(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

bool InMemoryClipboardStore::EvictionKey::operator<(const EvictionKey &other) const
{
    if (createdAt != other.createdAt)
        return createdAt < other.createdAt;
    // The identifier breaks ties, so two records created in the same millisecond remain two keys
    // in the eviction set instead of one swallowing the other.
    return compareIdText(id, other.id) < 0;
}

// A limit of zero or less becomes 1, as it does in setLimit. No record fits into that, since the
// smallest one is charged 656 bytes.
InMemoryClipboardStore::InMemoryClipboardStore(qint64 limitBytes)
    : m_limitBytes(std::max<qint64>(limitBytes, 1))
{
}

// Charge of a record without its image and without its folded search text. The preview and the
// content hash are charged even when empty, so the minimum is 528 + 64 + 64 = 656. Pin, hidden
// flag and creation time are not read here, which is why changing them needs no new charge.
qint64 InMemoryClipboardStore::metadataSize(const ClipboardItem &item)
{
    qint64 size = recordBaseBytes;
    size += utf8Length(item.textPresentation().preview()) + textOverheadBytes;
    if (item.textFormats())
        size += item.textFormats()->byteCount();
    size += textCost(item.textContentUtf8());
    size += textCost(item.imageID());
    size += utf8Length(item.contentHash()) + textOverheadBytes;
    size += textCost(item.sourceAppBundleId());
    size += textCost(item.sourceAppName());
    size += textCost(item.urlDomain());
    size += textCost(item.filePathUtf8());
    size += textCost(item.colorHex());
    size += textCost(item.userNotes());
    return size;
}

// This is the value kept in m_metadataBytes. A folded form of 1000 bytes adds 1064, while a text
// that needs no separate folded form adds nothing, not even the overhead.
qint64 InMemoryClipboardStore::recordCharge(const Record &record)
{
    const qint64 folded = record.searchText.extraBytes();
    return metadataSize(record.item) + (folded > 0 ? folded + textOverheadBytes : 0);
}

HistorySearchMatcher::PreparedText InMemoryClipboardStore::prepareSearchText(const ClipboardItem &item)
{
    const std::optional<QByteArray> &utf8 = item.textContentUtf8();
    // An item without text gets the default prepared form, which holds no extra bytes and
    // therefore costs nothing.
    if (!utf8)
        return {};
    return prepareSearchText(*utf8);
}

HistorySearchMatcher::PreparedText InMemoryClipboardStore::prepareSearchText(const QByteArray &utf8)
{
    return HistorySearchMatcher::prepare(utf8, [&utf8] { return ClipboardText::decode(utf8); });
}

// Used both when an image is added to the total and when it is taken out, so the two amounts
// cancel. With 10000 bytes of data and a 2000-byte thumbnail it gives 12256.
qint64 InMemoryClipboardStore::imageSize(const StoredImage &image)
{
    return image.data.size() + (image.thumbnail ? image.thumbnail->size() : 0) + imageOverheadBytes;
}

// The type is part of the key, so equal hashes under different types are separate entries and not
// duplicates.
InMemoryClipboardStore::ContentKey InMemoryClipboardStore::contentKey(const ClipboardItem &item)
{
    return ContentKey{rawValue(item.type()), item.contentHash()};
}

// Depends only on creation time and identifier. The key of a stored record can thus be rebuilt
// from any copy of it that differs only in flags, notes or text.
InMemoryClipboardStore::EvictionKey InMemoryClipboardStore::evictionKey(const ClipboardItem &item)
{
    return EvictionKey{timeKey(item.createdAt()), item.id()};
}

qint64 InMemoryClipboardStore::storedReferences(const QString &imageID) const
{
    const auto found = m_imageReferences.find(imageID);
    return found == m_imageReferences.end() ? 0 : found->second;
}

// Takes the record out of every index and out of the byte total, and drops its image with the last
// reference. An unknown identifier changes nothing, so callers need not check first.
void InMemoryClipboardStore::removeRecord(const QUuid &id)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return;
    // The pointer is moved out so that the record outlives its map entry: the content key,
    // eviction key and image identifier below are still read from it.
    const RecordPointer stored = std::move(found->second);
    const ClipboardItem &record = stored->item;
    m_records.erase(found);

    const auto indexed = m_contentIndex.find(contentKey(record));
    // The key is erased only while it still points to this record, so an entry that has taken over
    // the same content keeps its index.
    if (indexed != m_contentIndex.end() && indexed->second == id)
        m_contentIndex.erase(indexed);
    m_evictable.erase(evictionKey(record));

    const auto charge = m_metadataBytes.find(id);
    if (charge != m_metadataBytes.end()) {
        m_estimatedBytes -= charge->second;
        m_metadataBytes.erase(charge);
    }

    if (const auto &imageID = record.imageID()) {
        const auto references = m_imageReferences.find(*imageID);
        // A missing count is treated as the last reference, so the image goes too. With a count of
        // 2 the image and its bytes stay and only the count falls to 1.
        const qint64 count = references == m_imageReferences.end() ? 1 : references->second;
        if (count <= 1) {
            if (references != m_imageReferences.end())
                m_imageReferences.erase(references);
            const auto image = m_images.find(*imageID);
            if (image != m_images.end()) {
                m_estimatedBytes -= imageSize(image->second);
                m_images.erase(image);
            }
        } else {
            references->second = count - 1;
        }
    }
}

// Expects that no record with this identifier is in place: the full charge is added without taking
// off an old one, so saveOrUpdate calls removeRecord first. Image bytes and reference counts are
// left to the caller.
void InMemoryClipboardStore::insertRecord(RecordPointer record)
{
    const qint64 charge = recordCharge(*record);
    const ClipboardItem &item = record->item;
    m_records.insert_or_assign(item.id(), record);
    m_contentIndex.insert_or_assign(contentKey(item), item.id());
    m_metadataBytes.insert_or_assign(item.id(), charge);
    m_estimatedBytes += charge;
    if (isEvictable(item))
        m_evictable.insert(evictionKey(item));
}

// Swaps in a new record and carries the prepared search text over, so it suits only changes that
// leave the text content alone. A snapshot already holding the old record goes on reading the old
// state. The caller must adjust the charge if the new item costs more or less.
void InMemoryClipboardStore::replaceItem(const QUuid &id, ClipboardItem item)
{
    const auto found = m_records.find(id);
    if (found != m_records.end())
        found->second = std::make_shared<const Record>(Record{std::move(item), found->second->searchText});
}

// Both items must have the same creation time and identifier, as the key is built from these.
// Erasing a key that is not in the set does nothing, so the earlier state need not be checked.
void InMemoryClipboardStore::replaceFlags(const ClipboardItem &before, const ClipboardItem &after)
{
    m_evictable.erase(evictionKey(before));
    if (isEvictable(after))
        m_evictable.insert(evictionKey(after));
}

// Only works out which records would go and changes nothing. It walks the candidates from the
// oldest and stops as soon as the rest fits: with a limit of 1000, 1800 bytes and candidates of
// 500 and 400, the remainder goes 1300, then 900, and both are listed. An empty plan means that it
// fits already; running out of candidates is a failure.
Result<std::vector<QUuid>, HistoryCapacityError>
InMemoryClipboardStore::evictionPlan(qint64 limit, qint64 bytes, const ReferenceDeltas &referenceDeltas,
                                     const std::optional<QUuid> &preserving,
                                     const std::optional<QUuid> &sourceOwner) const
{
    std::vector<QUuid> plan;
    if (limit >= bytes)
        return Result<std::vector<QUuid>, HistoryCapacityError>::success(std::move(plan));

    qint64 remaining = bytes;
    ReferenceDeltas deltas = referenceDeltas;
    for (const EvictionKey &candidate : m_evictable) {
        // An absent identifier equals no candidate, so without these two arguments no record is
        // spared.
        if (candidate.id == preserving || candidate.id == sourceOwner)
            continue;
        plan.push_back(candidate.id);
        const auto charge = m_metadataBytes.find(candidate.id);
        if (charge != m_metadataBytes.end())
            remaining -= charge->second;
        const ClipboardItem &record = m_records.at(candidate.id)->item;
        if (const auto &imageID = record.imageID()) {
            // An image frees its bytes only when its last reference goes. With two stored
            // references the first candidate leaves 2 - 1 = 1 and frees nothing, the second leaves
            // 0 and frees the image. A pending +1 from the entry being saved keeps the sum above
            // zero, so an image it needs is not counted as freed.
            const qint64 delta = --deltas[*imageID];
            if (storedReferences(*imageID) + delta == 0) {
                const auto image = m_images.find(*imageID);
                if (image != m_images.end())
                    remaining -= imageSize(image->second);
            }
        }
        if (limit >= remaining)
            return Result<std::vector<QUuid>, HistoryCapacityError>::success(std::move(plan));
    }
    return Result<std::vector<QUuid>, HistoryCapacityError>::failure(HistoryCapacityError::protectedItems);
}

// First decides what the entry will be, then projects the new total and plans the eviction, and
// only then changes the store, so a failure leaves everything as it was. The returned entry may
// carry the identifier of an older one with the same content. A search text passed in is used as
// it is and must belong to the item's text.
Result<ClipboardItem, HistoryCapacityError> InMemoryClipboardStore::saveOrUpdate(
    const ClipboardItem &item, const std::optional<QByteArray> &imageData,
    const std::optional<QByteArray> &thumbnailData, const std::optional<ClipboardItem> &derivedFrom,
    std::optional<HistorySearchMatcher::PreparedText> preparedSearchText)
{
    using Outcome = Result<ClipboardItem, HistoryCapacityError>;
    // Folding a long text takes a while: done before the lock, so that no search waits for it.
    HistorySearchMatcher::PreparedText searchText =
        preparedSearchText ? std::move(*preparedSearchText) : prepareSearchText(item);
    std::lock_guard lock(m_mutex);

    // The entry an edited copy was made from must still be there as the caller saw it.
    std::optional<QUuid> sourceOwner;
    bool sourceHidden = false;
    if (derivedFrom) {
        const auto source = m_records.find(derivedFrom->id());
        if (source == m_records.end() || source->second->item.type() != derivedFrom->type()
            || source->second->item.contentHash() != derivedFrom->contentHash()
            || source->second->item.imageID() != derivedFrom->imageID())
            return Outcome::failure(HistoryCapacityError::missingItem);
        sourceOwner = source->first;
        sourceHidden = source->second->item.isHidden();
    }

    // The same content again refreshes the entry that holds it.
    ClipboardItem entry = item;
    const auto indexed = m_contentIndex.find(contentKey(item));
    if (indexed != m_contentIndex.end()) {
        const auto existing = m_records.find(indexed->second);
        if (existing != m_records.end()) {
            // Starting from the stored item keeps its identifier, pin, hidden flag, notes and
            // image; the incoming identifier is dropped. Below, an absent app or path leaves the
            // stored value, whereas absent text formats clear it.
            entry = existing->second->item;
            // The text stays the stored one, but for file names, which are the item's.
            if (entry.type() != ClipboardItemType::file)
                searchText = existing->second->searchText;
            entry.setCreatedAt(item.createdAt());
            if (item.sourceAppBundleId())
                entry.setSourceAppBundleId(item.sourceAppBundleId());
            if (item.sourceAppName())
                entry.setSourceAppName(item.sourceAppName());
            if (item.filePathUtf8() && item.filePathUtf8() != entry.filePathUtf8())
                entry.setFilePath(item.filePath());
            entry.setByteSize(item.byteSize());
            entry.setTextFormats(item.textFormats());
            if (entry.type() == ClipboardItemType::file)
                entry.setTextContent(item.textContent());
        }
    }

    // What is made of a hidden entry stays hidden, even when it refreshes a visible one.
    if (sourceHidden)
        entry.setIsHidden(true);

    std::optional<StoredImage> image;
    if (entry.type() == ClipboardItemType::image && !entry.imageID())
        return Outcome::failure(HistoryCapacityError::missingItem);
    if (const auto &imageID = entry.imageID()) {
        const auto stored = m_images.find(*imageID);
        if (stored != m_images.end()) {
            // Bytes already stored win over those passed in. The copy is needed because the
            // eviction below may remove the last record using this image, and with it the stored
            // bytes.
            image = stored->second;
        } else if (entry.type() == ClipboardItemType::image) {
            if (!imageData)
                return Outcome::failure(HistoryCapacityError::missingItem);
            image = StoredImage{*imageData, thumbnailData};
        }
    }

    RecordPointer record = std::make_shared<const Record>(Record{entry, std::move(searchText)});
    const qint64 charge = recordCharge(*record);
    // An entry must fit by itself, its whole image included even when that is shared.
    if (m_limitBytes < charge + (image ? imageSize(*image) : 0))
        return Outcome::failure(HistoryCapacityError::itemTooLarge);

    // The total as it would be after the save, before any eviction. With 5000 bytes in use, a new
    // charge of 900 and an old one of 700 for the same entry, it is 5200.
    qint64 projected = m_estimatedBytes + charge;
    const auto replaced = m_records.find(entry.id());
    if (replaced != m_records.end()) {
        const auto oldCharge = m_metadataBytes.find(entry.id());
        if (oldCharge != m_metadataBytes.end())
            projected -= oldCharge->second;
    }
    ReferenceDeltas deltas;
    // Image bytes enter or leave the projection only when the reference count moves between zero
    // and above. Saving an entry again with an image only it uses goes 1 to 0, then 0 to 1: the
    // size is taken off and added back, and the pending change ends at 0.
    auto changeReference = [&](const std::optional<QString> &imageID, qint64 delta) {
        if (!imageID)
            return;
        qint64 &pending = deltas[*imageID];
        const qint64 before = storedReferences(*imageID) + pending;
        const qint64 after = before + delta;
        pending += delta;
        qint64 size = 0;
        if (const auto stored = m_images.find(*imageID); stored != m_images.end())
            size = imageSize(stored->second);
        else if (image && entry.imageID() == imageID)
            size = imageSize(*image);
        else
            return;
        if (before > 0 && after == 0)
            projected -= size;
        else if (before == 0 && after > 0)
            projected += size;
    };
    if (replaced != m_records.end())
        changeReference(replaced->second->item.imageID(), -1);
    changeReference(entry.imageID(), +1);

    // The entry itself is exempt because its old charge is already out of the projection, and the
    // source of an edited copy is exempt so that saving the copy cannot push it out.
    auto plan = evictionPlan(m_limitBytes, projected, deltas, entry.id(), sourceOwner);
    if (!plan)
        return Outcome::failure(plan.error());

    // Nothing from here on can be refused, so the planned records can go.
    for (const QUuid &id : plan.value())
        removeRecord(id);
    // Must come before insertRecord: it takes off the old charge, the old content key, which
    // differs if the same identifier now has other content, and the old image reference. For a new
    // entry it does nothing.
    removeRecord(entry.id());
    insertRecord(std::move(record));
    if (const auto &imageID = entry.imageID()) {
        qint64 &references = m_imageReferences[*imageID];
        // The count is zero for a new image, and also when the removals above dropped the last
        // reference and erased the bytes, which are then put back from the copy. With other
        // references left, the bytes are already stored and counted.
        if (references == 0 && image) {
            m_estimatedBytes += imageSize(*image);
            m_images.insert_or_assign(*imageID, std::move(*image));
        }
        references += 1;
    }
    ++m_revision;
    return Outcome::success(std::move(entry));
}

// Holds the lock only while copying pointers and totals, so a slow search does not block other
// calls. Filters that are absent are not applied. The result is absent only when isCancelled
// returned true, which is asked outside the lock, between records and again before fields are
// searched.
std::optional<HistorySnapshot> InMemoryClipboardStore::snapshot(const std::optional<QString> &query,
                                                                std::optional<ClipboardItemType> type,
                                                                const std::optional<QString> &sourceApp,
                                                                std::optional<bool> isPinned,
                                                                std::optional<bool> isHidden,
                                                                const std::function<bool()> &isCancelled) const
{
    if (isCancelled())
        return std::nullopt;

    // The records are shared, not copied: only those kept are copied, at the end.
    std::vector<RecordPointer> records;
    HistorySnapshot result;
    {
        std::lock_guard lock(m_mutex);
        records.reserve(m_records.size());
        for (const auto &[id, record] : m_records)
            records.push_back(record);
        // Read under the same lock as the records, so the totals describe exactly the state that
        // was copied.
        result.estimatedBytes = m_estimatedBytes;
        result.limitBytes = m_limitBytes;
    }
    result.totalCount = static_cast<qint64>(records.size());

    // A query of nothing but white space becomes empty and, like an absent one, leaves the records
    // unsearched.
    const QString trimmedQuery = query ? query->trimmed() : QString();
    const HistorySearchMatcher matcher(trimmedQuery);

    // The sort keys are held beside the index, so sorting goes back to a record only for its
    // identifier, when pin and time are equal.
    struct Kept {
        bool isPinned;
        qint64 createdAt;
        size_t index;
    };
    std::vector<Kept> kept;
    for (size_t index = 0; index < records.size(); ++index) {
        if (isCancelled())
            return std::nullopt;
        const ClipboardItem &record = records[index]->item;
        if (type && *type != record.type())
            continue;
        // A record without a source app never equals a requested one, so it is left out whenever
        // this filter is set.
        if (sourceApp && record.sourceAppBundleId() != sourceApp)
            continue;
        if (isPinned && *isPinned != record.isPinned())
            continue;
        if (isHidden && *isHidden != record.isHidden())
            continue;
        if (!matcher.isEmpty()) {
            // A hidden entry is found only through its note: its content stays unread.
            const std::optional<QString> *visibleFields[] = {&record.userNotes(), &record.sourceAppName(),
                                                             &record.urlDomain(), &record.colorHex()};
            // The note must stay first in the array, since the count of 1 for a hidden entry cuts
            // off the fields after it.
            const size_t fieldCount = record.isHidden() ? 1 : std::size(visibleFields);
            bool found = false;
            for (size_t field = 0; field < fieldCount && !found; ++field) {
                if (isCancelled())
                    return std::nullopt;
                if (const std::optional<QString> &text = *visibleFields[field])
                    found = matcher.matches(*text);
            }
            // Fields kept as UTF-8: most are decided on their bytes; only the others are decoded.
            const auto matchesStored = [&](const std::optional<QByteArray> &bytes, const auto &decode) {
                if (!bytes)
                    return false;
                const std::optional<bool> quick = matcher.matchesUtf8(*bytes);
                // The decoder runs only when the bytes are present and could not settle the
                // answer, so its result can be dereferenced.
                return quick ? *quick : matcher.matchesFolded(*decode());
            };
            if (!found && !record.isHidden()) {
                if (isCancelled())
                    return std::nullopt;
                found = matchesStored(record.filePathUtf8(), [&] { return record.filePath(); });
                // The text is tried only when no other field matched. The form prepared at saving
                // time usually spares folding it again; it is decoded only if that form gives no
                // answer.
                if (!found && record.textContentUtf8()) {
                    const std::optional<bool> quick =
                        matcher.matchesPrepared(*record.textContentUtf8(), records[index]->searchText);
                    found = quick ? *quick : matcher.matchesFolded(*record.textContent());
                }
            }
            if (!found)
                continue;
        }
        kept.push_back(Kept{record.isPinned(), timeKey(record.createdAt()), index});
    }
    if (isCancelled())
        return std::nullopt;

    // Pinned first, newest first, then by identifier text: a total order.
    std::sort(kept.begin(), kept.end(), [&records](const Kept &a, const Kept &b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return compareIdText(records[a.index]->item.id(), records[b.index]->item.id()) < 0;
    });
    if (isCancelled())
        return std::nullopt;

    result.items.reserve(kept.size());
    for (const Kept &entry : kept)
        result.items.push_back(records[entry.index]->item);
    return result;
}

HistorySnapshot InMemoryClipboardStore::snapshot(const std::optional<QString> &query,
                                                 std::optional<ClipboardItemType> type,
                                                 const std::optional<QString> &sourceApp,
                                                 std::optional<bool> isPinned, std::optional<bool> isHidden) const
{
    // The callback never cancels, so the result is always present and can be dereferenced.
    return *snapshot(query, type, sourceApp, isPinned, isHidden, [] { return false; });
}

std::optional<ClipboardItem> InMemoryClipboardStore::item(const QUuid &id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return std::nullopt;
    return found->second->item;
}

std::optional<QByteArray> InMemoryClipboardStore::imageData(const QString &id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_images.find(id);
    if (found == m_images.end())
        return std::nullopt;
    return found->second.data;
}

// Absent both for an unknown image and for a stored image that has no thumbnail; the caller cannot
// tell the two apart.
std::optional<QByteArray> InMemoryClipboardStore::thumbnailData(const QString &id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_images.find(id);
    if (found == m_images.end())
        return std::nullopt;
    return found->second.thumbnail;
}

bool InMemoryClipboardStore::togglePin(const QUuid &id)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return false;
    const ClipboardItem &before = found->second->item;
    ClipboardItem after = before;
    after.setIsPinned(!before.isPinned());
    // Must run before replaceItem, which moves the new item away and may free the record that the
    // reference to the old one points into. The byte total stays as it is, because flags are not
    // charged.
    replaceFlags(before, after);
    replaceItem(id, std::move(after));
    ++m_revision;
    return true;
}

// Works like togglePin but sets the given value. The revision rises and the result is true even
// when the flag already had that value.
bool InMemoryClipboardStore::updateItemHidden(const QUuid &id, bool isHidden)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return false;
    const ClipboardItem &before = found->second->item;
    ClipboardItem after = before;
    after.setIsHidden(isHidden);
    replaceFlags(before, after);
    replaceItem(id, std::move(after));
    ++m_revision;
    return true;
}

Result<void, HistoryCapacityError> InMemoryClipboardStore::updateItemNotes(const QUuid &id,
                                                                          const std::optional<QString> &notes)
{
    using Outcome = Result<void, HistoryCapacityError>;
    std::lock_guard lock(m_mutex);
    const auto record = m_records.find(id);
    const auto charge = m_metadataBytes.find(id);
    if (record == m_records.end() || charge == m_metadataBytes.end())
        return Outcome::failure(HistoryCapacityError::missingItem);

    std::optional<QString> note;
    // A blank note is stored as absent and costs nothing. Any other note is kept as given, with
    // its outer spaces.
    if (notes && !notes->trimmed().isEmpty())
        note = notes;
    const qint64 oldCharge = charge->second;
    // Only the note's share of the charge is exchanged: a charge of 700 without a note becomes 774
    // with a note of ten ASCII letters. The rest of the record need not be measured again.
    const qint64 newCharge = oldCharge + textCost(note) - textCost(record->second->item.userNotes());
    // Nothing is evicted for a note.
    if (m_limitBytes < m_estimatedBytes + newCharge - oldCharge)
        return Outcome::failure(HistoryCapacityError::notesTooLarge);

    ClipboardItem changed = record->second->item;
    changed.setUserNotes(std::move(note));
    replaceItem(id, std::move(changed));
    charge->second = newCharge;
    m_estimatedBytes += newCharge - oldCharge;
    ++m_revision;
    return Outcome::success();
}

// Replaces the text of an existing text entry under the same identifier. expectedHash is the
// content hash the caller last saw; if the stored one differs, the edit is refused instead of
// overwriting a newer text. Checks come before changes, so a refusal leaves the store untouched.
Result<ClipboardItem, HistoryCapacityError> InMemoryClipboardStore::updateText(const ClipboardItem &item,
                                                                             const QString &expectedHash)
{
    using Outcome = Result<ClipboardItem, HistoryCapacityError>;
    HistorySearchMatcher::PreparedText searchText = prepareSearchText(item);
    std::lock_guard lock(m_mutex);
    const auto record = m_records.find(item.id());
    if (record == m_records.end() || record->second->item.type() != ClipboardItemType::text
        || item.type() != ClipboardItemType::text)
        return Outcome::failure(HistoryCapacityError::missingItem);
    const auto charge = m_metadataBytes.find(item.id());
    if (charge == m_metadataBytes.end())
        return Outcome::failure(HistoryCapacityError::missingItem);
    const ClipboardItem &stored = record->second->item;
    if (stored.contentHash() != expectedHash)
        return Outcome::failure(HistoryCapacityError::historyChanged);
    const ContentKey newKey = contentKey(item);
    const auto holder = m_contentIndex.find(newKey);
    // Another entry with this content blocks the edit, because one content key can point to only
    // one record. Finding the entry itself, when the text did not change, is fine.
    if (holder != m_contentIndex.end() && holder->second != item.id())
        return Outcome::failure(HistoryCapacityError::duplicateContent);

    // The edited text is plain text; everything else about the entry stays as it was.
    ClipboardItem entry = item;
    // Keeping the creation time keeps the eviction key valid, and keeping the image identifier
    // keeps the reference counts right, so neither index is touched below.
    entry.setIsPinned(stored.isPinned());
    entry.setIsHidden(stored.isHidden());
    entry.setCreatedAt(stored.createdAt());
    entry.setUserNotes(stored.userNotes());
    entry.setSourceAppBundleId(stored.sourceAppBundleId());
    entry.setSourceAppName(stored.sourceAppName());
    entry.setImageID(stored.imageID());
    entry.setUrlDomain(stored.urlDomain());
    entry.setColorHex(stored.colorHex());
    entry.setTextFormats(std::nullopt);
    entry.setFilePath(std::nullopt);

    auto updated = std::make_shared<const Record>(Record{entry, std::move(searchText)});
    const qint64 oldCharge = charge->second;
    const qint64 newCharge = recordCharge(*updated);
    // Nothing is evicted for a text change.
    if (m_limitBytes < m_estimatedBytes + newCharge - oldCharge)
        return Outcome::failure(HistoryCapacityError::itemTooLarge);

    // The old key goes before the new one is written: for an unchanged text both are equal, and
    // the reverse order would erase the fresh entry. It also has to precede the swap of the
    // record, because the old item is read through a reference into it.
    const auto oldKey = m_contentIndex.find(contentKey(stored));
    if (oldKey != m_contentIndex.end() && oldKey->second == item.id())
        m_contentIndex.erase(oldKey);
    m_contentIndex.insert_or_assign(newKey, item.id());
    record->second = std::move(updated);
    charge->second = newCharge;
    m_estimatedBytes += newCharge - oldCharge;
    ++m_revision;
    return Outcome::success(std::move(entry));
}

// An unknown identifier is no error, and the revision rises even then.
void InMemoryClipboardStore::deleteItem(const QUuid &id)
{
    std::lock_guard lock(m_mutex);
    removeRecord(id);
    ++m_revision;
}

// Removes pinned and hidden records as well, but keeps the limit. The revision goes on rising
// instead of starting over, so a limit change planned before the clearing is refused.
void InMemoryClipboardStore::clearAll()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_contentIndex.clear();
    m_metadataBytes.clear();
    m_images.clear();
    m_imageReferences.clear();
    m_evictable.clear();
    m_estimatedBytes = 0;
    ++m_revision;
}

// A dry run of setLimit with the same lower bound of 1. Passing the returned revision to setLimit
// ensures that the count shown beforehand still holds when the limit is applied.
Result<HistoryLimitChange, HistoryCapacityError> InMemoryClipboardStore::limitChangePlan(qint64 bytes) const
{
    using Outcome = Result<HistoryLimitChange, HistoryCapacityError>;
    std::lock_guard lock(m_mutex);
    const auto plan = evictionPlan(std::max<qint64>(bytes, 1), m_estimatedBytes, {}, std::nullopt, std::nullopt);
    if (!plan)
        return Outcome::failure(plan.error());
    return Outcome::success(HistoryLimitChange{static_cast<qint64>(plan.value().size()), m_revision});
}

// Gives the same count without the revision, so the history may have changed by the time a limit
// is set.
Result<qint64, HistoryCapacityError> InMemoryClipboardStore::itemsRemovedByLimit(qint64 bytes) const
{
    using Outcome = Result<qint64, HistoryCapacityError>;
    std::lock_guard lock(m_mutex);
    const auto plan = evictionPlan(std::max<qint64>(bytes, 1), m_estimatedBytes, {}, std::nullopt, std::nullopt);
    if (!plan)
        return Outcome::failure(plan.error());
    return Outcome::success(static_cast<qint64>(plan.value().size()));
}

// Without an expected revision the limit is applied to whatever is stored now. If the records that
// may be evicted do not free enough, the call fails with the old limit and all records kept.
Result<void, HistoryCapacityError> InMemoryClipboardStore::setLimit(qint64 bytes, std::optional<quint64> expectedRevision)
{
    using Outcome = Result<void, HistoryCapacityError>;
    std::lock_guard lock(m_mutex);
    if (expectedRevision && *expectedRevision != m_revision)
        return Outcome::failure(HistoryCapacityError::historyChanged);
    const qint64 limit = std::max<qint64>(bytes, 1);
    // Planned again under this lock; with a matching revision it picks the records that
    // limitChangePlan counted.
    const auto plan = evictionPlan(limit, m_estimatedBytes, {}, std::nullopt, std::nullopt);
    if (!plan)
        return Outcome::failure(plan.error());
    for (const QUuid &id : plan.value())
        removeRecord(id);
    m_limitBytes = limit;
    // The new limit counts as a change too, so one planned revision serves for a single successful
    // call.
    ++m_revision;
    return Outcome::success();
}

} // namespace vanto
