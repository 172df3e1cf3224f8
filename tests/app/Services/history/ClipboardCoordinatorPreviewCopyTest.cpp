/*
 * Drives the coordinator's three preview copies, of a colour, a text and an edited image, against
 * a fake clipboard and an in-memory store. A test first saves an owner item, then asks for a copy
 * in that owner's name and checks the clipboard, the stored history and, where it matters, the
 * change count the monitor was told to ignore. Colour copies answer at once through their return
 * value. Text and image copies answer through a callback on a later turn of the main queue, so
 * those tests have to wait before they check.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "core/ImageEditor/ImageEditorTypes.h"
#include "core/Preview/PreviewColor.h"
#include "core/TextEditor/TextEditorSession.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Representations = QList<PasteboardRepresentation>;

namespace {

// Conditions that must come true: the bound only ends a broken run, so it is generous for a
// loaded machine.
bool eventually(const std::function<bool()> &condition)
{
    return waitUntil(condition, 60000);
}

// The one text serves as content, hash source and size, and for file and colour items also as the
// path or the hex value. The size is counted in UTF-8 bytes, so "#112233" gives 7.
ClipboardItem makeItem(ClipboardItemType type, const QString &text, bool hidden = false)
{
    return ClipboardItem(QUuid::createUuid(), type, text, std::nullopt, ClipboardItem::computeTextHash(text),
                         QDateTime::currentDateTimeUtc(), text.toUtf8().size(), false, std::nullopt, std::nullopt,
                         std::nullopt, type == ClipboardItemType::file ? std::optional<QString>(text) : std::nullopt,
                         type == ClipboardItemType::color ? std::optional<QString>(text) : std::nullopt,
                         std::nullopt, hidden, std::nullopt);
}

struct CopyFixture : ::testing::Test {
    CoordinatorHarness h;

    // Previews are allowed by default, because a copy is refused without this access. The refusal
    // test replaces the function for each of its cases.
    void SetUp() override { h.manager->previewAccess = [] { return true; }; }

    // Saves straight into the store, past the coordinator, so it does not raise `capturedCount`.
    // Tests go on with the returned item, whose id names the owner. Not to be confused with
    // `h.stored()`, which lists what the store holds.
    ClipboardItem stored(const ClipboardItem &item, const std::optional<QByteArray> &image = std::nullopt)
    {
        const auto saved = h.store->saveOrUpdate(item, image);
        EXPECT_TRUE(saved);
        return saved.value();
    }

    std::optional<QString> clipboardText() { return h.fakePasteboard.string(); }

    bool holdsType(const QString &type)
    {
        for (const PasteboardRepresentation &representation : h.fakePasteboard.representations()) {
            if (representation.type == type)
                return true;
        }
        return false;
    }

    // Runs a text copy to its end.
    std::optional<bool> copyText(const QUuid &owner, const QString &text,
                                 std::function<bool()> mayProceed = [] { return true; })
    {
        // Empty means no answer yet, which is different from an answer of false. If the wait runs
        // out, the empty value is returned and a comparison with true fails.
        std::optional<bool> result;
        h.coordinator().copyPreviewText(owner, TextEditorSnapshot{text, QUuid::createUuid(), false},
                                        std::move(mayProceed), [&result](bool done) { result = done; });
        eventually([&] { return result.has_value(); });
        // The answer may come before follow-up work has been delivered, so the queues are drained
        // before the caller looks at the store or the clipboard.
        h.settle();
        return result;
    }
};

// Expected strings are taken from `teal.value(...)` rather than written out, so these tests do not
// depend on how 0.5 is rounded to a byte.
const PreviewColor teal{0.0, 0.5, 0.5, 1.0};

} // namespace

// The colour goes out in the chosen notation; the history keeps its hex, derived from the owner.
TEST_F(CopyFixture, ColourInRgbReachesTheClipboardAndTheHistoryKeepsHex)
{
    // The owner's hex differs from teal, so the copy becomes a second entry instead of matching
    // the owner.
    const ClipboardItem owner = stored(makeItem(ClipboardItemType::color, QStringLiteral("#112233")));
    ASSERT_TRUE(h.coordinator().copySelectedColor(owner.id(), ClipboardItemType::color, teal, PreviewColorFormat::rgb));
    EXPECT_EQ(clipboardText(), teal.value(PreviewColorFormat::rgb));
    EXPECT_EQ(h.fakePasteboard.representations().front().type, ClipboardCoordinator::exportMarkerType);
    // The monitor must take the latest change for our own write, or its next poll could take the
    // colour in again.
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
    const std::vector<ClipboardItem> items = h.stored();
    ASSERT_EQ(items.size(), 2u);
    // The copy is picked by id, not by position: `makeItem` stamps the real clock while the
    // coordinator runs on the harness's fake time, so the order of the two says nothing here.
    const ClipboardItem &copy = items.front().id() == owner.id() ? items.back() : items.front();
    EXPECT_EQ(copy.type(), ClipboardItemType::color);
    EXPECT_EQ(copy.colorHex(), teal.value(PreviewColorFormat::hex));
    EXPECT_EQ(copy.textContent(), teal.value(PreviewColorFormat::hex));
    EXPECT_EQ(copy.sourceAppName(), QStringLiteral("Nimbra Vanto"));
    // Only the copy counts as captured; the owner went directly into the store.
    EXPECT_EQ(h.capturedCount, 1);
}

// Owners that may not be copied from: nothing on the clipboard, nothing in the history.
TEST_F(CopyFixture, RefusedOwnersTouchNeitherClipboardNorHistory)
{
    h.fakePasteboard.simulateCopy(QStringLiteral("theirs"));
    // Comparing the count as well as the text also catches a write that was undone again, since
    // that would leave "theirs" in place but a higher count.
    const qint64 count = h.fakePasteboard.changeCount();
    const ClipboardItem link = stored(makeItem(ClipboardItemType::link, QStringLiteral("https://example.org")));
    const ClipboardItem file = stored(makeItem(ClipboardItemType::file, QStringLiteral("/tmp/a")));
    const ClipboardItem locked = stored(makeItem(ClipboardItemType::color, QStringLiteral("#445566"), true));
    const ClipboardItem colour = stored(makeItem(ClipboardItemType::color, QStringLiteral("#778899")));

    // `type` is what the caller claims the owner to be. Link and file owners are refused even with
    // the right claim, while the colour item is refused when claimed as an image. The last case
    // uses a matching colour owner, so only the missing access can refuse it.
    struct Case {
        const char *name;
        QUuid owner;
        ClipboardItemType type;
        bool access;
    } cases[] = {
        {"link owner", link.id(), ClipboardItemType::link, true},
        {"file owner", file.id(), ClipboardItemType::file, true},
        {"hidden and locked", locked.id(), ClipboardItemType::color, true},
        {"owner of another type", colour.id(), ClipboardItemType::image, true},
        {"vanished owner", QUuid::createUuid(), ClipboardItemType::color, true},
        {"previews not allowed", colour.id(), ClipboardItemType::color, false},
    };
    for (const Case &c : cases) {
        h.manager->previewAccess = [&c] { return c.access; };
        EXPECT_FALSE(h.coordinator().copySelectedColor(c.owner, c.type, teal, PreviewColorFormat::hex)) << c.name;
        EXPECT_EQ(h.fakePasteboard.changeCount(), count) << c.name;
        EXPECT_EQ(clipboardText(), QStringLiteral("theirs")) << c.name;
        EXPECT_EQ(h.stored().size(), 4u) << c.name;
    }
}

// A hidden owner unlocked in the session: the copy is stored hidden and carries the hint that
// other clipboard tools skip.
TEST_F(CopyFixture, HiddenOwnerGivesAHiddenCopyWithThePasswordManagerHint)
{
    const ClipboardItem owner = stored(makeItem(ClipboardItemType::text, QStringLiteral("secret"), true));
    // Without this the hidden owner would count as locked and the copy would be refused.
    h.hiddenItems->markItemUnlockedInSession(owner.id(), QStringLiteral("secret"));
    EXPECT_EQ(copyText(owner.id(), QStringLiteral("secret edited")), true);
    EXPECT_EQ(clipboardText(), QStringLiteral("secret edited"));
    EXPECT_EQ(h.fakePasteboard.data(PasteboardType::passwordManagerHint), PasteboardType::passwordManagerHintSecret);
    // The flag keeps the loop from passing without having checked anything when the edited text
    // was never stored.
    bool found = false;
    for (const ClipboardItem &item : h.stored()) {
        if (item.textContent() == QStringLiteral("secret edited")) {
            found = true;
            EXPECT_TRUE(item.isHidden());
        }
    }
    EXPECT_TRUE(found);
}

// The same text as an item already kept refreshes that item and selects it.
TEST_F(CopyFixture, SameTextRefreshesAndSelectsTheExistingItem)
{
    const ClipboardItem existing = stored(makeItem(ClipboardItemType::text, QStringLiteral("kept")));
    const ClipboardItem owner = stored(makeItem(ClipboardItemType::text, QStringLiteral("draft")));
    // Loads both items into the published list before the copy has to select one of them.
    ASSERT_TRUE(h.reload());
    QList<QUuid> scrolled;
    QObject::connect(h.manager.get(), &ClipboardManager::quickClipboardScrollToItem,
                     [&scrolled](const QUuid &id) { scrolled << id; });
    EXPECT_EQ(copyText(owner.id(), QStringLiteral("kept")), true);
    // Still two entries: "kept" was matched to the existing item, not added as a third.
    EXPECT_EQ(h.stored().size(), 2u);
    ASSERT_TRUE(eventually([&] { return !scrolled.isEmpty(); }));
    EXPECT_EQ(scrolled, QList<QUuid>{existing.id()});
    EXPECT_EQ(h.manager->focusedItemId(), existing.id());
}

// The owner deleted while the text was hashed: refused, nothing written.
TEST_F(CopyFixture, OwnerDeletedWhileHashingIsRefused)
{
    const ClipboardItem owner = stored(makeItem(ClipboardItemType::text, QStringLiteral("draft")));
    h.fakePasteboard.simulateCopy(QStringLiteral("theirs"));
    const qint64 count = h.fakePasteboard.changeCount();
    std::optional<bool> result;
    h.coordinator().copyPreviewText(owner.id(), TextEditorSnapshot{QStringLiteral("new"), QUuid::createUuid(), false},
                                    [] { return true; }, [&result](bool done) { result = done; });
    // Still on the queue: the answer comes on a later turn of the main queue.
    EXPECT_FALSE(result.has_value());
    // The main queue has not run since the call, so the owner is gone before the copy can be
    // completed. Waiting first would let the copy finish and test nothing.
    h.store->deleteItem(owner.id());
    ASSERT_TRUE(eventually([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(h.fakePasteboard.changeCount(), count);
    EXPECT_TRUE(h.stored().empty());
}

// Another client takes the clipboard during the write: its copy stays, nothing is restored over
// it and nothing is kept; the backup asked that client for nothing.
TEST_F(CopyFixture, AnotherClientWritingDuringTheCopyKeepsItsContents)
{
    const ClipboardItem owner = stored(makeItem(ClipboardItemType::color, QStringLiteral("#112233")));
    h.fakePasteboard.simulateCopy(QStringLiteral("theirs"));
    // Remembers the requests made so far, so that the check below looks only at those the copy
    // itself caused.
    const QStringList asked = h.fakePasteboard.dataRequests();
    // Replaces the write step, so the other client's copy lands after the coordinator's
    // preparations and immediately before the real write is tried.
    h.coordinator().writePreviewObjects = [this](const Representations &representations, Pasteboard &board) {
        h.fakePasteboard.simulateCopy(QStringLiteral("interloper"));
        return board.writeRepresentations(representations);
    };
    EXPECT_FALSE(h.coordinator().copySelectedColor(owner.id(), ClipboardItemType::color, teal, PreviewColorFormat::hex));
    EXPECT_FALSE(h.fakePasteboard.dataRequests().mid(asked.size()).contains(PasteboardType::string));
    EXPECT_EQ(clipboardText(), QStringLiteral("interloper"));
    EXPECT_EQ(h.stored().size(), 1u);
}

// A failed write: Vanto's own previous contents come back and are not captured; over another
// client's copy nothing is fetched to restore, so the clipboard is left empty.
TEST_F(CopyFixture, FailedWriteRestoresOnlyTheProgramsOwnContents)
{
    const ClipboardItem owner = stored(makeItem(ClipboardItemType::color, QStringLiteral("#112233")));
    h.coordinator().writePreviewObjects = [](const Representations &, Pasteboard &) { return false; };

    // Makes the current contents our own, which is the condition for getting them back after the
    // failed write.
    ASSERT_TRUE(h.coordinator().writeToPasteboard(owner, false));
    const Representations before = h.fakePasteboard.representations();
    EXPECT_FALSE(h.coordinator().copySelectedColor(owner.id(), ClipboardItemType::color, teal, PreviewColorFormat::hex));
    EXPECT_EQ(h.fakePasteboard.representations(), before);
    // Putting the old contents back changes the clipboard too, so that change must be ignored as
    // well.
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());

    h.fakePasteboard.simulateCopy(QStringLiteral("theirs"));
    const int requests = int(h.fakePasteboard.dataRequests().size());
    EXPECT_FALSE(h.coordinator().copySelectedColor(owner.id(), ClipboardItemType::color, teal, PreviewColorFormat::hex));
    EXPECT_TRUE(h.fakePasteboard.representations().isEmpty());
    EXPECT_EQ(h.fakePasteboard.dataRequests().size(), requests);
    // Emptying the clipboard is also a change of our own, although nothing was put back.
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
    EXPECT_EQ(h.stored().size(), 1u);
}

// An edited image goes out as PNG and TIFF and is kept as an image derived from its owner.
TEST_F(CopyFixture, ImageCopyWritesPngAndTiffAndKeepsTheImage)
{
    const QByteArray png = encodedImage("png");
    const ClipboardItem owner = stored(ClipboardItem(QUuid::createUuid(), ClipboardItemType::image, std::nullopt,
                                                     QStringLiteral("img"), ClipboardItem::computeImageHash(png),
                                                     QDateTime::currentDateTimeUtc(), png.size(), false, std::nullopt,
                                                     std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, false, std::nullopt),
                                       png);
    // Another size and colour than the owner's 8 by 6 picture, so the bytes and their hash differ
    // and the kept copy can be told from its owner.
    const QByteArray edited = encodedImage("png", QSize(4, 4), Qt::red);
    std::optional<bool> result;
    // The TIFF part is just a marker text, not a real picture. Finding the same bytes on the
    // clipboard shows that the editor's output is passed on as given, not encoded anew.
    h.coordinator().copyPreviewImage(owner.id(), ImageEditorOutput{edited, QByteArray("tiff"), QSizeF(4, 4), {}},
                                     [] { return true; }, [&result](bool done) { result = done; });
    ASSERT_TRUE(eventually([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(h.fakePasteboard.data(PasteboardType::png), edited);
    EXPECT_EQ(h.fakePasteboard.data(PasteboardType::tiff), QByteArray("tiff"));
    bool kept = false;
    // Looks for the hash of the edited bytes, because the owner is an image in the same list and a
    // check by type would find it too.
    for (const ClipboardItem &item : h.stored())
        kept = kept || item.contentHash() == ClipboardItem::computeImageHash(edited);
    EXPECT_TRUE(kept);
}
