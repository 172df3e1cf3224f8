/*
 * Tests the in-memory clipboard history: what each entry is charged, how copies are merged, what
 * is evicted, how snapshots filter and sort, and how edits and limit changes succeed or fail. Most
 * tests build items with the helpers at the top and call the store through CheckedStore, which
 * checks every invariant after each call. Refusals are mostly tested by comparing a StoreState
 * taken before with one taken after. The revision counter is the common thread: successful changes
 * advance it, refused ones do not, and a limit change can depend on it. Times are offsets from a
 * fixed instant.
 */
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/CancellationFlag.h"
#include "tests/app/Storage/InMemoryClipboardStoreInspector.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace vanto {
namespace {

// Offsets are taken from one fixed UTC instant, so orders and ties do not depend on the clock or
// the time zone. Negative offsets give older entries.
QDateTime at(qint64 seconds)
{
    return QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addSecs(seconds);
}

// Written to sort as the store is expected to sort ties: upper-case hexadecimal without braces.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Hash and byte size are derived from the text, so two calls with the same text give the same
// content under different identifiers. Default arguments are evaluated at each call, so every item
// gets a new identifier unless the test passes one.
ClipboardItem textItem(const QString &text, const QDateTime &createdAt = at(0), const QUuid &id = QUuid::createUuid())
{
    return ClipboardItem(id, ClipboardItemType::text, text, std::nullopt, ClipboardItem::computeTextHash(text),
                         createdAt, text.toUtf8().size(), false, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
}

// The hash of the data is always the image identifier, and by default the content hash too.
// Passing another content hash gives an entry that names the same image but does not count as the
// same content. Tests of shared images rely on that.
ClipboardItem imageItem(const QByteArray &data, const QDateTime &createdAt = at(0),
                        std::optional<QString> contentHash = std::nullopt)
{
    const QString hash = ClipboardItem::computeImageHash(data);
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::image, std::nullopt, hash,
                         contentHash.value_or(hash), createdAt, data.size(), false, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
}

ClipboardItem ofType(ClipboardItemType type, const QString &text, const QDateTime &createdAt = at(0))
{
    ClipboardItem item(QUuid::createUuid(), type, text, std::nullopt, ClipboardItem::computeTextHash(text), createdAt,
                       text.toUtf8().size(), false, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, false, std::nullopt);
    // An image entry is refused without an image identifier, so one is supplied here. Entries of
    // the other types keep none.
    if (type == ClipboardItemType::image)
        item.setImageID(item.contentHash());
    return item;
}

// The store under test; every call made through -> is followed by a check of the store's
// invariants, whether the call succeeded or failed.
class CheckedStore {
public:
    explicit CheckedStore(qint64 limitBytes)
        : m_store(limitBytes)
    {
    }

    // The arrow operator returns this temporary, and the language then applies the arrow again to
    // reach the store. The temporary lives until the end of the full expression, so its destructor
    // runs after the call has returned and released the store's lock.
    class Guard {
    public:
        explicit Guard(InMemoryClipboardStore &store)
            : m_store(store)
        {
        }
        ~Guard()
        {
            // ADD_FAILURE does not stop the test, so every broken invariant of one call is listed,
            // not just the first.
            for (const QString &problem : InMemoryClipboardStoreInspector(m_store).invariantViolations())
                ADD_FAILURE() << problem.toStdString();
        }
        InMemoryClipboardStore *operator->() const { return &m_store; }

    private:
        InMemoryClipboardStore &m_store;
    };

    Guard operator->() { return Guard(m_store); }
    // Returns the inspector directly, without a Guard. Reading a counter through it therefore
    // triggers no check.
    InMemoryClipboardStoreInspector inspect() const { return InMemoryClipboardStoreInspector(m_store); }
    // Calls on this reference are not followed by a check. The random test uses it for reads that
    // only choose an item.
    InMemoryClipboardStore &raw() { return m_store; }

    // Saving must succeed here. On failure the test is marked as failed and the given item is
    // returned, which avoids reading a value that is not there. Tests of refusals call
    // saveOrUpdate themselves.
    ClipboardItem save(const ClipboardItem &item, const std::optional<QByteArray> &imageData = std::nullopt,
                       const std::optional<QByteArray> &thumbnail = std::nullopt)
    {
        auto saved = (*this)->saveOrUpdate(item, imageData, thumbnail);
        EXPECT_TRUE(saved.hasValue());
        return saved.hasValue() ? saved.value() : item;
    }

    // Identifiers are enough to compare orders, and a failed comparison stays shorter than with
    // whole items.
    std::vector<QUuid> order()
    {
        std::vector<QUuid> ids;
        for (const ClipboardItem &item : (*this)->snapshot().items)
            ids.push_back(item.id());
        return ids;
    }

private:
    InMemoryClipboardStore m_store;
};

// Everything a failed operation must leave as it was.
struct StoreState {
    quint64 revision;
    qint64 estimatedBytes;
    qint64 limitBytes;
    std::vector<ClipboardItem> items;
    // The defaulted comparison covers every member, so a field added here is compared without
    // further work.
    bool operator==(const StoreState &) const = default;
};

// The counters and the snapshot are read under separate locks, so the result is one state only
// while no other thread changes the store. The reads themselves do not move the revision.
StoreState stateOf(CheckedStore &store)
{
    const InMemoryClipboardStoreInspector inspector = store.inspect();
    return StoreState{inspector.revision(), inspector.estimatedBytes(), inspector.limitBytes(),
                      store->snapshot().items};
}

// Computes the charge of an item without storing it, which lets a test derive its limit before it
// creates the store. Image bytes are not included and must be added with imageSize.
qint64 chargeOf(const ClipboardItem &item)
{
    return InMemoryClipboardStoreInspector::recordCharge(item);
}

// Byte accounting --------------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, LimitBelowOneBecomesOne)
{
    for (const qint64 limit : {qint64(0), qint64(-5)}) {
        // The result is read from the snapshot, so this checks the limit that callers see as well
        // as the one applied.
        CheckedStore store(limit);
        EXPECT_EQ(store->snapshot().limitBytes, 1);
    }
}

TEST(InMemoryClipboardStoreTest, ChargesTheWorkedExampleAndEveryPresentText)
{
    CheckedStore store(1 << 20);
    const ClipboardItem abc = store.save(textItem(QStringLiteral("abc")));
    ASSERT_EQ(abc.contentHash().size(), 64);
    // 528 + (3 + 64) for the preview + (3 + 64) for the text + (64 + 64) for the hash.
    EXPECT_EQ(store.inspect().metadataBytes(abc.id()), 790);
    EXPECT_EQ(store->snapshot().estimatedBytes, 790);

    ClipboardItem noted = textItem(QStringLiteral("abc"));
    // The note is present but empty, so it adds 64 and no bytes. An absent note adds nothing.
    noted.setUserNotes(QString());
    EXPECT_EQ(chargeOf(noted), 790 + 64);
    // The formats add only their bytes: 10 for the first, none for the absent second and none for
    // the empty third. Unlike the texts, they bring no 64 of their own.
    noted.setTextFormats(ClipboardTextFormats(QByteArray(10, 'r'), std::nullopt, QByteArray()));
    EXPECT_EQ(chargeOf(noted), 790 + 64 + 10);
    // UTF-8 lengths, not UTF-16 units: é takes two bytes, the emoji four.
    EXPECT_EQ(chargeOf(textItem(QStringLiteral("é😀"))) - chargeOf(textItem(QStringLiteral("abc"))), 2 * (6 - 3));
}

TEST(InMemoryClipboardStoreTest, ChargesTextsByTheirUtf8Length)
{
    const QString ascii = QStringLiteral("plain ascii text, long enough for whole words ").repeated(3);
    const QString texts[] = {
        QString(),
        QStringLiteral("abc"),
        ascii,
        ascii + QStringLiteral("é") + ascii,
        QStringLiteral("Grüße aus Köln, ЖЁЛТЫЙ, 東京, 🚀🚀 und ") + ascii,
    };
    ClipboardItem base = textItem(QStringLiteral("x"));
    // The note is the only difference between the two items, so the subtraction leaves exactly
    // what the note costs: its bytes and 64.
    auto noteCost = [&base](const QString &note) {
        ClipboardItem noted = base;
        noted.setUserNotes(note);
        return chargeOf(noted) - chargeOf(base);
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(noteCost(text), text.toUtf8().size() + 64);
    }
    // A lone surrogate counts as the replacement character U+FFFD, three bytes.
    EXPECT_EQ(noteCost(ascii.left(5) + QChar(0xD800) + ascii.left(3) + QChar(0xDC00)), 5 + 3 + 3 + 3 + 64);
}

TEST(InMemoryClipboardStoreTest, ChargesATextWhatItsStoredBytesTake)
{
    const QChar lone(0xD800);
    const struct {
        const char *name;
        QString text;
        qint64 bytes;
    } cases[] = {
        {"ASCII", QStringLiteral("abc"), 3},
        {"two, three and four bytes", QStringLiteral("é東😀"), 2 + 3 + 4},
        {"lone surrogates take three", QStringLiteral("ab") + lone + QStringLiteral("c") + QChar(0xDC00),
         2 + 3 + 1 + 3},
    };
    const qint64 abc = chargeOf(textItem(QStringLiteral("abc")));
    // Each case gets its own store, so that the entries of one case cannot merge with those of
    // another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CheckedStore store(1 << 20);
        const ClipboardItem saved = store.save(textItem(c.text));
        EXPECT_EQ(saved.textContentUtf8()->size(), c.bytes);
        // Reading the text back must give the same string, lone surrogates included, although it
        // is kept as bytes.
        EXPECT_EQ(saved.textContent(), c.text);
        // The text and its preview (the same here) each differ from abc by their length.
        EXPECT_EQ(store.inspect().metadataBytes(saved.id()), abc + 2 * (c.bytes - 3));

        // A file list's reference text is charged what it holds, too.
        ClipboardItem files = textItem(QStringLiteral("abc"), at(1));
        files.setFilePath(QStringLiteral("/a\n/") + c.text);
        const ClipboardItem savedFiles = store.save(files);
        // The prefix is four bytes long: slash, a, newline and slash.
        EXPECT_EQ(savedFiles.filePathUtf8()->size(), 4 + c.bytes);
        EXPECT_EQ(savedFiles.filePath(), files.filePath());
        // The path brings its bytes and 64. In the second case that is 4 + 9 + 64 = 77 above the
        // plain entry.
        EXPECT_EQ(store.inspect().metadataBytes(savedFiles.id()), abc + 4 + c.bytes + 64);
    }
}

TEST(InMemoryClipboardStoreTest, ChargesTheFoldedFormKeptForTheSearchWhereFoldingChangesTheText)
{
    const struct {
        const char *name;
        QString text;
        // The figures are the bytes of the folded form plus 64. "Straße" folds to "strasse", seven
        // bytes, so 71. The decomposed "cafe" with its mark takes six bytes as stored, but its
        // composed form takes five, so 69.
        qint64 extra; // beyond an ASCII text of the same UTF-8 length
    } cases[] = {
        {"ASCII needs none", QStringLiteral("ABC def"), 0},
        {"already folded and composed", QStringLiteral("café 東京 😀"), 0},
        {"capitals", QStringLiteral("CAFÉ"), 5 + 64},
        {"sharp s", QStringLiteral("Straße"), 7 + 64},
        {"composition", QStringLiteral("cafe\u0301"), 5 + 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CheckedStore store(1 << 20);
        const ClipboardItem saved = store.save(textItem(c.text));
        // A text of x with the same number of bytes has the same text and preview costs but needs
        // no folded form, so the difference between the two charges is the folded form alone.
        const ClipboardItem ascii =
            store.save(textItem(QString(saved.textContentUtf8()->size(), QLatin1Char('x')), at(1)));
        EXPECT_EQ(*store.inspect().metadataBytes(saved.id()) - *store.inspect().metadataBytes(ascii.id()), c.extra);
    }
}

TEST(InMemoryClipboardStoreTest, SearchFindsTextsBeyondAsciiThroughTheirDecodedText)
{
    CheckedStore store(1 << 20);
    // The long ASCII stretch puts the interesting characters far from the start of the text, 420
    // characters in.
    const QString ascii = QStringLiteral("plain words in a row ").repeated(20);
    const ClipboardItem street = store.save(textItem(ascii + QStringLiteral("Straße"), at(1)));
    const ClipboardItem marked = store.save(textItem(ascii + QStringLiteral("cafe\u0301"), at(2)));
    const ClipboardItem plain = store.save(textItem(ascii + QStringLiteral("cafe"), at(3)));
    const auto found = [&store](const QString &query) {
        std::vector<QUuid> ids;
        for (const ClipboardItem &item : store->snapshot(query).items)
            ids.push_back(item.id());
        return ids;
    };
    EXPECT_EQ(found(QStringLiteral("STRASSE")), std::vector<QUuid>{street.id()});
    EXPECT_EQ(found(QStringLiteral("CAFÉ")), std::vector<QUuid>{marked.id()});
    // "marked" holds an accented é in two parts and must not be found by the bare letters.
    // "street" has no such word.
    EXPECT_EQ(found(QStringLiteral("cafe")), std::vector<QUuid>{plain.id()});
    // The phrase occurs where one repetition ends and the next begins, "a row plain words", so all
    // three texts hold it. They come back newest first.
    EXPECT_EQ(found(QStringLiteral("ROW PLAIN")), (std::vector<QUuid>{plain.id(), marked.id(), street.id()}));
}

TEST(InMemoryClipboardStoreTest, ChargesAnImageOnceHoweverManyEntriesNameIt)
{
    CheckedStore store(1 << 20);
    const QByteArray data(1000, 'p');
    const QByteArray thumbnail(100, 't');
    const qint64 image = InMemoryClipboardStoreInspector::imageSize(data, thumbnail);
    // The data and the thumbnail make 1100 of this, which leaves 256 on top of the bytes.
    ASSERT_EQ(image, 1356);

    std::vector<ClipboardItem> sharing;
    for (int i = 0; i < 3; ++i) {
        // Same image under different content: only the first save brings the bytes.
        ClipboardItem item = imageItem(data, at(i), ClipboardItem::computeTextHash(QString::number(i)));
        sharing.push_back(i == 0 ? store.save(item, data, thumbnail) : store.save(item));
    }
    const QString imageID = *sharing[0].imageID();
    qint64 metadata = 0;
    // Each entry is charged its own metadata in full; only the image is shared.
    for (const ClipboardItem &item : sharing)
        metadata += chargeOf(item);
    EXPECT_EQ(store.inspect().estimatedBytes(), metadata + image);
    EXPECT_EQ(store.inspect().imageReferences(imageID), 3);
    EXPECT_EQ(store->imageData(imageID), data);
    EXPECT_EQ(store->thumbnailData(imageID), thumbnail);

    store->deleteItem(sharing[0].id());
    store->deleteItem(sharing[1].id());
    // The entry that brought the bytes is among the two deleted, yet the image stays, with its
    // full cost, as long as one entry names it.
    EXPECT_EQ(store.inspect().estimatedBytes(), chargeOf(sharing[2]) + image);
    EXPECT_EQ(store->imageData(imageID), data);

    store->deleteItem(sharing[2].id());
    // With the last entry both the data and the thumbnail go, and nothing remains charged.
    EXPECT_EQ(store.inspect().estimatedBytes(), 0);
    EXPECT_FALSE(store->imageData(imageID).has_value());
    EXPECT_FALSE(store->thumbnailData(imageID).has_value());
}

TEST(InMemoryClipboardStoreTest, ImageEntriesNeedTheirBytesOnce)
{
    CheckedStore store(1 << 20);
    const QByteArray data(500, 'x');
    ClipboardItem noID = imageItem(data);
    noID.setImageID(std::nullopt);
    // Bytes alone are not enough: without an image identifier the entry names no image under which
    // they could be kept.
    EXPECT_EQ(store->saveOrUpdate(noID, data).error(), HistoryCapacityError::missingItem);
    // The reverse case: the item names an image that the store does not hold, and the call does
    // not bring it.
    EXPECT_EQ(store->saveOrUpdate(imageItem(data)).error(), HistoryCapacityError::missingItem);
    // Both refusals came before any change, so the revision is still the initial one.
    EXPECT_EQ(store.inspect().revision(), 0u);

    store.save(imageItem(data), data); // no thumbnail
    EXPECT_EQ(store->thumbnailData(ClipboardItem::computeImageHash(data)), std::nullopt);
    // A second entry naming the stored image needs no bytes.
    store.save(imageItem(data, at(1), ClipboardItem::computeTextHash(QStringLiteral("other"))));
    EXPECT_EQ(store.inspect().imageReferences(ClipboardItem::computeImageHash(data)), 2);
}

// Deduplication ----------------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, RefreshingKeepsTheEntryAndTakesOnlyTheCaptureFields)
{
    CheckedStore store(1 << 20);
    ClipboardItem first = textItem(QStringLiteral("same"), at(0));
    first.setSourceAppBundleId(QStringLiteral("org.old.app"));
    first.setSourceAppName(QStringLiteral("Old"));
    first.setFilePath(QStringLiteral("/old/path"));
    first.setUrlDomain(QStringLiteral("old.example"));
    first.setColorHex(QStringLiteral("#111111"));
    first.setTextFormats(ClipboardTextFormats(QByteArray("{\\rtf1}"), std::nullopt, std::nullopt));
    first = store.save(first);
    ASSERT_TRUE(store->togglePin(first.id()));
    ASSERT_TRUE(store->updateItemHidden(first.id(), true));
    ASSERT_TRUE(store->updateItemNotes(first.id(), QStringLiteral("kept note")).hasValue());
    const quint64 revision = store.inspect().revision();
    // Each refresh must advance the revision by exactly one, so the loop counts along with the
    // store.
    quint64 expectedRevision = revision;

    struct Case {
        const char *name;
        std::optional<QString> bundleId, appName, filePath;
        QString expectedBundleId, expectedAppName, expectedFilePath;
    };
    // The order of the rows matters: the second copy knows no source and must leave the values
    // that the first row wrote.
    const Case cases[] = {
        {"new copy knows its source", QStringLiteral("org.new.app"), QStringLiteral("New"), QStringLiteral("/new"),
         QStringLiteral("org.new.app"), QStringLiteral("New"), QStringLiteral("/new")},
        {"new copy knows nothing", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("org.new.app"),
         QStringLiteral("New"), QStringLiteral("/new")},
    };
    qint64 seconds = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Same type and hash; everything else differs and must not leak into the entry.
        ClipboardItem again = textItem(QStringLiteral("same"), at(seconds));
        again.setTextContent(QStringLiteral("text of another copy"));
        // The hash decides that this is the same content, although the text set above differs.
        // That makes it visible whether the text of the new copy leaks into the entry.
        again.setContentHash(first.contentHash());
        again.setByteSize(seconds);
        again.setSourceAppBundleId(c.bundleId);
        again.setSourceAppName(c.appName);
        again.setFilePath(c.filePath);
        again.setUrlDomain(QStringLiteral("new.example"));
        again.setColorHex(QStringLiteral("#222222"));
        again.setUserNotes(QStringLiteral("new note"));

        const auto stored = store->saveOrUpdate(again);
        ASSERT_TRUE(stored.hasValue());
        const ClipboardItem &entry = stored.value();
        EXPECT_EQ(entry.id(), first.id());
        EXPECT_EQ(entry.createdAt(), at(seconds));
        EXPECT_EQ(entry.byteSize(), seconds);
        EXPECT_EQ(entry.textFormats(), std::nullopt);
        EXPECT_EQ(entry.sourceAppBundleId(), c.expectedBundleId);
        EXPECT_EQ(entry.sourceAppName(), c.expectedAppName);
        EXPECT_EQ(entry.filePath(), c.expectedFilePath);
        EXPECT_EQ(entry.textContent(), QStringLiteral("same"));
        EXPECT_EQ(entry.urlDomain(), QStringLiteral("old.example"));
        EXPECT_EQ(entry.colorHex(), QStringLiteral("#111111"));
        EXPECT_EQ(entry.userNotes(), QStringLiteral("kept note"));
        EXPECT_TRUE(entry.isPinned());
        EXPECT_TRUE(entry.isHidden());
        // The returned item must equal the stored one, not merely resemble it in the fields
        // checked above.
        EXPECT_EQ(store->item(first.id()), entry);
        EXPECT_EQ(store->snapshot().totalCount, 1);
        EXPECT_EQ(store.inspect().revision(), ++expectedRevision);
        seconds += 10;
    }
}

TEST(InMemoryClipboardStoreTest, RefreshingFilesTakesTheNewNamesAndTheSameTextTwiceOfAnotherTypeIsKept)
{
    CheckedStore store(1 << 20);
    // The hash comes from the path given here, while the text set next holds the displayed name.
    // The later copy has the same path and so the same hash under a changed name.
    ClipboardItem files = ofType(ClipboardItemType::file, QStringLiteral("/a/report.pdf"));
    files.setTextContent(QStringLiteral("report.pdf"));
    files = store.save(files);

    ClipboardItem again = ofType(ClipboardItemType::file, QStringLiteral("/a/report.pdf"), at(5));
    again.setTextContent(QStringLiteral("report (renamed).pdf"));
    const ClipboardItem refreshed = store.save(again);
    EXPECT_EQ(refreshed.id(), files.id());
    // Unlike a text entry, a file entry takes the text of the new copy, and its preview follows.
    EXPECT_EQ(refreshed.textContent(), QStringLiteral("report (renamed).pdf"));
    EXPECT_EQ(refreshed.previewText(), QStringLiteral("report (renamed).pdf"));

    // Same hash, other type: a second entry.
    store.save(ofType(ClipboardItemType::link, QStringLiteral("/a/report.pdf")));
    EXPECT_EQ(store->snapshot().totalCount, 2);
}

// Eviction ---------------------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, EvictsOldestFirstAndStopsAsSoonAsItFits)
{
    const ClipboardItem probe = textItem(QStringLiteral("item-0"));
    const qint64 charge = chargeOf(probe);
    // The item texts are all six characters long, so each costs 528 + 70 + 70 + 128 = 796 and the
    // limit of 2388 holds exactly three.
    CheckedStore store(3 * charge);
    std::vector<ClipboardItem> saved;
    // Saved out of time order: eviction follows the capture time, not the order of saving.
    for (const int seconds : {30, 10, 20})
        saved.push_back(store.save(textItem(QStringLiteral("item-%1").arg(seconds / 10), at(seconds))));
    EXPECT_EQ(store.inspect().estimatedBytes(), 3 * charge);

    store.save(textItem(QStringLiteral("item-4"), at(40)));
    // The entry of 10 s was saved second, so eviction by the order of saving would have removed
    // the one of 30 s.
    EXPECT_FALSE(store->item(saved[1].id()).has_value()); // the one of 10 s
    EXPECT_EQ(store->snapshot().totalCount, 3);

    // One entry twice as large takes the next two oldest.
    const ClipboardItem large = textItem(QString(573, QLatin1Char('5')), at(50));
    // The store is exactly full here. Freeing one entry is too little for anything above 796, and
    // freeing two is enough up to 1592. These bounds make two the only right number of evictions,
    // with the entry of 40 s left in place.
    ASSERT_GT(chargeOf(large), charge);
    ASSERT_LE(chargeOf(large), 2 * charge);
    store.save(large);
    EXPECT_FALSE(store->item(saved[2].id()).has_value());
    EXPECT_FALSE(store->item(saved[0].id()).has_value());
    EXPECT_EQ(store->snapshot().totalCount, 2);
}

TEST(InMemoryClipboardStoreTest, EqualTimesAreEvictedInTheOrderOfTheUpperCaseIdentifierText)
{
    std::vector<QUuid> ids;
    for (int i = 0; i < 16; ++i)
        ids.push_back(QUuid::createUuid());
    // Different variants, so that an order by variant first would differ from the text.
    ids.push_back(QUuid::fromString(QStringLiteral("00000000-0000-0000-c000-000000000000")));
    ids.push_back(QUuid::fromString(QStringLiteral("10000000-0000-0000-0000-000000000000")));
    ids.push_back(QUuid::fromString(QStringLiteral("0000000a-0000-0000-8000-000000000000")));
    ids.push_back(QUuid::fromString(QStringLiteral("00000009-0000-0000-8000-000000000000")));

    const qint64 charge = chargeOf(textItem(QStringLiteral("tie-00")));
    // Room for exactly the twenty tied entries. The texts are padded to two digits so that all
    // cost the same, and each new one then needs exactly one eviction.
    CheckedStore store(qint64(ids.size()) * charge);
    for (size_t i = 0; i < ids.size(); ++i)
        store.save(textItem(QStringLiteral("tie-%1").arg(i, 2, 10, QLatin1Char('0')), at(0), ids[i]));

    std::vector<QUuid> expected = ids;
    std::sort(expected.begin(), expected.end(), [](const QUuid &a, const QUuid &b) { return idText(a) < idText(b); });
    std::vector<QUuid> evicted;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The new entries are later than the tied ones, so none of them is evicted while a tied
        // one remains.
        store.save(textItem(QStringLiteral("new-%1").arg(i, 2, 10, QLatin1Char('0')), at(100)));
        for (const QUuid &id : ids) {
            // Deleted entries stay missing in later rounds, so an identifier is noted only the
            // first time it is gone.
            if (!store->item(id) && std::find(evicted.begin(), evicted.end(), id) == evicted.end())
                evicted.push_back(id);
        }
        // Exactly one more entry must be gone after each save. With two at once, the order between
        // them could not be told.
        ASSERT_EQ(evicted.size(), i + 1);
    }
    EXPECT_EQ(evicted, expected);
}

