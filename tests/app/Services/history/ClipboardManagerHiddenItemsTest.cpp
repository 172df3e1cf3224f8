/*
 * Drives the clipboard facade through hiding, unhiding, revealing and concealing items, and
 * through note edits, and compares the store, the published list, the session's unlocks and the
 * previews afterwards. Each test builds a harness with three captured texts; where a prompt comes
 * up, the test answers it with success, a failure or a session reset. Some answers arrive before
 * the facade's call returns and others only once the event loop runs, so tests either check the
 * call count directly or wait for it. A new search query reaches the list only after the harness
 * clock was advanced and a publish was awaited.
 */
#include "app/Services/history/ClipboardManager.h"

#include "app/Services/history/ClipboardPreviewActions.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/app/Services/history/FakePreviewWindow.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;
using HiddenStateResult = ClipboardManager::HiddenStateResult;
using RevealResult = ClipboardManager::RevealResult;

namespace {

// Kept as one constant, so a test can compare the error it receives with the very value it gave to
// the prompt.
const AuthenticationFailure userCancel =
    AuthenticationError::deviceOwner(AuthenticationError::userCancel, QStringLiteral("cancelled"));

// A facade holding "one", "two" and "three" (newest first), with a preview window.
struct HiddenHarness : CoordinatorHarness {
    // The default of 128 MiB is 134,217,728 bytes, far beyond what three short texts need. A test
    // that wants a refusal passes a small limit instead.
    explicit HiddenHarness(qint64 limitBytes = qint64(128) * 1048576)
        : CoordinatorHarness(limitBytes)
    {
        // Captured in this order, "three" comes last and so stands at the front of the list.
        for (const char *text : {"one", "two", "three"})
            EXPECT_TRUE(capture(Payload::Text{QString::fromLatin1(text)}));
        // Ownership of the raw pointer passes to the caller here, so this factory may run only
        // once per harness: a second run would give the same window two owners.
        manager->makePreviewWindow = [this](ClipboardManager &) {
            return std::unique_ptr<PreviewWindowControlling>(window);
        };
        // Runs the factory at once, so the window has its owner before a test touches the raw
        // pointer.
        manager->ensurePreviewWindow();
        // Connected after the three captures, so what they emitted directly is not counted.
        QObject::connect(manager.get(), &ClipboardManager::objectWillChange, [this] { ++willChange; });
        QObject::connect(hiddenItems.get(), &HiddenItemSecurityManager::hiddenItemSessionChanged,
                         [this](const QUuid &id) { sessionChanges.append(id); });
        authenticator->replyOnCancel = true;
    }

    // Searches the published list and not the store, so it shows what an observer of the facade
    // would see. The item is returned by value; tests call this again after a change to get the
    // new state.
    ClipboardItem listed(const char *text) const
    {
        for (const ClipboardItem &item : manager->items()) {
            if (item.textContent() == QString::fromLatin1(text))
                return item;
        }
        // An ASSERT macro cannot be used in a function that returns a value. The failure is
        // recorded and the first row stands in, which needs a list that is not empty.
        ADD_FAILURE() << "not listed: " << text;
        return manager->items().front();
    }

    // Serves the main queue until the prompt is up.
    bool prompted(int count = 1)
    {
        // The count must match exactly: with two prompts open, the default call would time out and
        // return false.
        return waitUntil([&] { return authenticator->pendingCount() == count; });
    }


    // Owned by the facade once the constructor is done; this pointer is only for looking at the
    // window while the facade keeps it.
    FakePreviewWindow *window = new FakePreviewWindow;
    int willChange = 0;
    // Ids in order of arrival with repeats kept, so a test can tell one notification for an item
    // from two.
    QList<QUuid> sessionChanges;
};

// Keeps the latest answer of a callback and how often it came. An empty result means that no
// answer has arrived yet.
template <typename R>
struct Recorded {
    std::optional<R> result;
    int calls = 0;
    // The returned function holds this object's address, so the object must stay in place until
    // the answer came. It can be handed out again: each answer replaces the result and raises the
    // count, as in the unhide test, which expects 1 and then 2.
    std::function<void(R)> callback()
    {
        return [this](R r) {
            result = std::move(r);
            ++calls;
        };
    }
};

} // namespace

