/*
 * Drives the clipboard history commands (pin, delete, clear, limit change, paste, copy) through a
 * real manager and coordinator and checks what they leave in the store, the settings, the fake
 * clipboard and the published list. A command usually changes the store at once and the visible
 * list only after a later reload, so tests read publishCount first, issue the command, check the
 * immediate effects and then wait for the next publish. CommandHarness supplies the starting
 * history and records the panel dismissals, permission checks and scroll requests that the
 * callbacks report. Commands on hidden items also pass through a fake authenticator, which the
 * test answers itself.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/app/Services/history/FakePreviewWindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using namespace std::chrono_literals;
using Payload = CapturedClipboardPayload;

namespace {

constexpr qint64 MiB = 1048576;

// A facade holding the given texts, newest first.
struct CommandHarness : CoordinatorHarness {
    // Texts are captured in list order, so the last one ends up on top: the default list gives row
    // 0 "three", row 1 "two" and row 2 "one". The tests rely on these row numbers. An empty list
    // leaves the history empty.
    explicit CommandHarness(const QStringList &texts = {QStringLiteral("one"), QStringLiteral("two"),
                                                        QStringLiteral("three")})
    {
        // EXPECT is used because the fatal ASSERT macros return from the function and so cannot be
        // used in a constructor.
        for (const QString &text : texts)
            EXPECT_TRUE(capture(Payload::Text{text}));
        // Without a context object the lambda runs directly inside the emit, so scrolledTo is
        // already up to date when the emitting call returns.
        QObject::connect(manager.get(), &ClipboardManager::quickClipboardScrollToItem,
                         [this](const QUuid &id) { scrolledTo.append(id); });
        // Keeps both values as a receipt, so that a test can compare the request with the
        // coordinator's lastExportReceipt().
        coordinator().onDismissRequested = [this](qint64 changeCount, const QByteArray &marker) {
            dismissals.append(ClipboardCoordinator::ExportReceipt{changeCount, marker});
        };
        // Reads permissionGranted at the time of the call, so a test can set it after
        // construction, and counts each query so that a test can also prove that none was made.
        coordinator().hasAccessibilityPermission = [this] {
            ++permissionChecks;
            return permissionGranted;
        };
        QObject::connect(manager.get(), &ClipboardManager::objectWillChange, [this] { ++willChangeCount; });
    }

    // Searches the manager's current list, not the store, so an item that a filter keeps out is
    // not found. Returns a null id when no text matches.
    QUuid idOf(const QString &text) const
    {
        for (const ClipboardItem &item : manager->items()) {
            if (item.textContent() == text)
                return item.id();
        }
        return {};
    }

    // Returns a copy, which stays usable after a reload replaces the list. The list must not be
    // empty, because the fallback for a missing text takes its first entry.
    ClipboardItem listed(const QString &text) const
    {
        for (const ClipboardItem &item : manager->items()) {
            if (item.textContent() == text)
                return item;
        }
        ADD_FAILURE() << "not listed: " << text.toStdString();
        return manager->items().front();
    }

    // Lets queued replies and reloads run.

    QString writtenText() const
    {
        // The first plain string representation wins; a clipboard without one gives an empty
        // string.
        for (const PasteboardRepresentation &r : fakePasteboard.representations()) {
            if (r.type == PasteboardType::string)
                return QString::fromUtf8(r.data);
        }
        return {};
    }

    // Both the type and its data must match; a hint of the same type with another value does not
    // count.
    bool writtenAsSecret() const
    {
        return fakePasteboard.representations().contains(
            PasteboardRepresentation{PasteboardType::passwordManagerHint, PasteboardType::passwordManagerHintSecret});
    }

    QList<QUuid> scrolledTo;
    QList<ClipboardCoordinator::ExportReceipt> dismissals;
    bool permissionGranted = false;
    int permissionChecks = 0;
    int willChangeCount = 0;
};

} // namespace

TEST(ClipboardCoordinatorCommandsTest, PinningSelectsThePinnedRowAndScrollsToIt)
{
    CommandHarness h;
    const QUuid one = h.idOf(QStringLiteral("one"));
    // "one" was captured first and is therefore the last of three rows, so the later move to row 0
    // is a real change.
    ASSERT_EQ(h.manager->items().indexOf(h.listed(QStringLiteral("one"))), 2);

    // Taken before the command, so that waiting for published + 1 can only be satisfied by a
    // reload that follows it.
    const int published = h.publishCount;
    h.manager->togglePin(2);
    EXPECT_TRUE(h.store->item(one)->isPinned()) << "the store changes before the reload";
    EXPECT_TRUE(h.manager->shouldScrollToSelected());
    ASSERT_TRUE(h.waitForPublish(published + 1));

    // Pinned entries come first.
    EXPECT_EQ(h.manager->items().front().id(), one);
    // The selection follows the item from row 2 to row 0 instead of staying on the old row number.
    EXPECT_EQ(h.manager->selectedIndex(), 0);
    EXPECT_EQ(h.scrolledTo, QList<QUuid>{one});

    // Unpins by id, since the row number used above now belongs to another item.
    h.manager->togglePin(one);
    ASSERT_TRUE(h.waitForPublish(published + 2));
    EXPECT_FALSE(h.store->item(one)->isPinned());
    EXPECT_EQ(h.manager->items().indexOf(h.listed(QStringLiteral("one"))), h.manager->selectedIndex());
}

// With only unpinned items listed, pinning "two" removes it from the list, which leaves no row
// that could be scrolled to.
TEST(ClipboardCoordinatorCommandsTest, PinningAnItemTheFilterHidesNeitherSelectsNorScrolls)
{
    CommandHarness h;
    const QUuid two = h.idOf(QStringLiteral("two"));
    h.manager->setSelectedFilterPinned(false);
    // The filter reload waits on the harness clock, so the test has to move that clock past the
    // delay before the list can publish.
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(h.waitForPublish());

    const int published = h.publishCount;
    h.manager->togglePin(two);
    ASSERT_TRUE(h.waitForPublish(published + 1));
    EXPECT_TRUE(h.store->item(two)->isPinned());
    // "three" and "one" remain, since the pinned item no longer passes the filter.
    EXPECT_EQ(h.manager->items().size(), 2);
    EXPECT_TRUE(h.scrolledTo.isEmpty());
}

TEST(ClipboardCoordinatorCommandsTest, RowsOutsideTheListAndUnknownIdentifiersDoNothing)
{
    CommandHarness h;
    const int count = int(h.manager->items().size());
    const int published = h.publishCount;
    // The two values just outside the valid rows: with three items these are -1 and 3, while 0 to
    // 2 are valid.
    for (const int row : {-1, count}) {
        h.manager->togglePin(row);
        h.manager->deleteItem(row);
        h.manager->selectItem(row, false);
    }
    h.manager->selectItem(QUuid::createUuid(), false);
    // Lets queued work finish first; otherwise the checks for no change could pass before a
    // wrongly scheduled reload had run.
    h.settle();
    EXPECT_EQ(h.publishCount, published);
    EXPECT_EQ(h.store->snapshot().totalCount, count);
    // totalCount covers the whole history, not the returned items: this filtered snapshot reports
    // 3 while its item list is empty.
    EXPECT_EQ(h.store->snapshot(std::nullopt, std::nullopt, std::nullopt, true).totalCount, count);
    EXPECT_TRUE(h.store->snapshot(std::nullopt, std::nullopt, std::nullopt, true).items.empty());
    EXPECT_TRUE(h.fakePasteboard.representations().isEmpty());
}

TEST(ClipboardCoordinatorCommandsTest, DeletingAnItemClosesItsPreviewsStopsItsActionAndForgetsItsUnlock)
{
    CommandHarness h;
    // The manager takes ownership through the unique_ptr made in the factory; the raw pointer is
    // kept only to inspect the window. The factory may therefore run just once, as a second call
    // would give the same object a second owner.
    auto *window = new FakePreviewWindow;
    h.manager->makePreviewWindow = [window](ClipboardManager &) { return std::unique_ptr<PreviewWindowControlling>(window); };
    const QUuid two = h.idOf(QStringLiteral("two"));
    const QUuid three = h.idOf(QStringLiteral("three"));

    h.manager->ensurePreviewWindow()->present(two);
    h.navigation->showItemPreview(two, [&h](const QUuid &id) { return h.store->item(id); });
    ASSERT_EQ(h.navigation->itemPreviewID(), two);
    h.hiddenItems->markItemUnlockedInSession(two, QStringLiteral("two"));
    // "three" serves as the control: its unlock must survive the deletion of "two".
    h.hiddenItems->markItemUnlockedInSession(three, QStringLiteral("three"));
    ClipboardPreviewActions &actions = h.manager->previewActions();
    actions.beginExternalOperation(two);
    // Set beforehand so that the later check shows the deletion clearing the notice, not merely
    // that none existed.
    h.manager->setHistoryNotice(HistoryNotice::capacity);

    const int published = h.publishCount;
    h.manager->deleteItem(two);
    // These checks come before the wait on purpose: previews, the running action, the unlock and
    // the notice must be gone when deleteItem returns, not only after the reload.
    EXPECT_FALSE(h.navigation->itemPreviewID());
    EXPECT_FALSE(window->shownItem);
    EXPECT_FALSE(actions.operationID());
    EXPECT_FALSE(h.hiddenItems->isItemUnlockedInSession(two));
    EXPECT_TRUE(h.hiddenItems->isItemUnlockedInSession(three)) << "only the deleted item is locked again";
    EXPECT_FALSE(h.store->item(two));
    EXPECT_FALSE(h.manager->historyNotice());
    ASSERT_TRUE(h.waitForPublish(published + 1));
    EXPECT_EQ(h.manager->items().size(), 2);
    EXPECT_EQ(h.manager->totalItemCount(), 2);
}

TEST(ClipboardCoordinatorCommandsTest, ClearingRemovesPinnedAndHiddenItemsAndResetsTheSession)
{
    CommandHarness h;
    const QUuid one = h.idOf(QStringLiteral("one"));
    const QUuid two = h.idOf(QStringLiteral("two"));
    // Pins and hides directly in the store to set up the two kinds of item that a clear might
    // otherwise spare.
    h.store->togglePin(one);
    h.store->updateItemHidden(two, true);
    h.hiddenItems->markItemUnlockedInSession(two, QStringLiteral("two"));
    // The counter must rise by exactly one, which shows that the whole unlock session was reset
    // once rather than a single item being locked.
    const auto generation = h.hiddenItems->sessionGeneration();
    ClipboardPreviewActions &actions = h.manager->previewActions();
    actions.beginExternalOperation(one);
    h.navigation->showItemPreview(one, [&h](const QUuid &id) { return h.store->item(id); });
    h.manager->setSelectedIndex(2);
    h.manager->setHistoryNotice(HistoryNotice::capacity);

    const int published = h.publishCount;
    h.manager->clearAll();
    EXPECT_EQ(h.hiddenItems->sessionGeneration(), generation + 1);
    EXPECT_FALSE(h.hiddenItems->isItemUnlockedInSession(two));
    EXPECT_FALSE(h.navigation->itemPreviewID());
    EXPECT_FALSE(actions.operationID());
    EXPECT_EQ(h.store->snapshot().totalCount, 0);
    EXPECT_FALSE(h.manager->historyNotice());
    // Checked here and again after the reload: the selection moves from row 2 to 0 immediately,
    // and the publish of the empty list must not move it again.
    EXPECT_EQ(h.manager->selectedIndex(), 0);
    ASSERT_TRUE(h.waitForPublish(published + 1));
    EXPECT_TRUE(h.manager->items().isEmpty());
    EXPECT_EQ(h.manager->totalItemCount(), 0);
    EXPECT_EQ(h.manager->selectedIndex(), 0);
}

TEST(ClipboardCoordinatorCommandsTest, AMemoryLimitIsStoredOnlyAfterTheStoreAcceptedItsPlan)
{
    CommandHarness h;
    const int published = h.publishCount;

    // Not one of the options: nothing happens and nothing is refused.
    EXPECT_TRUE(h.coordinator().setMemoryLimit(100, std::nullopt));
    EXPECT_EQ(h.store->snapshot().limitBytes, 128 * MiB);
    EXPECT_EQ(h.settings->historyMemoryLimitMB(), 128);

    // Planned, then the history changes before the change is applied.
    const auto stale = h.store->limitChangePlan(64 * MiB);
    ASSERT_TRUE(stale);
    h.manager->setHistoryNotice(HistoryNotice::capacity);
    // A new capture changes the history, so the revision held in the stale plan no longer matches.
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("four")}));
    const auto refused = h.coordinator().setMemoryLimit(64, stale.value().revision);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HistoryCapacityError::historyChanged);
    EXPECT_EQ(h.store->snapshot().limitBytes, 128 * MiB);
    EXPECT_EQ(h.settings->historyMemoryLimitMB(), 128);
    // Nothing was saved under the key, so the 128 read from the settings is the default and not a
    // stored value.
    EXPECT_FALSE(h.defaults.storedInteger(AppSettings::historyMemoryLimitKey));

    // Planned again against the changed history.
    h.manager->setHistoryNotice(HistoryNotice::capacity);
    const auto fresh = h.store->limitChangePlan(64 * MiB);
    ASSERT_TRUE(fresh);
    const int beforeApply = h.publishCount;
    // With a current revision the store, the settings and the saved value all move from 128 to 64
    // together. The store counts in bytes (64 * 1048576 = 67108864), the settings in MiB.
    EXPECT_TRUE(h.coordinator().setMemoryLimit(64, fresh.value().revision));
    EXPECT_EQ(h.store->snapshot().limitBytes, 64 * MiB);
    EXPECT_EQ(h.settings->historyMemoryLimitMB(), 64);
    EXPECT_EQ(h.defaults.storedInteger(AppSettings::historyMemoryLimitKey), 64);
    EXPECT_FALSE(h.manager->historyNotice());
    // The manager's own limit is checked only after the publish that follows the change.
    ASSERT_TRUE(h.waitForPublish(beforeApply + 1));
    EXPECT_EQ(h.manager->historyLimitBytes(), 64 * MiB);
    EXPECT_GT(h.publishCount, published);
}

TEST(ClipboardCoordinatorCommandsTest, APasteAsksThePanelToCloseOnlyWhenItMayProceed)
{
    // One row per combination of setting and permission; dismissed and permissionChecks are the
    // expected results.
    struct Case {
        const char *name;
        bool directPaste;
        bool permission;
        bool dismissed;
        int permissionChecks;
    };
    const Case cases[] = {
        {"direct paste off: the permission is not asked", false, false, true, 0},
        {"direct paste with the permission", true, true, true, 1},
        {"direct paste without the permission", true, false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case starts the counters and recorded dismissals from zero.
        CommandHarness h;
        h.settings->setDirectPaste(c.directPaste);
        h.settings->setPlaySoundOnPaste(true);
        // Starts as dismissed so that a refused paste can be seen to bring the banner back by
        // resetting the flag.
        h.settings->setHasDismissedAccessibilityBanner(true);
        h.permissionGranted = c.permission;

        h.manager->selectItem(1, false);
        EXPECT_EQ(h.writtenText(), QStringLiteral("two")) << "the item stays on the clipboard either way";
        EXPECT_EQ(h.permissionChecks, c.permissionChecks);
        if (c.dismissed) {
            ASSERT_EQ(h.dismissals.size(), 1);
            EXPECT_EQ(h.dismissals.front(), *h.coordinator().lastExportReceipt());
            EXPECT_EQ(h.systemSound.played, QStringList{ClipboardCoordinator::pasteSoundName});
            EXPECT_FALSE(h.navigation->isShowingPastePermissionAlert());
            EXPECT_TRUE(h.settings->hasDismissedAccessibilityBanner());
        } else {
            EXPECT_TRUE(h.dismissals.isEmpty());
            EXPECT_TRUE(h.systemSound.played.isEmpty());
            EXPECT_TRUE(h.navigation->isShowingPastePermissionAlert());
            EXPECT_TRUE(h.manager->isModalPresented());
            EXPECT_FALSE(h.settings->hasDismissedAccessibilityBanner());

            // A second refusal while the alert shows does not raise it again.
            int modalChanges = 0;
            // Connected after the first refusal, so that only changes caused by the second one are
            // counted.
            QObject::connect(&h.manager->viewModel(), &ClipboardViewModel::isModalPresentedChanged,
                             [&modalChanges] { ++modalChanges; });
            h.manager->selectItem(0, false);
            EXPECT_EQ(h.writtenText(), QStringLiteral("three"));
            EXPECT_EQ(modalChanges, 0);
            EXPECT_TRUE(h.navigation->isShowingPastePermissionAlert());
        }
    }
}

TEST(ClipboardCoordinatorCommandsTest, SelectingTheFocusedItemPastesItsRowOrNothing)
{
    CommandHarness h;
    h.settings->setDirectPaste(false);
    // The setter is given a row beyond the three listed; selectFocused must then do nothing
    // instead of pasting the nearest row.
    h.manager->setSelectedIndex(5);
    h.manager->selectFocused(false);
    EXPECT_TRUE(h.fakePasteboard.representations().isEmpty());
    EXPECT_TRUE(h.dismissals.isEmpty());

    h.manager->setSelectedIndex(1);
    h.manager->selectFocused(true);
    EXPECT_EQ(h.writtenText(), QStringLiteral("two"));
    EXPECT_EQ(h.dismissals.size(), 1);
}

TEST(ClipboardCoordinatorCommandsTest, ChoosingAHiddenItemPastesItsRevealedTextOnlyAfterAuthentication)
{
    CommandHarness h;
    h.settings->setDirectPaste(false);
    const QUuid two = h.idOf(QStringLiteral("two"));
    h.manager->toggleHidden(two, {});
    // Taken after hiding the item, so that any later difference comes from the paste attempts
    // alone.
    const qint64 before = h.fakePasteboard.changeCount();

    // Cancelled: the clipboard and the panel stay as they were, and nothing is said.
    h.manager->selectItem(two, false);
    // The prompt appears asynchronously, so the test waits until the authenticator holds one
    // request before answering it.
    ASSERT_TRUE(waitUntil([&] { return h.authenticator->pendingCount() == 1; }));
    h.authenticator->fail(AuthenticationError::deviceOwner(AuthenticationError::userCancel, QStringLiteral("no")));
    h.settle();
    EXPECT_EQ(h.fakePasteboard.changeCount(), before);
    EXPECT_TRUE(h.dismissals.isEmpty());
    EXPECT_FALSE(h.toasts.message());

    // The same command again must raise a new prompt, which shows that a cancelled one leaves
    // nothing pending.
    h.manager->selectItem(two, false);
    ASSERT_TRUE(waitUntil([&] { return h.authenticator->pendingCount() == 1; }));
    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return !h.dismissals.isEmpty(); }));
    EXPECT_EQ(h.writtenText(), QStringLiteral("two"));
    // The revealed text goes out with the password manager hint, and the item stays hidden in the
    // store: the reveal serves this paste only.
    EXPECT_TRUE(h.writtenAsSecret());
    EXPECT_TRUE(h.store->item(two)->isHidden());
}

TEST(ClipboardCoordinatorCommandsTest, WhileTheHistoryIsLockedNothingIsPastedOrCopiedWhoeverAsks)
{
    CommandHarness h;
    h.settings->setDirectPaste(false);
    const QUuid two = h.idOf(QStringLiteral("two"));
    h.manager->toggleHidden(h.idOf(QStringLiteral("one")), {});
    h.historyLocked = true;

    // Optionals tell a callback that reported false from one that never ran.
    std::optional<bool> copied;
    std::optional<bool> copiedHidden;
    // Tries each route in turn: by row, by id, through the focused row, on the coordinator
    // directly, and by copying or writing. The lock must hold in all of them.
    h.manager->selectItem(0, false);
    h.manager->selectItem(two, false);
    h.manager->selectItem(2, false); // hidden: not even a prompt
    h.manager->setSelectedIndex(1);
    h.manager->selectFocused(false);
    h.coordinator().selectItem(0, true);
    h.manager->copyToPasteboard(h.listed(QStringLiteral("two")), false, [&](bool ok) { copied = ok; });
    h.manager->copyToPasteboard(h.manager->items()[2], false, [&](bool ok) { copiedHidden = ok; });
    EXPECT_FALSE(h.manager->writeToPasteboard(h.listed(QStringLiteral("three")), false));
    EXPECT_FALSE(h.coordinator().writeToPasteboard(h.listed(QStringLiteral("three")), false));
    h.settle();

    EXPECT_EQ(copied, false);
    EXPECT_EQ(copiedHidden, false);
    EXPECT_TRUE(h.fakePasteboard.representations().isEmpty());
    EXPECT_TRUE(h.dismissals.isEmpty());
    EXPECT_EQ(h.authenticator->pendingCount(), 0);
    // The recorded reasons show that no prompt was ever started; a pending count of zero alone
    // would also fit one that had already ended.
    EXPECT_TRUE(h.authenticator->reasons.isEmpty());
    EXPECT_FALSE(h.coordinator().lastExportReceipt());

    // A lock that comes while the reveal prompt is up also stops the late write.
    h.historyLocked = false;
    h.manager->selectItem(2, false);
    ASSERT_TRUE(waitUntil([&] { return h.authenticator->pendingCount() == 1; }));
    // Locking between the prompt and its answer shows that the lock is checked again after
    // authentication, not only when the command starts.
    h.historyLocked = true;
    h.authenticator->succeed();
    h.settle();
    EXPECT_TRUE(h.fakePasteboard.representations().isEmpty());
    EXPECT_TRUE(h.dismissals.isEmpty());

    // Unlocked, the same commands work.
    h.historyLocked = false;
    h.manager->selectItem(two, false);
    EXPECT_EQ(h.writtenText(), QStringLiteral("two"));
    EXPECT_EQ(h.dismissals.size(), 1);
}

TEST(ClipboardCoordinatorCommandsTest, ACopyReportsWhetherItWroteAndNeverAsksThePanelToClose)
{
    CommandHarness h;
    h.settings->setDirectPaste(false);
    std::optional<bool> copied;
    // For an item that is not hidden the callback runs before copyToPasteboard returns, so the
    // result is checked without waiting.
    h.manager->copyToPasteboard(h.listed(QStringLiteral("three")), true, [&](bool ok) { copied = ok; });
    EXPECT_EQ(copied, true);
    EXPECT_EQ(h.writtenText(), QStringLiteral("three"));
    EXPECT_TRUE(h.dismissals.isEmpty());

    // A hidden item whose reveal is refused is not copied.
    const ClipboardItem two = h.listed(QStringLiteral("two"));
    h.manager->toggleHidden(two.id(), {});
    // Clears the earlier true, which would otherwise end the wait below at once.
    copied.reset();
    h.manager->copyToPasteboard(h.listed(QStringLiteral("two")), false, [&](bool ok) { copied = ok; });
    ASSERT_TRUE(waitUntil([&] { return h.authenticator->pendingCount() == 1; }));
    h.authenticator->fail(AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed, QStringLiteral("x")));
    ASSERT_TRUE(waitUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(copied, false);
    EXPECT_EQ(h.writtenText(), QStringLiteral("three"));

    // After the coordinator lost this facade, nothing is written.
    CoordinatorHarness other;
    // Attaches the coordinator to another manager. The first manager's copy must then report false
    // and leave "three" on the clipboard.
    h.coordinator().setup(*other.manager);
    copied.reset();
    h.manager->copyToPasteboard(h.listed(QStringLiteral("one")), false, [&](bool ok) { copied = ok; });
    EXPECT_EQ(copied, false);
    EXPECT_EQ(h.writtenText(), QStringLiteral("three"));
}

TEST(ClipboardCoordinatorCommandsTest, ACopyOfFilesToastsItsCountAPasteOnlySetsTheNotice)
{
    // Declared before the harness, so the directory and its files exist until the harness is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList paths;
    // The files are really created, since the paste below is expected to export both of them. Each
    // is closed at the end of its loop pass, which also flushes its content.
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        paths.append(file.fileName());
    }
    // The explicit empty list replaces the three default texts, so the captured file entry is row
    // 0.
    CommandHarness h{QStringList()};
    h.settings->setDirectPaste(false);
    const QString reference = FileReferenceCodec::encode(
        QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
    ASSERT_TRUE(h.capture(Payload::File{reference, QStringLiteral("2 files"), 2}));

    h.manager->selectItem(0, false);
    ASSERT_TRUE(h.manager->fileExportNotice());
    EXPECT_EQ(h.manager->fileExportNotice()->result, FileExportResult::complete(2));
    EXPECT_FALSE(h.toasts.message()) << "a paste shows no success toast";

    std::optional<bool> copied;
    // The same entry, now copied: the panel is not asked to close here, so the toast is what
    // reports the count of 2.
    h.manager->copyToPasteboard(h.manager->items().front(), false, [&](bool ok) { copied = ok; });
    EXPECT_EQ(copied, true);
    EXPECT_EQ(h.toasts.message(), QStringLiteral("Copied 2 files"));
}