TEST(InMemoryClipboardStoreTest, PinnedAndHiddenEntriesAreNeverEvicted)
{
    const qint64 charge = chargeOf(textItem(QStringLiteral("item-0")));
    CheckedStore store(3 * charge);
    const ClipboardItem pinned = store.save(textItem(QStringLiteral("item-1"), at(1)));
    const ClipboardItem hidden = store.save(textItem(QStringLiteral("item-2"), at(2)));
    const ClipboardItem plain = store.save(textItem(QStringLiteral("item-3"), at(3)));
    store->togglePin(pinned.id());
    store->updateItemHidden(hidden.id(), true);

    // Two older entries are protected, so the newest of the three saved before has to go.
    store.save(textItem(QStringLiteral("item-4"), at(4)));
    EXPECT_TRUE(store->item(pinned.id()));
    EXPECT_TRUE(store->item(hidden.id()));
    EXPECT_FALSE(store->item(plain.id()));

    // Everything left to evict is protected: nothing changes.
    store->togglePin(store->snapshot(std::nullopt, std::nullopt, std::nullopt, false).items.at(0).id());
    const StoreState before = stateOf(store);
    EXPECT_EQ(store->saveOrUpdate(textItem(QStringLiteral("item-5"), at(5))).error(),
              HistoryCapacityError::protectedItems);
    EXPECT_EQ(stateOf(store), before);

    // Unpinning makes an entry evictable again.
    store->togglePin(pinned.id());
    store.save(textItem(QStringLiteral("item-5"), at(5)));
    EXPECT_FALSE(store->item(pinned.id()));
}