TEST(ClipboardManagerHiddenItemsTest, HidingNeverPromptsAndTakesTheItemOutOfEveryPreview)
{
    HiddenHarness h;
    const QUuid two = h.listed("two").id();
    // The item is opened in three places before it is hidden: the navigation preview, the preview
    // window and an external operation. Each must let go of it.
    h.navigation->showItemPreview(two, [&h](const QUuid &id) { return h.store->item(id); });
    h.window->present(two);
    ClipboardPreviewActions &actions = h.manager->previewActions();
    actions.beginExternalOperation(two);
    int rowsChanged = 0;
    QObject::connect(h.manager.get(), &ClipboardManager::itemsChanged, [&rowsChanged] { ++rowsChanged; });

    Recorded<HiddenStateResult> hidden;
    // Read before the call, so the reload it causes can be told from earlier publishes.
    const int published = h.publishCount;
    h.manager->toggleHidden(two, hidden.callback());

    ASSERT_EQ(hidden.calls, 1) << "completed before toggleHidden returned";
    ASSERT_TRUE(*hidden.result);
    EXPECT_TRUE(hidden.result->value());
    EXPECT_TRUE(h.authenticator->reasons.isEmpty());
    EXPECT_TRUE(h.store->item(two)->isHidden());
    EXPECT_TRUE(h.listed("two").isHidden()) << "the row changes before the reload";
    // Checked before the event loop runs again: this one signal belongs to the row changed in
    // place, not to the reload.
    EXPECT_EQ(rowsChanged, 1);
    EXPECT_GT(h.willChange, 0);
    EXPECT_FALSE(h.navigation->itemPreviewID());
    EXPECT_FALSE(h.window->shownItem);
    EXPECT_FALSE(actions.operationID());
    // The reload replaces the rows with what the store holds, so the check after it would catch a
    // hidden state that was set only in the list.
    ASSERT_TRUE(h.waitForPublish(published + 1));
    EXPECT_TRUE(h.listed("two").isHidden());
}

TEST(ClipboardManagerHiddenItemsTest, UnhidingAlwaysPromptsAlsoForAnItemRevealedAMomentAgo)
{
    HiddenHarness h;
    const QUuid two = h.listed("two").id();
    // Hiding completes inside the call, so the result can be ignored and the row already reads as
    // hidden when it is fetched below.
    h.manager->toggleHidden(two, {});
    Recorded<RevealResult> revealed;
    h.manager->revealHiddenContent(h.listed("two"), revealed.callback());
    ASSERT_TRUE(h.prompted());
    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return revealed.calls == 1; }));
    ASSERT_TRUE(h.hiddenItems->isItemUnlockedInSession(two));
    h.window->present(two);

    // Cancelled: the framework's error goes through unchanged, the item stays hidden.
    Recorded<HiddenStateResult> unhidden;
    h.manager->toggleHidden(two, unhidden.callback());
    EXPECT_EQ(unhidden.calls, 0);
    // The modal flag must be up as soon as the call returns, before the test waits for the prompt
    // itself.
    EXPECT_TRUE(h.manager->isModalPresented());
    ASSERT_TRUE(h.prompted());
    EXPECT_EQ(h.authenticator->reasons.last(), QStringLiteral("Authenticate to unhide this clipboard item"));
    h.authenticator->fail(userCancel);
    ASSERT_TRUE(waitUntil([&] { return unhidden.calls == 1; }));
    ASSERT_FALSE(*unhidden.result);
    EXPECT_EQ(unhidden.result->error(), userCancel);
    EXPECT_FALSE(h.manager->isModalPresented());
    EXPECT_TRUE(h.store->item(two)->isHidden());

    // The same recorder is used again, so the second answer brings its count to 2.
    h.manager->toggleHidden(two, unhidden.callback());
    ASSERT_TRUE(h.prompted());
    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return unhidden.calls == 2; }));
    ASSERT_TRUE(*unhidden.result);
    EXPECT_FALSE(unhidden.result->value());
    EXPECT_FALSE(h.store->item(two)->isHidden());
    EXPECT_FALSE(h.hiddenItems->isItemUnlockedInSession(two)) << "the unlock is dropped on the way";
    EXPECT_EQ(h.window->shownItem, two) << "unhiding leaves the preview window alone";
    EXPECT_FALSE(h.manager->isModalPresented());
}

