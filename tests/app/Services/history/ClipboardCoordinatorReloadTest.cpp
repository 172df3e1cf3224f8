/*
 * Checks when a history reload publishes, what it publishes, and how the selection and an open
 * preview react. A reload takes its snapshot on the search queue and hands the result to the main
 * queue, so the tests advance the harness clock, let both queues run, and only then read the
 * manager. Rows written straight to the store stay unseen by the manager until a later reload. A
 * newer request supersedes an older one together with its completion callback, which the
 * generation and publish counters make visible.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using namespace std::chrono_literals;
using Payload = CapturedClipboardPayload;

namespace {

// Every search started so far has run, and whatever it handed to the main queue is delivered.
void drain(CoordinatorHarness &h)
{
    // The empty job returns only after the searches queued before it. Processing events first
    // would miss publications that those searches queue afterwards.
    h.coordinator().searchQueue().sync([] {});
    QCoreApplication::processEvents();
}

void addTexts(CoordinatorHarness &h, int count)
{
    for (int i = 0; i < count; ++i) {
        // The hash is taken from the fresh id, not the text, so equal texts still get different
        // hashes. addTexts(h, 2) followed by addTexts(h, 1) stores "item 0" twice, and a later
        // test counts 3 rows.
        const QUuid id = QUuid::createUuid();
        h.store->saveOrUpdate(ClipboardItem(id, ClipboardItemType::text, QStringLiteral("item %1").arg(i),
                                            std::nullopt, ClipboardItem::computeTextHash(id.toString()),
                                            h.time.now().addSecs(i), 10, false, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                            std::nullopt));
    }
}

// The services borrow pointers into the harness, so it must outlive whatever is built from them.
// Clock and scheduler are the same object, so one advance moves timestamps and fires timers
// together.
ClipboardCoordinator::Services fakeServices(CoordinatorHarness &h)
{
    ClipboardCoordinator::Services services;
    services.clock = &h.time;
    services.scheduler = &h.time;
    services.toasts = &h.toasts;
    services.pasteboard = &h.fakePasteboard;
    services.historyRequiresAuthentication = [] { return false; };
    return services;
}

} // namespace

TEST(ClipboardCoordinatorReloadTest, BeforeTheFirstSnapshotTheFacadeShowsTheDefaultLimit)
{
    // 64 MiB is 67108864 bytes, half of the 134217728 expected before the first publication, so
    // the final wait can only succeed once the real snapshot has arrived.
    CoordinatorHarness h(qint64(64) * 1048576);
    // The harness waited for the initial load; a fresh facade has not published yet.
    ClipboardManager fresh(h.store, h.monitor, *h.settings, *h.hiddenItems, *h.navigation,
                           fakeServices(h));
    EXPECT_EQ(fresh.historyLimitBytes(), 134217728);
    EXPECT_TRUE(fresh.items().isEmpty());
    EXPECT_EQ(fresh.totalItemCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return fresh.historyLimitBytes() == qint64(64) * 1048576; }));
}

TEST(ClipboardCoordinatorReloadTest, PublishedTotalsComeFromTheSameSnapshotAsTheItems)
{
    CoordinatorHarness h(qint64(64) * 1048576);
    addTexts(h, 5);
    h.manager->setSearchQuery(QStringLiteral("item 3"));
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(h.waitForPublish());
    // The store has not changed since the reload, so a snapshot with the same query must give the
    // same byte estimate. The filter narrows the items to 1 while the total still counts 5.
    const HistorySnapshot expected = h.store->snapshot(QStringLiteral("item 3"));
    ASSERT_EQ(h.manager->items().size(), 1);
    EXPECT_EQ(h.manager->items().front().textContent(), QStringLiteral("item 3"));
    EXPECT_EQ(h.manager->totalItemCount(), 5);
    EXPECT_EQ(h.manager->historyEstimatedBytes(), expected.estimatedBytes);
    EXPECT_EQ(h.manager->historyLimitBytes(), qint64(64) * 1048576);
}

TEST(ClipboardCoordinatorReloadTest, ABurstOfTypingReloadsOnceAfterTheLastKeystroke)
{
    CoordinatorHarness h;
    addTexts(h, 3);
    const int published = h.publishCount;
    const std::uint64_t generation = h.coordinator().reloadGeneration();
    // Each change restarts the delay and raises the generation by one. The five steps take 750 ms,
    // long enough for a timer left over from an early keystroke to fire if it were not replaced.
    for (const char *query : {"i", "it", "ite", "item", "item 1"}) {
        h.manager->setSearchQuery(QString::fromLatin1(query));
        h.time.advance(150ms);
        drain(h);
    }
    EXPECT_EQ(h.publishCount, published) << "no reload while typing goes on";
    EXPECT_EQ(h.coordinator().reloadGeneration(), generation + 5);
    EXPECT_EQ(h.time.pendingCount(), 1);

    // The last keystroke is already 150 ms old: 49 ms more makes 199 and nothing happens, and the
    // final 1 ms reaches 200 and starts the reload.
    h.time.advance(49ms);
    drain(h);
    EXPECT_EQ(h.publishCount, published);
    h.time.advance(1ms);
    ASSERT_TRUE(h.waitForPublish());
    drain(h);
    EXPECT_EQ(h.publishCount, published + 1);
    ASSERT_EQ(h.manager->items().size(), 1);
    EXPECT_EQ(h.manager->items().front().textContent(), QStringLiteral("item 1"));
}

TEST(ClipboardCoordinatorReloadTest, OnlyTheNewestReloadPublishesEvenWhenAnOlderSnapshotFinishedFirst)
{
    CoordinatorHarness h;
    addTexts(h, 2);
    bool firstCompleted = false;
    bool secondCompleted = false;
    const int published = h.publishCount;
    h.coordinator().reloadItems([&] { firstCompleted = true; });
    // The first snapshot finishes and queues its publication while the main queue is busy.
    h.coordinator().searchQueue().sync([] {});
    // This row arrives after the first snapshot, so the row count tells the two apart: the first
    // holds 2 rows, the second 3.
    addTexts(h, 1);
    h.coordinator().reloadItems([&] { secondCompleted = true; });
    ASSERT_TRUE(waitUntil([&] { return secondCompleted; }));
    drain(h);
    EXPECT_FALSE(firstCompleted);
    EXPECT_EQ(h.publishCount, published + 1);
    EXPECT_EQ(h.manager->items().size(), 3);
}

TEST(ClipboardCoordinatorReloadTest, AFilterChangeDropsTheCompletionOfACapturesReload)
{
    CoordinatorHarness h;
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("a")}));
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("b")}));
    h.manager->setSelectedIndex(1); // "a"
    const QUuid selected = h.manager->selectedItem()->id();

    h.time.advance(1s);
    h.manager->handleCapturedPayload(Payload{Payload::Text{QStringLiteral("c")}, {}, {}});
    // No events are processed since the capture, so this request overtakes the capture's reload
    // and discards the callback that would have moved the selection.
    h.manager->setSearchQuery(QString());
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(waitUntil([&] { return h.manager->items().size() == 3; }));
    drain(h);
    // The capture would have selected "c" at row 0; the reload kept "a" selected instead.
    EXPECT_EQ(h.manager->selectedIndex(), 2);
    EXPECT_EQ(h.manager->selectedItem()->id(), selected);
}

TEST(ClipboardCoordinatorReloadTest, TheSelectionFollowsItsItemOrStaysInRange)
{
    CoordinatorHarness h;
    addTexts(h, 10);
    ASSERT_TRUE(h.reload());
    h.manager->setSelectedIndex(7);
    const QUuid selected = h.manager->selectedItem()->id();

    // Removing row 2, above the selection, shifts the selected item from row 7 to row 6.
    h.store->deleteItem(h.manager->items()[2].id());
    ASSERT_TRUE(h.reload());
    EXPECT_EQ(h.manager->selectedIndex(), 6);
    EXPECT_EQ(h.manager->selectedItem()->id(), selected);

    // Deleting the selected item keeps the index while there are enough rows...
    h.manager->setSelectedIndex(7);
    // Nine rows are left here. Deleting row 7 leaves 8, so index 7 is still valid; the next
    // deletion leaves 7 and the index drops to 6.
    h.store->deleteItem(h.manager->items()[7].id());
    ASSERT_TRUE(h.reload());
    EXPECT_EQ(h.manager->items().size(), 8);
    EXPECT_EQ(h.manager->selectedIndex(), 7);

    // ...and moves it to the last row otherwise.
    h.store->deleteItem(h.manager->items()[7].id());
    ASSERT_TRUE(h.reload());
    EXPECT_EQ(h.manager->items().size(), 7);
    EXPECT_EQ(h.manager->selectedIndex(), 6);

    h.store->clearAll();
    ASSERT_TRUE(h.reload());
    EXPECT_EQ(h.manager->selectedIndex(), 0);
}

TEST(ClipboardCoordinatorReloadTest, APreviewWhoseItemVanishedOrWasHiddenClosesWithTheReload)
{
    CoordinatorHarness h;
    addTexts(h, 2);
    ASSERT_TRUE(h.reload());
    const QUuid first = h.manager->items()[0].id();
    const QUuid second = h.manager->items()[1].id();
    const auto lookup = [&h](const QUuid &id) { return h.store->item(id); };

    h.navigation->showItemPreview(first, lookup);
    ASSERT_EQ(h.navigation->itemPreviewID(), first);
    ASSERT_TRUE(h.reload());
    EXPECT_EQ(h.navigation->itemPreviewID(), first) << "a preview of an item still there stays open";

    h.store->deleteItem(first);
    ASSERT_TRUE(h.reload());
    EXPECT_FALSE(h.navigation->itemPreviewID());

    h.navigation->showItemPreview(second, lookup);
    // The item still exists in the store, so this covers hiding separately from the deletion
    // above.
    h.store->updateItemHidden(second, true);
    ASSERT_TRUE(h.reload());
    EXPECT_FALSE(h.navigation->itemPreviewID()) << "hidden and not unlocked";
}

TEST(ClipboardCoordinatorReloadTest, WithoutTheFacadeAReloadCompletesAtOnceAndPublishesNothing)
{
    CoordinatorHarness h;
    // No ClipboardManager is attached, so the callback runs inside reloadItems itself and the
    // generation stays at 0.
    ClipboardCoordinator orphan(h.store, h.monitor, *h.settings,
                                fakeServices(h));
    bool completed = false;
    orphan.reloadItems([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(orphan.reloadGeneration(), 0u);
}

TEST(ClipboardCoordinatorReloadTest, DestroyingTheFacadeCancelsAPendingReload)
{
    CoordinatorHarness h;
    h.manager->setSearchQuery(QStringLiteral("x"));
    EXPECT_EQ(h.time.pendingCount(), 1);
    // Two reloads are now outstanding: one waits on the timer, this one has gone past it.
    // Destruction must silence both.
    h.coordinator().reloadItems([] { ADD_FAILURE() << "a reload of a destroyed coordinator completed"; });
    h.manager.reset(); // its search queue finished before it went
    EXPECT_EQ(h.time.pendingCount(), 0);
    // One second is well past the filter delay, and processing events would deliver a leftover
    // publication, so either reload would show itself here.
    h.time.advance(1s);
    QCoreApplication::processEvents();
}