TEST(InMemoryClipboardStoreTest, AnEntryThatCannotFitAloneIsRefused)
{
    // One byte below the 790 that this text costs. Emptying the store could not help, so the error
    // differs from the one for protected entries.
    CheckedStore empty(789);
    EXPECT_EQ(empty->saveOrUpdate(textItem(QStringLiteral("abc"))).error(), HistoryCapacityError::itemTooLarge);
    EXPECT_EQ(empty.inspect().revision(), 0u);

    // The whole image counts, even when another entry already holds it.
    const QByteArray data(2000, 'i');
    const ClipboardItem first = imageItem(data);
    // The limit holds the first entry and its image exactly.
    CheckedStore store(chargeOf(first) + InMemoryClipboardStoreInspector::imageSize(data, std::nullopt));
    store.save(first, data);
    ClipboardItem larger = imageItem(data, at(1), ClipboardItem::computeTextHash(QStringLiteral("x")));
    // The application name raises the metadata above that of the first entry. Together with the
    // full image the new entry exceeds the limit even alone, so evicting the first entry is not
    // tried.
    larger.setSourceAppName(QStringLiteral("Some Application"));
    const StoreState before = stateOf(store);
    EXPECT_EQ(store->saveOrUpdate(larger).error(), HistoryCapacityError::itemTooLarge);
    EXPECT_EQ(stateOf(store), before);
}