TEST(ClipboardManagerHiddenItemsTest, AnItemNotListedOrNotStoredCannotChangeItsHiddenState)
{
    HiddenHarness h;
    const QUuid two = h.listed("two").id();
    const QUuid three = h.listed("three").id();
    // The filter leaves only "one" in the list, while "two" and "three" stay in the store.
    h.manager->setSearchQuery(QStringLiteral("one"));
    // The reload waits for the filter delay on the harness clock; without this step the old list
    // would stay.
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(h.waitForPublish());
    ASSERT_EQ(h.manager->items().size(), 1);

    Recorded<HiddenStateResult> result;
    h.manager->toggleHidden(two, result.callback());
    ASSERT_EQ(result.calls, 1);
    ASSERT_FALSE(*result.result);
    EXPECT_EQ(result.result->error().hiddenItemError(), HiddenItemError::persistenceFailed);
    EXPECT_FALSE(h.store->item(two)->isHidden());

    Recorded<RevealResult> revealed;
    // The stored item is visible, so a copy is flagged by hand to ask for the reveal of a hidden
    // item that is not listed.
    ClipboardItem hiddenThree = *h.store->item(three);
    hiddenThree.setIsHidden(true);
    h.manager->revealHiddenContent(hiddenThree, revealed.callback());
    ASSERT_EQ(revealed.calls, 1);
    EXPECT_EQ(revealed.result->error().hiddenItemError(), HiddenItemError::persistenceFailed);

    // Listed, but gone from the store: no session change and no reload.
    h.manager->setSearchQuery(QString());
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(h.waitForPublish());
    h.hiddenItems->markItemUnlockedInSession(two, QStringLiteral("two"));
    // Deleting directly in the store goes past the facade, so the row is still listed when it is
    // toggled.
    h.store->deleteItem(two);
    const int published = h.publishCount;
    h.manager->toggleHidden(two, result.callback());
    EXPECT_EQ(result.result->error().hiddenItemError(), HiddenItemError::persistenceFailed);
    EXPECT_TRUE(h.hiddenItems->isItemUnlockedInSession(two));
    // That nothing was published can only be told once the queued work has run.
    h.settle();
    EXPECT_EQ(h.publishCount, published);
}

