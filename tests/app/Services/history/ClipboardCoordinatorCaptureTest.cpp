/*
 * Feeds clipboard payloads to the coordinator and checks what reaches the store, the published
 * list, the selection and the notices. Payloads enter through handleCapturedPayload(), the
 * harness's capture(), or the monitor's poll and callbacks. Images, large texts and long file
 * lists are first prepared on a worker, and a later copy waits behind them, so tests wait until
 * hasPendingCaptures() is false before they read the store. A stored item leads to a reload, which
 * publishes a new list; capturedCount and blockedCount tell stored, dropped and refused payloads
 * apart.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Storage/HistorySearchMatcher.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Services/CapturePauseController.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;

namespace {

// Rich text that carries RTF alone, so its formats add exactly the length of rtf to the byte size:
// rtfOnly("r") adds 1.
ClipboardTextFormats rtfOnly(const QByteArray &rtf)
{
    return ClipboardTextFormats(rtf, std::nullopt, std::nullopt);
}

// The fields a stored item must show. An empty optional is checked too: the item must not have
// that value.
struct ExpectedItem {
    ClipboardItemType type;
    std::optional<QString> textContent;
    QString contentHash;
    qint64 byteSize;
    std::optional<QString> urlDomain;
    std::optional<QString> filePath;
    std::optional<QString> colorHex;
    std::optional<ClipboardTextFormats> textFormats;
};

// Three outcomes are possible: expected set means stored, expected empty with refused false means
// dropped in silence, and refused true means not stored with one blocked flash.
struct CaptureCase {
    const char *name;
    Payload::Content content;
    std::optional<ExpectedItem> expected; // none: not stored, without a notice
    bool refused = false;                 // not stored, and refused with the red flash
};

std::vector<CaptureCase> captureCases()
{
    const QString spaced = QStringLiteral("  Grüße, world \n");
    // Spaces around the address: the stored link is trimmed, its hash and size are not.
    const QString link = QStringLiteral("  https://example.org/a?b=1 ");
    // A scheme with no host behind it, so it must stay text and keep its spaces.
    const QString noHost = QStringLiteral(" https:// ");
    const ClipboardTextFormats formats(QByteArray("{\\rtf1 x}"), QByteArray("<b>x</b>"), std::nullopt);
    // Large enough to be hashed and measured on the worker.
    const QString large = QStringLiteral(" Grüße\r\n").repeated(64 * 1024);
    // 8192 lines of 42 characters each, 344064 in all, matching the "8192 files" label of its
    // case.
    const QString longList = QStringLiteral("/tmp/a folder/with a long name/a file.txt\n").repeated(8 * 1024);
    // Braces left empty in an ExpectedItem stand for optionals without a value, in the order
    // domain, path, colour, formats.
    return {
        {"large text keeps its spaces", Payload::Text{large},
         ExpectedItem{ClipboardItemType::text, large, ClipboardItem::computeTextHash(large), large.toUtf8().size(),
                      {}, {}, {}, {}}},
        {"large rich text", Payload::RichText{large, formats},
         ExpectedItem{ClipboardItemType::text, large, ClipboardItem::computeFormattedTextHash(large, formats),
                      large.toUtf8().size() + formats.byteCount(), {}, {}, {}, formats}},
        {"plain text keeps its spaces", Payload::Text{spaced},
         ExpectedItem{ClipboardItemType::text, spaced, ClipboardItem::computeTextHash(spaced), spaced.toUtf8().size(),
                      {}, {}, {}, {}}},
        {"blank text is dropped", Payload::Text{QStringLiteral(" \n\t ")}, std::nullopt},
        {"plain text that looks like a link stays text", Payload::Text{QStringLiteral("https://example.org")},
         ExpectedItem{ClipboardItemType::text, QStringLiteral("https://example.org"),
                      ClipboardItem::computeTextHash(QStringLiteral("https://example.org")), 19, {}, {}, {}, {}}},
        {"rich text address becomes a trimmed link with its formats", Payload::RichText{link, formats},
         ExpectedItem{ClipboardItemType::link, link.trimmed(), ClipboardItem::computeFormattedTextHash(link, formats),
                      link.toUtf8().size() + formats.byteCount(), QStringLiteral("example.org"), {}, {}, formats}},
        {"rich text address without a host stays untrimmed text", Payload::RichText{noHost, rtfOnly("r")},
         ExpectedItem{ClipboardItemType::text, noHost, ClipboardItem::computeFormattedTextHash(noHost, rtfOnly("r")),
                      noHost.toUtf8().size() + 1, {}, {}, {}, rtfOnly("r")}},
        {"upper-case scheme is not a link", Payload::RichText{QStringLiteral("HTTP://example.org"), rtfOnly("r")},
         ExpectedItem{ClipboardItemType::text, QStringLiteral("HTTP://example.org"),
                      ClipboardItem::computeFormattedTextHash(QStringLiteral("HTTP://example.org"), rtfOnly("r")), 19,
                      {}, {}, {}, rtfOnly("r")}},
        {"rich text hex colour becomes a colour with its formats", Payload::RichText{QStringLiteral(" #ff8800\n"), formats},
         ExpectedItem{ClipboardItemType::color, QStringLiteral("#FF8800"),
                      ClipboardItem::computeFormattedTextHash(QStringLiteral(" #ff8800\n"), formats),
                      9 + formats.byteCount(), {}, {}, QStringLiteral("#FF8800"), formats}},
        {"blank rich text is dropped", Payload::RichText{QStringLiteral("   "), formats}, std::nullopt},
        {"link", Payload::Link{QStringLiteral("https://example.org/x"), QStringLiteral("example.org")},
         ExpectedItem{ClipboardItemType::link, QStringLiteral("https://example.org/x"),
                      ClipboardItem::computeTextHash(QStringLiteral("https://example.org/x")), 21,
                      QStringLiteral("example.org"), {}, {}, {}}},
        {"files", Payload::File{QStringLiteral("/tmp/a.txt\n/tmp/b.txt"), QStringLiteral("2 files"), 42},
         ExpectedItem{ClipboardItemType::file, QStringLiteral("2 files"),
                      ClipboardItem::computeTextHash(QStringLiteral("/tmp/a.txt\n/tmp/b.txt")), 42, {},
                      QStringLiteral("/tmp/a.txt\n/tmp/b.txt"), {}, {}}},
        {"a long file list", Payload::File{longList, QStringLiteral("8192 files"), 7},
         ExpectedItem{ClipboardItemType::file, QStringLiteral("8192 files"), ClipboardItem::computeTextHash(longList), 7, {},
                      longList, {}, {}}},
        {"colour", Payload::Color{QStringLiteral("#112233")},
         ExpectedItem{ClipboardItemType::color, QStringLiteral("#112233"),
                      ClipboardItem::computeTextHash(QStringLiteral("#112233")), 7, {}, {}, QStringLiteral("#112233"), {}}},
        {"empty image is dropped", Payload::Image{QByteArray(), std::nullopt}, std::nullopt},
        {"undecodable image is refused", Payload::Image{QByteArray("not an image at all"), std::nullopt}, std::nullopt,
         true},
        {"image cut short is refused", Payload::Image{encodedImage("PNG", QSize(400, 200)).first(200), std::nullopt},
         std::nullopt, true},
    };
}

} // namespace

TEST(ClipboardCoordinatorCaptureTest, EachPayloadBecomesTheItemOfItsKind)
{
    for (const CaptureCase &c : captureCases()) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        // Read before the copy is handed in; createdAt must match it even when a worker prepares
        // the payload.
        const QDateTime now = h.time.now();
        h.manager->handleCapturedPayload(
            Payload{c.content, QStringLiteral("org.example.editor"), QStringLiteral("Editor")});
        // Large texts, long lists and images are stored only after the worker is done; reading the
        // store earlier could find nothing.
        ASSERT_TRUE(waitUntil([&h] { return !h.coordinator().hasPendingCaptures(); }));
        if (!c.expected) {
            EXPECT_TRUE(h.stored().empty());
            EXPECT_EQ(h.capturedCount, 0);
            // A refused payload raises the blocked count once, a dropped one leaves it at 0, and
            // neither sets a notice.
            EXPECT_EQ(h.blockedCount, c.refused ? 1 : 0);
            EXPECT_FALSE(h.manager->historyNotice());
            continue;
        }
        ASSERT_EQ(h.stored().size(), 1u);
        const ClipboardItem item = h.stored().front();
        const ExpectedItem &e = *c.expected;
        EXPECT_EQ(item.type(), e.type);
        EXPECT_EQ(item.textContent(), e.textContent);
        // The item's presentation must equal one computed afresh from the whole expected text.
        EXPECT_EQ(item.textPresentation(), ClipboardTextPresentation(e.textContent));
        EXPECT_EQ(item.contentHash(), e.contentHash);
        EXPECT_EQ(item.byteSize(), e.byteSize);
        EXPECT_EQ(item.urlDomain(), e.urlDomain);
        EXPECT_EQ(item.filePath(), e.filePath);
        EXPECT_EQ(item.colorHex(), e.colorHex);
        EXPECT_EQ(item.textFormats(), e.textFormats);
        EXPECT_FALSE(item.imageID());
        EXPECT_EQ(item.sourceAppBundleId(), QStringLiteral("org.example.editor"));
        EXPECT_EQ(item.sourceAppName(), QStringLiteral("Editor"));
        EXPECT_EQ(item.createdAt(), now);
        EXPECT_FALSE(item.isPinned());
        EXPECT_FALSE(item.isHidden());
        EXPECT_FALSE(item.userNotes());
        EXPECT_EQ(h.capturedCount, 1);
        EXPECT_EQ(h.blockedCount, 0);
    }
}

TEST(ClipboardCoordinatorCaptureTest, AnImageIsStoredWithItsBytesThumbnailAndSourceFile)
{
    CoordinatorHarness h;
    const QByteArray png = encodedImage("PNG", QSize(400, 200));
    ASSERT_TRUE(h.capture(Payload::Image{png, QStringLiteral("/home/u/shot.png")}));
    ASSERT_EQ(h.stored().size(), 1u);
    const ClipboardItem item = h.stored().front();
    EXPECT_EQ(item.type(), ClipboardItemType::image);
    EXPECT_EQ(item.contentHash(), ClipboardItem::computeImageHash(png));
    // The image hash doubles as the key under which the store keeps the image bytes and the
    // thumbnail.
    EXPECT_EQ(item.imageID(), item.contentHash());
    EXPECT_EQ(item.byteSize(), png.size());
    EXPECT_EQ(item.filePath(), QStringLiteral("/home/u/shot.png"));
    EXPECT_FALSE(item.textContent());
    EXPECT_EQ(h.store->imageData(*item.imageID()), png);
    const std::optional<QByteArray> thumbnail = h.store->thumbnailData(*item.imageID());
    ASSERT_TRUE(thumbnail);
    const QImage small = QImage::fromData(*thumbnail);
    // The longer side is scaled to the limit: the 400 by 200 source is twice as wide as high, so
    // its width sets the scale.
    EXPECT_EQ(std::max(small.width(), small.height()), ClipboardCoordinator::thumbnailPixelSize);
}

// The image is decoded and hashed on a worker; a copy handed in meanwhile waits behind it, so
// that the history keeps the order of the copies.
TEST(ClipboardCoordinatorCaptureTest, AnImageIsStoredOncePreparedAndLaterCopiesWaitBehindIt)
{
    CoordinatorHarness h;
    const QByteArray png = encodedImage("PNG", QSize(1200, 800));
    const int published = h.publishCount;
    // The clock moves before each copy, giving the image an earlier time than the text although
    // both are stored later.
    h.time.advance(std::chrono::seconds(1));
    h.manager->handleCapturedPayload(Payload{Payload::Image{png, std::nullopt}, {}, {}});
    h.time.advance(std::chrono::seconds(1));
    h.manager->handleCapturedPayload(Payload{Payload::Text{QStringLiteral("after the image")}, {}, {}});
    EXPECT_TRUE(h.stored().empty()) << "nothing is decoded on the GUI thread";
    EXPECT_EQ(h.capturedCount, 0);
    EXPECT_TRUE(h.coordinator().hasPendingCaptures());

    ASSERT_TRUE(waitUntil([&h] { return !h.coordinator().hasPendingCaptures(); }));
    EXPECT_EQ(h.capturedCount, 2);
    const std::vector<ClipboardItem> stored = h.stored();
    ASSERT_EQ(stored.size(), 2u);
    // The store lists the newest entry first, so the text that was copied last is at 0.
    EXPECT_EQ(stored[0].textContent(), QStringLiteral("after the image"));
    EXPECT_EQ(stored[1].type(), ClipboardItemType::image);
    EXPECT_EQ(stored[1].contentHash(), ClipboardItem::computeImageHash(png));
    EXPECT_LT(stored[1].createdAt(), stored[0].createdAt()) << "an entry keeps the time of its copy";
    // The second reload supersedes the first: one list with both.
    ASSERT_TRUE(h.waitForPublish(published + 1));
    ASSERT_EQ(h.manager->items().size(), 2);
    EXPECT_EQ(h.manager->items().front().textContent(), QStringLiteral("after the image"));
    EXPECT_EQ(h.manager->selectedIndex(), 0);
}

// A result that comes back after the capture was paused, the history cleared or the facade
// released stores nothing, and neither does a copy queued behind it.
TEST(ClipboardCoordinatorCaptureTest, AnImageStillBeingPreparedIsDroppedByAPauseAClearOrTheFacadeGoing)
{
    const QByteArray png = encodedImage("PNG", QSize(600, 400));
    // The meanwhile step runs after both payloads are handed in and before the main thread takes
    // back the worker's result.
    struct Case {
        const char *name;
        std::function<void(CoordinatorHarness &)> meanwhile;
    };
    const Case cases[] = {
        {"pause", [](CoordinatorHarness &h) { h.manager->capturePauseController().pauseIndefinitely(); }},
        {"clear all", [](CoordinatorHarness &h) { h.coordinator().clearAll(); }},
        {"facade released", [](CoordinatorHarness &h) { h.manager.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        h.manager->handleCapturedPayload(Payload{Payload::Image{png, std::nullopt}, {}, {}});
        h.manager->handleCapturedPayload(Payload{Payload::Text{QStringLiteral("queued")}, {}, {}});
        c.meanwhile(h);
        // The released facade leaves no manager to settle, so only the event rounds below run for
        // that case.
        if (h.manager) {
            h.settle();
            EXPECT_FALSE(h.coordinator().hasPendingCaptures());
        }
        // Whatever the worker still hands back reaches nothing.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        EXPECT_TRUE(h.stored().empty());
        EXPECT_EQ(h.capturedCount, 0);
        EXPECT_EQ(h.blockedCount, 0);
    }
}

TEST(ClipboardCoordinatorCaptureTest, AnImageAsLongAsTheLimitIsTooLargeOneByteLessIsNot)
{
    CoordinatorHarness h;
    h.settings->setHistoryMemoryLimitMB(1);
    const qint64 limit = 1048576;
    // PNG decoding stops at the end of the image, so padding with zero bytes sets the exact size
    // without spoiling the picture. The data ends up 1048576 bytes long, which is the 1 MB limit
    // itself.
    QByteArray atLimit = encodedImage("PNG");
    atLimit.append(QByteArray(limit - atLimit.size(), '\0')); // trailing bytes after the image end

    // The refusal is visible without any wait, so the size check happens before the image goes to
    // the worker.
    h.manager->handleCapturedPayload(Payload{Payload::Image{atLimit, std::nullopt}, {}, {}});
    EXPECT_TRUE(h.stored().empty());
    EXPECT_EQ(h.manager->historyNotice(), HistoryNotice::itemTooLarge);
    EXPECT_EQ(h.blockedCount, 1);
    EXPECT_EQ(h.capturedCount, 0);

    // 1048575 bytes, one below the limit, must pass.
    atLimit.chop(1);
    ASSERT_TRUE(h.capture(Payload::Image{atLimit, std::nullopt}));
    EXPECT_EQ(h.stored().size(), 1u);
    EXPECT_FALSE(h.manager->historyNotice()) << "a successful capture clears the notice";
}

TEST(ClipboardCoordinatorCaptureTest, RefusedSavesSetTheirNoticeWithoutReloading)
{
    // Room for a few short texts only.
    CoordinatorHarness h(3000);
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("pinned")}));
    h.store->togglePin(h.stored().front().id());
    // Read after the first capture and the pin, so that a reload caused by the refused saves would
    // show as a higher count.
    const int published = h.publishCount;

    // Too large even for an empty history, so the notice is itemTooLarge; the second text gets
    // capacity instead.
    h.manager->handleCapturedPayload(Payload{Payload::Text{QString(3000, QLatin1Char('x'))}, {}, {}});
    EXPECT_EQ(h.manager->historyNotice(), HistoryNotice::itemTooLarge);
    EXPECT_EQ(h.blockedCount, 1);

    // Fits alone, but only by evicting the pinned entry.
    h.manager->handleCapturedPayload(Payload{Payload::Text{QString(1800, QLatin1Char('y'))}, {}, {}});
    EXPECT_EQ(h.manager->historyNotice(), HistoryNotice::capacity);
    EXPECT_EQ(h.blockedCount, 2);
    EXPECT_EQ(h.capturedCount, 1);

    h.settle();
    EXPECT_EQ(h.publishCount, published) << "a refused save reloads nothing";

    // A short text still fits beside the pinned entry, and storing it clears the notice.
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("small")}));
    EXPECT_FALSE(h.manager->historyNotice());
}

TEST(ClipboardCoordinatorCaptureTest, WhilePausedAPayloadIsDroppedWithoutFlashOrNotice)
{
    CoordinatorHarness h;
    // The pause is enforced twice: the monitor is told not to capture, and a payload handed in all
    // the same is dropped by the coordinator.
    h.manager->capturePauseController().pauseIndefinitely();
    EXPECT_FALSE(h.monitor->shouldCapture());
    h.manager->handleCapturedPayload(Payload{Payload::Text{QStringLiteral("secret")}, {}, {}});
    EXPECT_TRUE(h.stored().empty());
    EXPECT_EQ(h.capturedCount, 0);
    EXPECT_EQ(h.blockedCount, 0);
    EXPECT_FALSE(h.manager->historyNotice());

    h.manager->capturePauseController().resume();
    EXPECT_TRUE(h.monitor->shouldCapture());
    EXPECT_TRUE(h.capture(Payload::Text{QStringLiteral("later")}));
}

TEST(ClipboardCoordinatorCaptureTest, TheMonitorIsWiredToTheCoordinator)
{
    CoordinatorHarness h;
    h.settings->setHistoryMemoryLimitMB(64);
    // 64 MB of 1048576 bytes each, 67108864 in all. The monitor is asked after the change, so it
    // must follow the live setting instead of a value from construction.
    EXPECT_EQ(h.monitor->captureByteLimit(), qint64(64) * 1048576);
    h.settings->setIgnoreSensitiveContent(false);
    h.settings->setExcludedAppBundleIds({QStringLiteral("org.example.vault")});
    const ClipboardPrivacySettings privacy = h.monitor->privacySettings();
    EXPECT_FALSE(privacy.ignoreSensitiveContent);
    EXPECT_EQ(privacy.excludedAppBundleIds, QStringList{QStringLiteral("org.example.vault")});

    // A copy of another application, through the monitor's poll.
    h.monitor->start();
    h.fakePasteboard.simulateCopy(QStringLiteral("from the poll"));
    // The monitor polls by the harness's clock, so time has to be advanced before it sees the
    // copy.
    h.time.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(h.waitForPublish());
    ASSERT_EQ(h.manager->items().size(), 1);
    EXPECT_EQ(h.manager->items().front().textContent(), QStringLiteral("from the poll"));

    // Each callback raises the blocked count by one; the first also sets the itemTooLarge notice.
    h.monitor->onPayloadTooLarge();
    EXPECT_EQ(h.manager->historyNotice(), HistoryNotice::itemTooLarge);
    EXPECT_EQ(h.blockedCount, 1);
    h.monitor->onPayloadBlocked();
    EXPECT_EQ(h.blockedCount, 2);
}

TEST(ClipboardCoordinatorCaptureTest, AfterTheFacadeIsGoneTheMonitorCallsIntoNothing)
{
    CoordinatorHarness h;
    // This second owner keeps the monitor alive whatever the release of the facade does, so its
    // callbacks can still be called.
    std::shared_ptr<ClipboardMonitor> monitor = h.monitor;
    h.manager.reset();
    // With no coordinator behind it the monitor gets the answers false and 0.
    EXPECT_FALSE(monitor->shouldCapture());
    EXPECT_EQ(monitor->captureByteLimit(), 0);
    monitor->onPayloadCaptured(Payload{Payload::Text{QStringLiteral("late")}, {}, {}});
    monitor->onPayloadTooLarge();
    monitor->onPayloadBlocked();
    EXPECT_TRUE(h.stored().empty());
    EXPECT_EQ(h.blockedCount, 0);
}

TEST(ClipboardCoordinatorCaptureTest, TheStoredRowIsSelectedAfterACapture)
{
    CoordinatorHarness h;
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("first")}));
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("second")}));
    ASSERT_TRUE(h.capture(Payload::Color{QStringLiteral("#123456")}));
    ASSERT_EQ(h.manager->items().size(), 3);
    // The newest is first: the colour at 0, second at 1, first at 2.
    const QUuid firstID = h.manager->items()[2].id();
    EXPECT_EQ(h.manager->selectedIndex(), 0);

    // Moved off the top, so that the return to 0 after the next capture cannot be a leftover.
    h.manager->setSelectedIndex(1);
    // The same content again: the stored entry moves to the top and is selected there.
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("first")}));
    ASSERT_EQ(h.manager->items().size(), 3);
    EXPECT_EQ(h.manager->items()[0].id(), firstID);
    EXPECT_EQ(h.manager->selectedIndex(), 0);

    // A filter that hides the new entry: the selection stays as the reload repaired it.
    h.manager->setSelectedFilterType(ClipboardItemType::color);
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(h.waitForPublish());
    ASSERT_EQ(h.manager->items().size(), 1);
    EXPECT_EQ(h.manager->selectedIndex(), 0);
    // Stored, but not in the list, which shows colours only; the selection stays on the colour.
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("third")}));
    EXPECT_EQ(h.manager->items().size(), 1);
    EXPECT_EQ(h.manager->selectedItem()->colorHex(), QStringLiteral("#123456"));
}

// The history keeps each text once: the published list and the view model hold the very bytes
// the store holds, not copies of them, and the store keeps no second form of an ASCII text.
TEST(ClipboardCoordinatorCaptureTest, ThePublishedListSharesTheStoredTextBytes)
{
    // 10240 letters and 6 more characters, all ASCII, so one byte each in UTF-8.
    const QString ascii = QString(QByteArray(10 * 1024, 'a') + " ascii");
    const QString accented = QStringLiteral("Grüße ").repeated(1000);
    const ClipboardTextFormats formats(QByteArray("{\\rtf1 x}"), std::nullopt, std::nullopt);
    const struct {
        const char *name;
        Payload::Content content;
    } cases[] = {
        {"ascii text", Payload::Text{ascii}},
        {"text beyond ascii", Payload::Text{accented}},
        {"rich text", Payload::RichText{ascii + QStringLiteral(" rich"), formats}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        ASSERT_TRUE(h.capture(c.content));
        ASSERT_EQ(h.manager->items().size(), 1);
        const ClipboardItem &published = h.manager->items().constFirst();
        const std::optional<ClipboardItem> stored = h.store->item(published.id());
        ASSERT_TRUE(stored && stored->textContentUtf8() && published.textContentUtf8());
        // These comparisons are of addresses, not contents: equal pointers mean one shared buffer
        // in the store, the list and the view model.
        EXPECT_EQ(published.textContentUtf8()->constData(), stored->textContentUtf8()->constData());
        const std::optional<ClipboardItem> shown = h.manager->viewModel().selectedItem();
        ASSERT_TRUE(shown && shown->textContentUtf8());
        EXPECT_EQ(shown->textContentUtf8()->constData(), stored->textContentUtf8()->constData());
        // Held at its UTF-8 size, not in a larger buffer kept from encoding.
        EXPECT_EQ(stored->textContentUtf8()->capacity(), stored->textContentUtf8()->size());
    }
}

// A list of files arrives parsed from the capture worker: no holder of the item parses its
// reference text again on the GUI thread.
TEST(ClipboardCoordinatorCaptureTest, AFileListKeepsTheFilesTheWorkerParsed)
{
    // The paths contain spaces, # and ?; entry 3 is "/tmp/with space 3/#3?.txt". In a URL, # and ?
    // end the path unless they are encoded, so these names would be cut short by plain pasting.
    QList<QUrl> urls;
    for (int i = 0; i < 50; ++i)
        urls << FileReferenceCodec::fileURL(QStringLiteral("/tmp/with space %1/#%2?.txt").arg(i).arg(i));
    CoordinatorHarness h;
    // The counter is compared again at the very end: neither the capture nor the fileURLs() calls
    // may decode the reference text.
    const quint64 decodesBefore = FileReferenceCodec::decodeCount();
    // The last member gives the files already parsed, next to their encoded text.
    ASSERT_TRUE(h.capture(Payload::File{FileReferenceCodec::encode(urls), QStringLiteral("50 files"), 0, urls}));
    ASSERT_EQ(h.manager->items().size(), 1);
    const std::optional<ClipboardItem> stored = h.store->item(h.manager->items().constFirst().id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fileURLs(), urls);
    EXPECT_EQ(h.manager->items().constFirst().fileURLs(), urls);
    EXPECT_EQ(FileReferenceCodec::decodeCount(), decodesBefore);
}

// Encoding, hashing and (when the reader did not) parsing a long file list run on the capture
// worker: with the worker held, the GUI thread has stored nothing of it.
TEST(ClipboardCoordinatorCaptureTest, ALongFileListIsPreparedOnTheWorker)
{
    QList<QUrl> urls;
    for (int i = 0; i < 12000; ++i)
        urls << FileReferenceCodec::fileURL(QStringLiteral("/tmp/folder %1/file-%2.txt").arg(i % 7).arg(i));
    const QString reference = FileReferenceCodec::encode(urls);
    // The test means something only for a list long enough to go to the worker, so its length is
    // asserted first.
    ASSERT_GE(reference.size(), 256 * 1024);
    for (const bool parsed : {true, false}) {
        SCOPED_TRACE(parsed ? "parsed by the reader" : "not parsed");
        CoordinatorHarness h;
        // Declared after the harness, so that the worker is let go before the harness goes.
        struct Gate {
            std::promise<void> promise;
            // A shared_future can be copied, so the queued job holds its own copy.
            std::shared_future<void> opened = promise.get_future().share();
            bool open = false;
            void release()
            {
                // release() is called by the test and again by the destructor; exchange lets only
                // the first call through, as a second set_value() would throw.
                if (!std::exchange(open, true))
                    promise.set_value();
            }
            // Also opens the gate when an ASSERT leaves the test early; otherwise the worker would
            // wait for ever.
            ~Gate() { release(); }
        } gate;
        // Goes into the queue ahead of the payload and holds the worker until the gate opens.
        h.coordinator().captureImageQueue().async([opened = gate.opened] { opened.wait(); });
        h.manager->handleCapturedPayload(
            Payload{Payload::File{reference, QStringLiteral("12000 files"), 0, parsed ? urls : QList<QUrl>()}, {}, {}});
        EXPECT_TRUE(h.stored().empty());
        EXPECT_TRUE(h.coordinator().hasPendingCaptures());

        gate.release();
        ASSERT_TRUE(waitUntil([&h] { return !h.coordinator().hasPendingCaptures(); }));
        ASSERT_EQ(h.stored().size(), 1u);
        const ClipboardItem item = h.stored().front();
        EXPECT_EQ(item.contentHash(), ClipboardItem::computeTextHash(reference));
        EXPECT_EQ(item.filePath(), reference);
        // Taken after the worker is done, so its own parse of the unparsed list does not count;
        // from here on no call may decode.
        const quint64 decodes = FileReferenceCodec::decodeCount();
        EXPECT_EQ(item.fileURLs(), urls);
        ASSERT_TRUE(waitUntil([&h] { return h.manager->items().size() == 1; }));
        EXPECT_EQ(h.manager->items().constFirst().fileURLs(), urls);
        EXPECT_EQ(FileReferenceCodec::decodeCount(), decodes) << "the worker's files travel with the item";
    }
}

// A text read from the clipboard is kept in the very bytes it arrived in, small or large (then
// hashed and measured on the worker), plain or rich.
TEST(ClipboardCoordinatorCaptureTest, ATextKeepsTheBytesItArrivedIn)
{
    const QByteArray small = "small copy";
    // 11 bytes repeated 40960 times make 450560 bytes; the é and the line ends would reveal a text
    // that was rewritten on the way.
    const QByteArray large = QByteArray("a copy \xc3\xa9\r\n").repeated(40 * 1024);
    const ClipboardTextFormats formats(QByteArray("{\\rtf1 x}"), std::nullopt, std::nullopt);
    const struct {
        const char *name;
        QByteArray bytes;
        bool rich;
    } cases[] = {{"small", small, false}, {"large", large, false}, {"large rich", large, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        const ClipboardText text = ClipboardText::fromUtf8(c.bytes);
        // The two payload types need a common type in the conditional, so the rich one is
        // converted to Content explicitly.
        ASSERT_TRUE(h.capture(c.rich ? Payload::Content(Payload::RichText{text, formats}) : Payload::Text{text}));
        const ClipboardItem stored = h.stored().front();
        ASSERT_TRUE(stored.textContentUtf8());
        // Equal addresses mean that the stored text is the arrived buffer itself, not a copy.
        EXPECT_EQ(stored.textContentUtf8()->constData(), c.bytes.constData());
        // The same text as a QString must give the same presentation and hash, so the form in
        // which a text arrived does not affect its identity.
        const QString string = QString::fromUtf8(c.bytes);
        EXPECT_EQ(stored.textPresentation(), ClipboardTextPresentation(string));
        EXPECT_EQ(stored.contentHash(), c.rich ? ClipboardItem::computeFormattedTextHash(string, formats)
                                               : ClipboardItem::computeTextHash(string));
    }
}

// Folding a long text for search runs on the capture worker with its hash and count; the store
// keeps that form and searches it.
TEST(ClipboardCoordinatorCaptureTest, ALongTextIsFoldedForSearchOnTheWorker)
{
    // The literal is split after \x9f because a hex escape takes every hex digit that follows, and
    // the e would become part of it. The whole text is 14 bytes repeated 32768 times, 458752 in
    // all.
    const ClipboardText large = ClipboardText::fromUtf8(QByteArray("Stra\xc3\x9f" "e \xc3\xa9t\xc3\xa9 ").repeated(32 * 1024));
    const ClipboardTextFormats formats(QByteArray("{\\rtf1 x}"), std::nullopt, std::nullopt);
    for (const bool rich : {false, true}) {
        SCOPED_TRACE(rich ? "rich text" : "text");
        CoordinatorHarness h;
        // The counter belongs to the calling thread, so an unchanged value after the capture means
        // that the folding ran elsewhere. The searches come after that check, so whatever they
        // fold on this thread does not disturb it.
        const quint64 folds = HistorySearchMatcher::foldsOnThisThread();
        ASSERT_TRUE(h.capture(rich ? Payload::Content(Payload::RichText{large, formats}) : Payload::Text{large}));
        EXPECT_EQ(HistorySearchMatcher::foldsOnThisThread(), folds);
        // The search ignores case and matches ß with SS, so the upper-case query finds "Straße
        // été"; "strasse eta" occurs nowhere in the text.
        EXPECT_EQ(h.store->snapshot(QStringLiteral("STRASSE \u00c9T\u00c9")).items.size(), 1u);
        EXPECT_EQ(h.store->snapshot(QStringLiteral("strasse eta")).items.size(), 0u);
    }
}

// A large copy waits for the worker; a copy after it waits behind it, and the same large text
// copied again still moves its entry to the top.
TEST(ClipboardCoordinatorCaptureTest, AnEqualLargeCopyStillMovesItsEntryToTheTop)
{
    CoordinatorHarness h;
    // 16 bytes repeated 32768 times, 524288 in all.
    const QByteArray large = QByteArray("0123456789abcdef").repeated(32 * 1024);
    h.manager->handleCapturedPayload(Payload{Payload::Text{ClipboardText::fromUtf8(large)}, {}, {}});
    h.time.advance(std::chrono::seconds(1));
    h.manager->handleCapturedPayload(Payload{Payload::Text{QStringLiteral("after it")}, {}, {}});
    ASSERT_TRUE(waitUntil([&h] { return !h.coordinator().hasPendingCaptures(); }));
    std::vector<ClipboardItem> stored = h.stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].textContent(), QStringLiteral("after it"));
    // The older of the two entries, whose id must survive the second copy.
    const QUuid largeID = stored[1].id();
    h.settle();

    // Equal text, other bytes.
    ASSERT_TRUE(h.capture(Payload::Text{ClipboardText::fromUtf8(QByteArray(large.constData(), large.size()))}));
    stored = h.stored();
    // The repeated text adds no entry. Its buffer was a deep copy, so the match rests on the
    // content and not on a shared address.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id(), largeID);
    EXPECT_EQ(h.manager->items().front().id(), largeID);
}