TEST(InMemoryClipboardStoreTest, EvictingOneOfTwoEntriesSharingAnImageFreesOnlyItsMetadata)
{
    const QByteArray data(3000, 's');
    const ClipboardItem a = imageItem(data, at(1), ClipboardItem::computeTextHash(QStringLiteral("a")));
    const ClipboardItem b = imageItem(data, at(2), ClipboardItem::computeTextHash(QStringLiteral("b")));
    const ClipboardItem text = textItem(QStringLiteral("some text"), at(3));
    const qint64 image = InMemoryClipboardStoreInspector::imageSize(data, std::nullopt);
    // Room for both image entries and the text, but the text's arrival needs a's metadata.
    CheckedStore store(chargeOf(a) + chargeOf(b) + image + chargeOf(text) - 1);
    store.save(a, data);
    store.save(b);
    store.save(text);
    EXPECT_FALSE(store->item(a.id()));
    EXPECT_TRUE(store->item(b.id()));
    EXPECT_TRUE(store.inspect().holdsImage(*a.imageID()));
    EXPECT_EQ(store.inspect().estimatedBytes(), chargeOf(b) + image + chargeOf(text));

    // When a's metadata is not enough, the image counts as freed only with its last entry.
    const ClipboardItem large = textItem(QString(400, QLatin1Char('l')), at(3));
    ASSERT_GT(chargeOf(large), chargeOf(a));
    // After a is evicted, b, the image and the new text are still one byte over. Evicting b
    // releases the image as well, so the text remains alone. The assertion above makes sure that a
    // and b fit together before that.
    CheckedStore tight(chargeOf(b) + image + chargeOf(large) - 1);
    tight.save(a, data);
    tight.save(b);
    tight.save(large);
    EXPECT_FALSE(tight->item(a.id()));
    EXPECT_FALSE(tight->item(b.id()));
    EXPECT_FALSE(tight.inspect().holdsImage(*a.imageID()));
    EXPECT_EQ(tight.inspect().estimatedBytes(), chargeOf(large));
}

// Copies derived from another entry -------------------------------------------------