TEST(ClipboardManagerHiddenItemsTest, RevealingPromptsOnlyForALockedHiddenItem)
{
    HiddenHarness h;
    const QByteArray png = encodedImage("PNG");
    ASSERT_TRUE(h.capture(Payload::Image{png, std::nullopt}));
    // The newest capture stands at the front. This copy is taken while the image is still visible,
    // so later steps use only its id.
    const ClipboardItem image = h.manager->items().front();
    const QUuid two = h.listed("two").id();

    // Visible: its text at once, the session untouched.
    Recorded<RevealResult> visible;
    h.manager->revealHiddenContent(h.listed("one"), visible.callback());
    ASSERT_EQ(visible.calls, 1);
    EXPECT_EQ(visible.result->value(), QStringLiteral("one"));

    h.manager->toggleHidden(two, {});
    h.manager->toggleHidden(image.id(), {});
    // Lets late notifications from the two toggles arrive before the list is cleared, so that they
    // are not taken for those of the reveal.
    h.settle();
    h.sessionChanges.clear();

    // Locked: a prompt with the reveal reason, then the item is unlocked with its text.
    Recorded<RevealResult> locked;
    h.manager->revealHiddenContent(h.listed("two"), locked.callback());
    EXPECT_TRUE(h.manager->isModalPresented());
    ASSERT_TRUE(h.prompted());
    EXPECT_EQ(h.authenticator->reasons.last(), QStringLiteral("Authenticate to reveal hidden clipboard content"));
    // Read once the prompt is up, so the increase checked below cannot come from opening it.
    const int willChangeBefore = h.willChange;
    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return locked.calls == 1; }));
    EXPECT_EQ(locked.result->value(), QStringLiteral("two"));
    EXPECT_FALSE(h.manager->isModalPresented());
    EXPECT_TRUE(h.hiddenItems->isItemUnlockedInSession(two));
    EXPECT_EQ(h.hiddenItems->cachedRevealedText(two), QStringLiteral("two"));
    EXPECT_GT(h.willChange, willChangeBefore);
    // The session's notification may come later than the callback, so it is awaited.
    ASSERT_TRUE(waitUntil([&] { return h.sessionChanges.contains(two); }));

    // Unlocked: at once, without a prompt or a notification.
    h.settle();
    h.sessionChanges.clear();
    const int prompts = h.authenticator->reasons.size();
    Recorded<RevealResult> again;
    h.manager->revealHiddenContent(h.listed("two"), again.callback());
    ASSERT_EQ(again.calls, 1);
    EXPECT_EQ(again.result->value(), QStringLiteral("two"));
    h.settle();
    EXPECT_EQ(h.authenticator->reasons.size(), prompts);
    EXPECT_TRUE(h.sessionChanges.isEmpty());

    // An image has no text: the empty text, cached as such.
    Recorded<RevealResult> picture;
    // Fetched again from the list, because the copy taken earlier does not carry the hidden flag.
    h.manager->revealHiddenContent(h.manager->items().front(), picture.callback());
    ASSERT_TRUE(h.prompted());
    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return picture.calls == 1; }));
    EXPECT_EQ(picture.result->value(), QString());
    // A missing cache entry does not compare equal to an empty string, so this shows that the
    // empty text was really stored.
    EXPECT_EQ(h.hiddenItems->cachedRevealedText(image.id()), QString());
}

TEST(ClipboardManagerHiddenItemsTest, ASecondPromptIsRefusedWhileTheFirstIsUp)
{
    HiddenHarness h;
    h.manager->toggleHidden(h.listed("one").id(), {});
    h.manager->toggleHidden(h.listed("two").id(), {});
    Recorded<RevealResult> first;
    Recorded<RevealResult> second;
    h.manager->revealHiddenContent(h.listed("one"), first.callback());
    // Both requests are made before the event loop runs. The first keeps the prompt; the second
    // fails as cancelled without touching it.
    h.manager->revealHiddenContent(h.listed("two"), second.callback());
    ASSERT_TRUE(waitUntil([&] { return second.calls == 1; }));
    EXPECT_EQ(second.result->error().hiddenItemError(), HiddenItemError::authenticationCancelled);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(h.authenticator->pendingCount(), 1);

    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1; }));
    EXPECT_EQ(first.result->value(), QStringLiteral("one"));
    EXPECT_FALSE(h.manager->isModalPresented());
}

TEST(ClipboardManagerHiddenItemsTest, ASessionResetDuringThePromptUnlocksNothing)
{
    HiddenHarness h;
    const QUuid two = h.listed("two").id();
    h.manager->toggleHidden(two, {});

    // Closing the panel resets the session: the prompt is dismissed.
    Recorded<HiddenStateResult> unhidden;
    h.manager->toggleHidden(two, unhidden.callback());
    ASSERT_TRUE(h.prompted());
    // The waiting request is answered with the facade's own cancelled error, and the item stays
    // hidden.
    h.hiddenItems->resetSession();
    ASSERT_TRUE(waitUntil([&] { return unhidden.calls == 1; }));
    EXPECT_EQ(unhidden.result->error().hiddenItemError(), HiddenItemError::authenticationCancelled);
    EXPECT_TRUE(h.store->item(two)->isHidden());
    EXPECT_FALSE(h.manager->isModalPresented());

    // Succeeding after the item left the list unlocks nothing.
    Recorded<RevealResult> revealed;
    h.manager->revealHiddenContent(h.listed("two"), revealed.callback());
    ASSERT_TRUE(h.prompted());
    // The prompt is still open while the filter drops "two" from the list; the item itself remains
    // in the store.
    h.manager->setSearchQuery(QStringLiteral("one"));
    h.time.advance(ClipboardCoordinator::filterReloadDelay);
    ASSERT_TRUE(h.waitForPublish());
    h.authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return revealed.calls == 1; }));
    // Authentication succeeded, yet the reveal fails: being listed counts when the prompt is
    // answered, not just when it was requested.
    EXPECT_EQ(revealed.result->error().hiddenItemError(), HiddenItemError::persistenceFailed);
    EXPECT_FALSE(h.hiddenItems->isItemUnlockedInSession(two));
}

TEST(ClipboardManagerHiddenItemsTest, ConcealingLocksAtOnceAndTellsObserversBeforeItReturns)
{
    HiddenHarness h;
    const ClipboardItem two = h.listed("two");
    h.manager->toggleHidden(two.id(), {});
    // Unlocks the item directly, which spares this test a prompt.
    h.hiddenItems->markItemUnlockedInSession(two.id(), QStringLiteral("two"));
    h.settle();
    h.sessionChanges.clear();
    const int willChange = h.willChange;

    h.manager->concealHiddenContent(h.listed("two"));
    EXPECT_FALSE(h.hiddenItems->isItemUnlockedInSession(two.id()));
    EXPECT_FALSE(h.hiddenItems->cachedRevealedText(two.id()));
    // One entry is there on return and a second arrives from the event loop, so an observer must
    // cope with hearing of the same item twice.
    EXPECT_EQ(h.sessionChanges, QList<QUuid>{two.id()});
    EXPECT_GT(h.willChange, willChange);
    // The session's own notification follows later.
    ASSERT_TRUE(waitUntil([&] { return h.sessionChanges.size() == 2; }));
}

TEST(ClipboardManagerHiddenItemsTest, TheFacadeRepublishesEveryChangeOfTheSession)
{
    HiddenHarness h;
    h.settle();
    const int willChange = h.willChange;
    h.hiddenItems->markItemUnlockedInSession(h.listed("one").id(), QStringLiteral("one"));
    // The unlock is in place already, but observers hear of it only when the event loop runs.
    EXPECT_EQ(h.willChange, willChange) << "delivered on the main queue";
    ASSERT_TRUE(waitUntil([&] { return h.willChange > willChange; }));
}

TEST(ClipboardManagerHiddenItemsTest, NotesTheLimitCannotTakeKeepTheOldNotesAndShowTheNotice)
{
    // 8,192 bytes hold the three texts and a short note, but not the long note used below.
    HiddenHarness h(8 * 1024);
    const QUuid two = h.listed("two").id();

    const int published = h.publishCount;
    // The spaces around the text are kept: notes are stored as typed.
    h.manager->updateNotes(two, QStringLiteral("  remember this  "));
    ASSERT_TRUE(h.waitForPublish(published + 1));
    EXPECT_EQ(h.store->item(two)->userNotes(), QStringLiteral("  remember this  "));
    EXPECT_EQ(h.listed("two").userNotes(), QStringLiteral("  remember this  "));

    // Even at one byte per character, 20,000 characters exceed the 8,192 bytes. The refusal is
    // complete when the call returns, so nothing is awaited.
    h.manager->updateNotes(two, QString(20000, QLatin1Char('n')));
    EXPECT_EQ(h.store->item(two)->userNotes(), QStringLiteral("  remember this  "));
    EXPECT_EQ(h.manager->historyNotice(), HistoryNotice::notesTooLarge);
    EXPECT_EQ(h.blockedCount, 1);

    // Notes for an item the store does not hold change nothing.
    h.manager->setHistoryNotice(std::nullopt);
    // The notice was cleared just before, so a new one for this unknown id would show.
    h.manager->updateNotes(QUuid::createUuid(), QStringLiteral("x"));
    EXPECT_FALSE(h.manager->historyNotice());
    EXPECT_EQ(h.blockedCount, 1);

    // Blank notes clear them.
    h.manager->updateNotes(two, QStringLiteral(" \n "));
    // Text made up of white space alone leaves no notes at all, unlike spaces around real words.
    EXPECT_FALSE(h.store->item(two)->userNotes());
}