TEST(InMemoryClipboardStoreTest, DerivedCopyNeedsItsSourceAsTheCallerSawIt)
{
    CheckedStore store(1 << 20);
    const ClipboardItem source = store.save(textItem(QStringLiteral("source")));
    const QByteArray data(100, 'd');
    const ClipboardItem image = store.save(imageItem(data), data);

    ClipboardItem otherType = source;
    // The item is built anew with the same identifier and hash, so that the type is the only field
    // under test that differs.
    otherType = ClipboardItem(source.id(), ClipboardItemType::link, source.textContent(), source.imageID(),
                              source.contentHash(), source.createdAt(), source.byteSize(), false, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
    ClipboardItem otherHash = source;
    otherHash.setContentHash(ClipboardItem::computeTextHash(QStringLiteral("edited meanwhile")));
    ClipboardItem otherImage = image;
    otherImage.setImageID(QStringLiteral("another image"));
    ClipboardItem gone = textItem(QStringLiteral("deleted"));

    const std::pair<const char *, ClipboardItem> cases[] = {
        {"type differs", otherType},
        {"hash differs", otherHash},
        {"image differs", otherImage},
        {"source is gone", gone},
    };
    // All cases try to save the same text. None may leave it behind, so the save at the end starts
    // from the same history.
    for (const auto &[name, seen] : cases) {
        SCOPED_TRACE(name);
        const StoreState before = stateOf(store);
        EXPECT_EQ(store->saveOrUpdate(textItem(QStringLiteral("copy")), std::nullopt, std::nullopt, seen).error(),
                  HistoryCapacityError::missingItem);
        EXPECT_EQ(stateOf(store), before);
    }
    EXPECT_TRUE(store->saveOrUpdate(textItem(QStringLiteral("copy")), std::nullopt, std::nullopt, source).hasValue());
}

TEST(InMemoryClipboardStoreTest, DerivedCopyNeverEvictsItsSource)
{
    const qint64 charge = chargeOf(textItem(QStringLiteral("item-0")));
    CheckedStore store(3 * charge);
    // All texts here are six characters long and cost the same, so three fill the store and the
    // copy needs one eviction.
    const ClipboardItem owner = store.save(textItem(QStringLiteral("owner1"), at(1)));
    const ClipboardItem next = store.save(textItem(QStringLiteral("item-2"), at(2)));
    store.save(textItem(QStringLiteral("item-3"), at(3)));

    const auto copy = store->saveOrUpdate(textItem(QStringLiteral("copy-4"), at(4)), std::nullopt, std::nullopt, owner);
    ASSERT_TRUE(copy.hasValue());
    // The source is the oldest entry and would be next to go. It is passed over, and the second
    // oldest is evicted instead.
    EXPECT_TRUE(store->item(owner.id()));
    EXPECT_FALSE(store->item(next.id()));

    // With only the owner left to evict, the copy does not fit.
    CheckedStore tight(2 * charge);
    const ClipboardItem alone = tight.save(textItem(QStringLiteral("owner1"), at(1)));
    // The other entry is pinned and the source is unpinned but still excluded for this call, so no
    // room can be made.
    tight->togglePin(tight.save(textItem(QStringLiteral("item-2"), at(2))).id());
    EXPECT_EQ(tight->saveOrUpdate(textItem(QStringLiteral("copy-3"), at(3)), std::nullopt, std::nullopt, alone).error(),
              HistoryCapacityError::protectedItems);
}

TEST(InMemoryClipboardStoreTest, CopyOfAHiddenEntryIsHiddenEvenWhenItRefreshesAVisibleOne)
{
    CheckedStore store(1 << 20);
    ClipboardItem owner = store.save(textItem(QStringLiteral("secret"), at(1)));
    store->updateItemHidden(owner.id(), true);
    // The item is read again after the change, so that the copies below are made from the entry in
    // its hidden state.
    owner = *store->item(owner.id());

    const auto fresh = store->saveOrUpdate(textItem(QStringLiteral("new copy"), at(2)), std::nullopt, std::nullopt, owner);
    ASSERT_TRUE(fresh.hasValue());
    // The new item itself was not hidden; it takes that from its source, so that hidden content
    // does not reappear in a visible copy.
    EXPECT_TRUE(fresh.value().isHidden());

    // The copy equals an entry the user can see: that entry becomes hidden, keeping its id.
    const ClipboardItem visible = store.save(textItem(QStringLiteral("visible"), at(3)));
    // The same text is already stored and visible, so this call refreshes that entry. The hidden
    // state has to carry over in this path too, not only for new entries.
    const auto refreshed =
        store->saveOrUpdate(textItem(QStringLiteral("visible"), at(4)), std::nullopt, std::nullopt, owner);
    ASSERT_TRUE(refreshed.hasValue());
    EXPECT_EQ(refreshed.value().id(), visible.id());
    EXPECT_TRUE(refreshed.value().isHidden());
    EXPECT_TRUE(store->item(visible.id())->isHidden());
}

// Snapshots --------------------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, SnapshotOrdersPinnedThenNewestThenIdentifierText)
{
    CheckedStore store(1 << 20);
    const QUuid low = QUuid::fromString(QStringLiteral("0000000a-0000-4000-8000-000000000000"));
    const QUuid high = QUuid::fromString(QStringLiteral("b0000000-0000-4000-8000-000000000000"));
    const ClipboardItem oldPinned = store.save(textItem(QStringLiteral("last week"), at(-7 * 86400)));
    // Of the two tied entries the one that must come second is saved first, so an order that
    // merely followed saving would fail.
    const ClipboardItem tieHigh = store.save(textItem(QStringLiteral("tie high"), at(0), high));
    const ClipboardItem tieLow = store.save(textItem(QStringLiteral("tie low"), at(0), low));
    const ClipboardItem newest = store.save(textItem(QStringLiteral("a minute ago"), at(60)));
    store->togglePin(oldPinned.id());

    // The pinned entry leads although it is a week older. Then the newest comes, and the tie goes
    // to the identifier that is smaller as text: 0000000A before B0000000.
    const std::vector<QUuid> expected{oldPinned.id(), newest.id(), tieLow.id(), tieHigh.id()};
    EXPECT_EQ(store.order(), expected);
}

TEST(InMemoryClipboardStoreTest, SnapshotFiltersAndCountsEverything)
{
    CheckedStore store(1 << 20);
    ClipboardItem fromEditor = textItem(QStringLiteral("from editor"), at(1));
    fromEditor.setSourceAppBundleId(QStringLiteral("org.example.Editor"));
    fromEditor = store.save(fromEditor);
    const ClipboardItem unknownSource = store.save(textItem(QStringLiteral("unknown source"), at(2)));
    const ClipboardItem link = store.save(ofType(ClipboardItemType::link, QStringLiteral("https://example.org"), at(3)));
    store->togglePin(link.id());
    store->updateItemHidden(unknownSource.id(), true);

    struct Case {
        const char *name;
        std::optional<ClipboardItemType> type;
        std::optional<QString> sourceApp;
        std::optional<bool> isPinned, isHidden;
        std::vector<QUuid> expected;
    };
    // An empty filter lets every entry pass, which differs from false: {} for the pin lists both
    // kinds, false only unpinned entries. Source identifiers are compared exactly, so a difference
    // in case finds nothing.
    const Case cases[] = {
        {"no filter", {}, {}, {}, {}, {link.id(), unknownSource.id(), fromEditor.id()}},
        {"type", ClipboardItemType::text, {}, {}, {}, {unknownSource.id(), fromEditor.id()}},
        {"source", {}, QStringLiteral("org.example.Editor"), {}, {}, {fromEditor.id()}},
        {"source differs in case", {}, QStringLiteral("org.example.editor"), {}, {}, {}},
        {"pinned", {}, {}, true, {}, {link.id()}},
        {"unpinned and visible", {}, {}, false, false, {fromEditor.id()}},
        {"hidden", {}, {}, {}, true, {unknownSource.id()}},
        {"none passes", ClipboardItemType::color, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistorySnapshot snapshot = store->snapshot(std::nullopt, c.type, c.sourceApp, c.isPinned, c.isHidden);
        std::vector<QUuid> ids;
        for (const ClipboardItem &item : snapshot.items)
            ids.push_back(item.id());
        EXPECT_EQ(ids, c.expected);
        // The totals describe the whole history and must not shrink with the filter, even when no
        // entry passes.
        EXPECT_EQ(snapshot.totalCount, 3);
        EXPECT_EQ(snapshot.estimatedBytes, store.inspect().estimatedBytes());
        EXPECT_EQ(snapshot.limitBytes, 1 << 20);
    }
}

// Visible entries are searched in every field listed here. Once hidden, an entry can be found
// through its note alone, so a search does not reveal what was hidden.
TEST(InMemoryClipboardStoreTest, SearchReadsHiddenEntriesThroughTheirNoteOnly)
{
    using Setter = void (ClipboardItem::*)(std::optional<QString>);
    const std::pair<const char *, Setter> fields[] = {
        {"note", &ClipboardItem::setUserNotes},           {"app name", &ClipboardItem::setSourceAppName},
        {"domain", &ClipboardItem::setUrlDomain},         {"path", &ClipboardItem::setFilePath},
        {"colour", &ClipboardItem::setColorHex},          {"text", &ClipboardItem::setTextContent},
    };
    for (const auto &[name, setter] : fields) {
        SCOPED_TRACE(name);
        CheckedStore store(1 << 20);
        ClipboardItem item = textItem(QStringLiteral("plain"));
        (item.*setter)(QStringLiteral("holds Needle here"));
        item = store.save(item);
        store.save(textItem(QStringLiteral("unrelated"), at(1)));

        // The surrounding blanks and the newline are not part of the query, and the case differs
        // from the stored text.
        const HistorySnapshot visible = store->snapshot(QStringLiteral(" NEEDLE\n"));
        ASSERT_EQ(visible.items.size(), 1u);
        EXPECT_EQ(visible.items[0].id(), item.id());
        EXPECT_EQ(visible.totalCount, 2);

        store->updateItemHidden(item.id(), true);
        // The name is turned into a string so that its characters are compared, not the addresses
        // of two literals.
        const size_t expected = std::string(name) == "note" ? 1 : 0;
        EXPECT_EQ(store->snapshot(QStringLiteral("needle")).items.size(), expected);
    }

    CheckedStore store(1 << 20);
    store.save(textItem(QStringLiteral("one")));
    store.save(textItem(QStringLiteral("two"), at(1)));
    // A query of nothing but white space counts as no query and lists everything.
    EXPECT_EQ(store->snapshot(QStringLiteral(" \n\t \r\n")).items.size(), 2u);
    EXPECT_EQ(store->snapshot(QStringLiteral("nothing like it")).items.size(), 0u);
}

// The first run counts how often a search asks whether to stop. Each later run then cancels at one
// of these points, so every place that asks is shown to give up without a result.
TEST(InMemoryClipboardStoreTest, CancelledSnapshotGivesNothingAtEveryCheck)
{
    CheckedStore store(1 << 20);
    for (int i = 0; i < 4; ++i) {
        ClipboardItem item = textItem(QStringLiteral("text %1").arg(i), at(i));
        item.setSourceAppName(QStringLiteral("App"));
        store.save(item);
    }
    // The newest entry is hidden, so the search also passes through the branch that looks at the
    // note only.
    store->updateItemHidden(store->snapshot().items.at(0).id(), true);

    int checks = 0;
    // The counter is positive after each increment, so this callback counts the checks and never
    // cancels.
    ASSERT_TRUE(store->snapshot(QStringLiteral("text"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                [&] { return ++checks < 0; }));
    // Entry, four records, their fields up to the match, the filter pass and the sort.
    EXPECT_GT(checks, 4 + 2 + 2);
    for (int cancelAt = 1; cancelAt <= checks; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        CancellationFlag flag;
        int calls = 0;
        const auto snapshot = store->snapshot(QStringLiteral("text"), std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, [&] {
                                                  if (++calls == cancelAt)
                                                      flag.cancel();
                                                  return flag.isCancelled();
                                              });
        EXPECT_FALSE(snapshot.has_value());
        // The search must stop at the first yes: a further check after the cancellation would
        // raise the count.
        EXPECT_EQ(calls, cancelAt);
    }
}

TEST(InMemoryClipboardStoreTest, SnapshotItemsAreCopies)
{
    CheckedStore store(1 << 20);
    const ClipboardItem item = store.save(textItem(QStringLiteral("copy me")));
    const HistorySnapshot snapshot = store->snapshot();
    store->updateItemNotes(item.id(), QStringLiteral("changed later"));
    store->togglePin(item.id());
    // The snapshot was taken before the note and the pin were set, so it must still show the item
    // as it was saved.
    EXPECT_EQ(snapshot.items.at(0), item);
}

// Item mutations ---------------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, FlagChangesOfUnknownEntriesChangeNothing)
{
    CheckedStore store(1 << 20);
    const ClipboardItem item = store.save(textItem(QStringLiteral("flags")));
    const qint64 estimate = store.inspect().estimatedBytes();
    EXPECT_FALSE(store->togglePin(QUuid::createUuid()));
    EXPECT_FALSE(store->updateItemHidden(QUuid::createUuid(), true));
    EXPECT_FALSE(store->item(QUuid::createUuid()));
    // The only change so far is the save. Neither the failed calls nor the lookup has moved the
    // revision.
    EXPECT_EQ(store.inspect().revision(), 1u);

    EXPECT_TRUE(store->updateItemHidden(item.id(), false)); // already visible: still a change
    EXPECT_TRUE(store->togglePin(item.id()));
    EXPECT_TRUE(store->item(item.id())->isPinned());
    // Setting a flag to the value it already has counts as a change too, so the two successful
    // calls take the revision from 1 to 3.
    EXPECT_EQ(store.inspect().revision(), 3u);
    // Pinning and hiding cost nothing, so flag changes can never push the history over its limit.
    EXPECT_EQ(store.inspect().estimatedBytes(), estimate);
}

TEST(InMemoryClipboardStoreTest, NotesAreChargedAndNeverEvictAnything)
{
    const ClipboardItem probe = textItem(QStringLiteral("noted"));
    // Leaves room for a note of exactly twenty bytes: 20 + 64 = 84 beyond the entry itself.
    CheckedStore store(chargeOf(probe) + 64 + 20);
    const ClipboardItem item = store.save(probe);
    const qint64 bare = store.inspect().estimatedBytes();

    // The note is kept with its blanks and charged for them: seven bytes and 64.
    ASSERT_TRUE(store->updateItemNotes(item.id(), QStringLiteral("  pad  ")).hasValue());
    EXPECT_EQ(store->item(item.id())->userNotes(), QStringLiteral("  pad  "));
    EXPECT_EQ(store.inspect().estimatedBytes(), bare + 7 + 64);

    // A note of nothing but white space removes the note and gives its whole cost back.
    ASSERT_TRUE(store->updateItemNotes(item.id(), QStringLiteral(" \n ")).hasValue());
    EXPECT_EQ(store->item(item.id())->userNotes(), std::nullopt);
    EXPECT_EQ(store.inspect().estimatedBytes(), bare);

    const StoreState before = stateOf(store);
    // Twenty-one bytes need 85 where 84 are free. The note is refused, since a note may not push
    // out other entries.
    EXPECT_EQ(store->updateItemNotes(item.id(), QString(21, QLatin1Char('n'))).error(),
              HistoryCapacityError::notesTooLarge);
    EXPECT_EQ(store->updateItemNotes(QUuid::createUuid(), QStringLiteral("x")).error(),
              HistoryCapacityError::missingItem);
    EXPECT_EQ(stateOf(store), before);
    EXPECT_TRUE(store->updateItemNotes(item.id(), QString(20, QLatin1Char('n'))).hasValue());
    // The refused calls did not count, so just the accepted note of twenty bytes advances the
    // revision.
    EXPECT_EQ(store.inspect().revision(), before.revision + 1);
}

TEST(InMemoryClipboardStoreTest, TextUpdateErrorsLeaveTheStoreAsItWas)
{
    CheckedStore store(1 << 20);
    const ClipboardItem original = store.save(textItem(QStringLiteral("original")));
    const ClipboardItem other = store.save(textItem(QStringLiteral("taken"), at(1)));
    const ClipboardItem link = store.save(ofType(ClipboardItemType::link, QStringLiteral("https://a.example"), at(2)));
    const ClipboardItem color = store.save(ofType(ClipboardItemType::color, QStringLiteral("#FF0000"), at(3)));
    const ClipboardItem file = store.save(ofType(ClipboardItemType::file, QStringLiteral("/tmp/f"), at(4)));
    const QByteArray data(10, 'i');
    const ClipboardItem image = store.save(imageItem(data, at(5)), data);

    // Gives the new text the identifier of an existing entry, because the update finds its target
    // by the identifier of the item passed.
    auto edited = [](const ClipboardItem &of, const QString &text) {
        return textItem(text, at(99), of.id());
    };
    ClipboardItem asLink = ofType(ClipboardItemType::link, QStringLiteral("changed"));
    // ofType creates its own identifier, so the link is built again under that of the original.
    // The entry is then found, and the refusal comes from the type of the new item.
    asLink = ClipboardItem(original.id(), ClipboardItemType::link, asLink.textContent(), std::nullopt,
                           asLink.contentHash(), at(0), 7, false, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
    struct Case {
        const char *name;
        ClipboardItem item;
        QString expectedHash;
        HistoryCapacityError error;
    };
    // Links, colours, files and images are refused even with their correct hash, since only text
    // entries can be edited. The hash is the one the caller last saw; a different one means the
    // entry has changed since.
    const Case cases[] = {
        {"unknown entry", textItem(QStringLiteral("x")), original.contentHash(), HistoryCapacityError::missingItem},
        {"link", edited(link, QStringLiteral("x")), link.contentHash(), HistoryCapacityError::missingItem},
        {"colour", edited(color, QStringLiteral("x")), color.contentHash(), HistoryCapacityError::missingItem},
        {"file", edited(file, QStringLiteral("x")), file.contentHash(), HistoryCapacityError::missingItem},
        {"image", edited(image, QStringLiteral("x")), image.contentHash(), HistoryCapacityError::missingItem},
        {"new item of another type", asLink, original.contentHash(), HistoryCapacityError::missingItem},
        {"stale hash", edited(original, QStringLiteral("x")), other.contentHash(), HistoryCapacityError::historyChanged},
        {"other entry's text", edited(original, QStringLiteral("taken")), original.contentHash(),
         HistoryCapacityError::duplicateContent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoreState before = stateOf(store);
        const auto result = store->updateText(c.item, c.expectedHash);
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), c.error);
        // A refused edit must leave the revision alone as well, otherwise a limit change already
        // planned would become stale for nothing.
        EXPECT_EQ(stateOf(store), before);
    }

    // Too large for what is left under the limit.
    CheckedStore tight(chargeOf(original) + 10);
    const ClipboardItem small = tight.save(original);
    // The text grows from 8 to 16 bytes and the preview with it. That makes 16 more, where only 10
    // are free.
    EXPECT_EQ(tight->updateText(edited(small, QStringLiteral("original").repeated(2)), small.contentHash()).error(),
              HistoryCapacityError::itemTooLarge);
    EXPECT_EQ(tight.inspect().revision(), 1u);
}

TEST(InMemoryClipboardStoreTest, TextUpdateKeepsTheEntryAndDropsItsRichData)
{
    CheckedStore store(1 << 20);
    ClipboardItem rich = textItem(QStringLiteral("before"), at(1));
    rich.setTextFormats(ClipboardTextFormats(QByteArray("{\\rtf1 before}"), QByteArray("<b>before</b>"), std::nullopt));
    rich.setFilePath(QStringLiteral("/from/file"));
    rich.setSourceAppBundleId(QStringLiteral("org.example.Writer"));
    rich.setSourceAppName(QStringLiteral("Writer"));
    // Only the identifier and the hash of this copy are used from here on. The pin, the hidden
    // state and the note set below are not in it.
    rich = store.save(rich);
    store->togglePin(rich.id());
    store->updateItemHidden(rich.id(), true);
    store->updateItemNotes(rich.id(), QStringLiteral("note"));
    store.save(textItem(QStringLiteral("newer"), at(2)));

    // Same text again is allowed.
    ASSERT_TRUE(store->updateText(textItem(QStringLiteral("before"), at(50), rich.id()), rich.contentHash()).hasValue());
    const auto updated = store->updateText(textItem(QStringLiteral("after"), at(50), rich.id()), rich.contentHash());
    ASSERT_TRUE(updated.hasValue());
    const ClipboardItem &entry = updated.value();
    // The returned entry is the stored one, so the checks below hold for both.
    EXPECT_EQ(entry, *store->item(rich.id()));
    EXPECT_EQ(entry.textContent(), QStringLiteral("after"));
    EXPECT_EQ(entry.contentHash(), ClipboardItem::computeTextHash(QStringLiteral("after")));
    EXPECT_EQ(entry.byteSize(), 5);
    // An edit is not a new capture: the time of the new item, 50 s, is ignored and the entry keeps
    // its place in the order.
    EXPECT_EQ(entry.createdAt(), at(1));
    EXPECT_TRUE(entry.isPinned());
    EXPECT_TRUE(entry.isHidden());
    EXPECT_EQ(entry.userNotes(), QStringLiteral("note"));
    EXPECT_EQ(entry.sourceAppName(), QStringLiteral("Writer"));
    EXPECT_EQ(entry.sourceAppBundleId(), QStringLiteral("org.example.Writer"));
    // Formats and path described the old text and would no longer match it, so an edit removes
    // them.
    EXPECT_EQ(entry.textFormats(), std::nullopt);
    EXPECT_EQ(entry.filePath(), std::nullopt);

    // The content index follows the text: the old text is free, the new one deduplicates.
    EXPECT_NE(store.save(textItem(QStringLiteral("before"), at(3))).id(), rich.id());
    EXPECT_EQ(store.save(textItem(QStringLiteral("after"), at(4))).id(), rich.id());
}

TEST(InMemoryClipboardStoreTest, DeleteAndClearAlwaysAdvanceTheRevision)
{
    CheckedStore store(1 << 20);
    const ClipboardItem item = store.save(textItem(QStringLiteral("a")));
    store->togglePin(item.id());
    const ClipboardItem hidden = store.save(textItem(QStringLiteral("b"), at(1)));
    store->updateItemHidden(hidden.id(), true);
    const quint64 revision = store.inspect().revision();

    store->deleteItem(QUuid::createUuid());
    // Deleting an unknown entry advances the revision, unlike a flag change of an unknown entry,
    // which leaves it alone.
    EXPECT_EQ(store.inspect().revision(), revision + 1);
    store->clearAll();
    EXPECT_EQ(store.inspect().revision(), revision + 2);
    // Clearing also removes the pinned and the hidden entry; the protection holds only against
    // eviction.
    EXPECT_EQ(store->snapshot().totalCount, 0);
    EXPECT_EQ(store.inspect().estimatedBytes(), 0);
}

// Memory-limit changes ----------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, LimitChangeIsPlannedThenAppliedOnTheSameRevision)
{
    const qint64 charge = chargeOf(textItem(QStringLiteral("item-0")));
    CheckedStore store(10 * charge);
    std::vector<ClipboardItem> items;
    for (int i = 1; i <= 4; ++i)
        items.push_back(store.save(textItem(QStringLiteral("item-%1").arg(i), at(i))));

    const auto plan = store->limitChangePlan(2 * charge);
    ASSERT_TRUE(plan.hasValue());
    // The plan carries the number of entries that would go and the revision it was made at, here 4
    // after four saves. Making it changes nothing.
    EXPECT_EQ(plan.value(), (HistoryLimitChange{2, store.inspect().revision()}));
    EXPECT_EQ(store->itemsRemovedByLimit(2 * charge).value(), 2);

    // A capture between plan and application: the plan is stale and nothing changes.
    store.save(textItem(QStringLiteral("item-5"), at(5)));
    StoreState before = stateOf(store);
    // The fifth save has moved the revision to 5, so the caller's number of removals may be wrong.
    // The limit is refused instead of removing more than was announced.
    EXPECT_EQ(store->setLimit(2 * charge, plan.value().revision).error(), HistoryCapacityError::historyChanged);
    EXPECT_EQ(stateOf(store), before);

    // So is a deletion of nothing at all.
    const auto second = store->limitChangePlan(2 * charge);
    ASSERT_EQ(second.value().removalCount, 3);
    // No entry was removed and the plan's count is still right, but the revision alone decides, so
    // the plan is stale.
    store->deleteItem(QUuid::createUuid());
    EXPECT_EQ(store->setLimit(2 * charge, second.value().revision).error(), HistoryCapacityError::historyChanged);

    // Planned again, it applies: the three oldest go.
    const auto third = store->limitChangePlan(2 * charge);
    ASSERT_TRUE(store->setLimit(2 * charge, third.value().revision).hasValue());
    EXPECT_EQ(store->snapshot().limitBytes, 2 * charge);
    EXPECT_EQ(store->snapshot().totalCount, 2);
    EXPECT_TRUE(store->item(items[3].id()));
    // Setting the limit removes three entries but counts as one change.
    EXPECT_EQ(store.inspect().revision(), third.value().revision + 1);

    // Raising the limit removes nothing and still counts as a change.
    const auto raise = store->limitChangePlan(100 * charge);
    EXPECT_EQ(raise.value().removalCount, 0);
    ASSERT_TRUE(store->setLimit(100 * charge, raise.value().revision).hasValue());
    EXPECT_EQ(store.inspect().revision(), raise.value().revision + 1);
    EXPECT_EQ(store->snapshot().totalCount, 2);

    // Without an expected revision the limit applies whatever happened.
    store->deleteItem(QUuid::createUuid());
    // With no revision to compare, the stale check is skipped. Room for one entry is left, so the
    // older of the two goes.
    EXPECT_TRUE(store->setLimit(charge, std::nullopt).hasValue());
    EXPECT_EQ(store->snapshot().totalCount, 1);
}

TEST(InMemoryClipboardStoreTest, LimitBelowProtectedEntriesIsRefusedEverywhere)
{
    const qint64 charge = chargeOf(textItem(QStringLiteral("item-0")));
    CheckedStore store(10 * charge);
    const ClipboardItem pinned = store.save(textItem(QStringLiteral("item-1"), at(1)));
    const ClipboardItem hidden = store.save(textItem(QStringLiteral("item-2"), at(2)));
    store.save(textItem(QStringLiteral("item-3"), at(3)));
    store->togglePin(pinned.id());
    store->updateItemHidden(hidden.id(), true);

    const StoreState before = stateOf(store);
    // The two protected entries need twice the charge, and the limit is one byte less. Evicting
    // the third entry could not help, so the plan is refused at once.
    EXPECT_EQ(store->limitChangePlan(2 * charge - 1).error(), HistoryCapacityError::protectedItems);
    EXPECT_EQ(store->itemsRemovedByLimit(2 * charge - 1).error(), HistoryCapacityError::protectedItems);
    // The current revision is passed, so the refusal is due to the protected entries and not to a
    // stale plan.
    EXPECT_EQ(store->setLimit(2 * charge - 1, before.revision).error(), HistoryCapacityError::protectedItems);
    EXPECT_EQ(stateOf(store), before);
    // At exactly twice the charge the protected entries fit, and the one unprotected entry would
    // go.
    EXPECT_EQ(store->limitChangePlan(2 * charge).value().removalCount, 1);
}

// Whole-store properties ---------------------------------------------------------------

TEST(InMemoryClipboardStoreTest, RandomOperationsKeepTheAccountsExact)
{
    // The seed is fixed, so the numbers drawn for the operations come in the same sequence each
    // time. The entry identifiers are created at random and differ between runs.
    std::mt19937 random(20260301);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<QByteArray> images{QByteArray(3000, 'a'), QByteArray(5000, 'b'), QByteArray(800, 'c')};
    // The limit is small against images of 3000 and 5000 bytes and texts of up to a few hundred,
    // so evictions come up as part of normal saving.
    CheckedStore store(40000);
    qint64 clock = 0;
    int saved = 0;
    int refused = 0;

    auto anyItem = [&]() -> std::optional<ClipboardItem> {
        // Reads through raw() because choosing an item changes nothing and needs no check of its
        // own.
        const auto items = store.raw().snapshot().items;
        if (items.empty())
            return std::nullopt;
        return items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        ++clock;
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: {
            // Only 40 words with up to 60 repetitions exist, so the same text comes up again and
            // refreshes an entry. Dividing the clock by three gives neighbouring steps the same
            // capture time, which exercises ties in the eviction order.
            ClipboardItem item = textItem(QStringLiteral("t%1").arg(pick(40)).repeated(1 + pick(60)), at(clock / 3));
            if (pick(3) == 0)
                item.setSourceAppName(QStringLiteral("App %1").arg(pick(3)));
            std::optional<ClipboardItem> source;
            // A quarter of the texts are saved as copies of an existing entry, if there is one.
            // This brings in the excluded source and the inherited hidden state.
            if (pick(4) == 0)
                source = anyItem();
            (store->saveOrUpdate(item, std::nullopt, std::nullopt, source) ? saved : refused) += 1;
            break;
        }
        case 3: {
            const QByteArray &data = images[static_cast<size_t>(pick(3))];
            // Each image can occur under three content hashes, so entries come to share an image.
            // The bytes are passed only half of the time, so an image not yet stored is sometimes
            // refused.
            const int variant = pick(3);
            ClipboardItem item = variant == 0
                ? imageItem(data, at(clock / 3))
                : imageItem(data, at(clock / 3), ClipboardItem::computeTextHash(QString::number(variant)));
            const bool ok = bool(store->saveOrUpdate(item, pick(2) ? std::optional(data) : std::nullopt,
                                                     pick(2) ? std::optional(data.left(50)) : std::nullopt));
            (ok ? saved : refused) += 1;
            break;
        }
        case 4:
            if (auto item = anyItem())
                store->togglePin(item->id());
            break;
        case 5:
            if (auto item = anyItem())
                store->updateItemHidden(item->id(), pick(2) == 0);
            break;
        case 6:
            // Zero repetitions give an empty note, which removes the note; long ones can be
            // refused for lack of room.
            if (auto item = anyItem())
                store->updateItemNotes(item->id(), QStringLiteral("n").repeated(pick(300)));
            break;
        case 7:
            if (auto item = anyItem()) {
                const QString text = QStringLiteral("t%1").arg(pick(40)).repeated(1 + pick(60));
                // The current hash is passed, so the refusals here come from the type, a duplicate
                // text or the limit, not from a stale hash.
                store->updateText(textItem(text, at(0), item->id()), item->contentHash());
            }
            break;
        case 8:
            if (auto item = anyItem())
                store->deleteItem(item->id());
            break;
        case 9:
            if (pick(10) == 0) {
                // Limits range from 10000 to 49999, so the history is made to shrink as well as
                // grow. Planning can fail when protected entries exceed the limit, and then
                // nothing is applied.
                const auto plan = store->limitChangePlan(10000 + pick(40000));
                if (plan)
                    store->setLimit(10000 + pick(40000), plan.value().revision);
            } else if (pick(30) == 0) {
                store->clearAll();
            }
            break;
        }
        // Stops at the first broken step. The trace then names the operation at fault, and later
        // steps do not repeat the same error.
        if (HasFailure())
            return;
    }
    // Both outcomes were exercised.
    EXPECT_GT(saved, 500);
    EXPECT_GT(refused, 50);
}

TEST(InMemoryClipboardStoreTest, ConcurrentCallersSeeWholeOperations)
{
    // The store is used directly, without a check after each call. The invariants are checked
    // once, when all threads have ended.
    InMemoryClipboardStore store(200000);
    std::atomic<bool> done = false;
    std::atomic<int> snapshots = 0;
    std::thread reader([&] {
        while (!done) {
            const HistorySnapshot snapshot = store.snapshot(QStringLiteral("item"));
            // Every snapshot sees a consistent history: each kept item is a whole record.
            for (const ClipboardItem &item : snapshot.items)
                ASSERT_EQ(item.contentHash(), ClipboardItem::computeTextHash(*item.textContent()));
            ++snapshots;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&store, w] {
            for (int i = 0; i < 400; ++i) {
                // Each writer has its own 150 texts and goes through them more than twice, so
                // later saves refresh entries or bring back deleted ones. At about 800 each, the
                // texts of all three writers exceed the limit, so one writer can evict the entry
                // of another between its save and its next call.
                const auto saved = store.saveOrUpdate(textItem(QStringLiteral("item %1 %2").arg(w).arg(i % 150), at(i)));
                // A save can be refused once pinned entries fill the store, so the result is
                // tested before its value is read.
                if (saved && i % 7 == 0)
                    store.togglePin(saved.value().id());
                if (saved && i % 5 == 0)
                    store.deleteItem(saved.value().id());
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    // Set only after all writers have ended, so the reader keeps taking snapshots for as long as
    // they run. Joining it as well leaves a single thread for the final check.
    done = true;
    reader.join();
    EXPECT_GT(snapshots.load(), 0);
    EXPECT_EQ(InMemoryClipboardStoreInspector(store).invariantViolations(), QStringList());
}

} // namespace
} // namespace vanto
