/*
 * Drives AppNavigationState over a real HiddenItemSecurityManager with a fake authenticator, and
 * checks settings navigation, the clear-all request, the paste-permission alert, the item preview
 * and the session reset. The fixture records what the state reports: modal holds the flag values,
 * dismissed the closed previews, and events both of them in the order they came. Authentication
 * needs turns of the Qt event loop, so a test starts a request, drains the queue, lets the fake
 * answer and drains again before it looks. A session reset reaches the state before resetSession
 * returns, so those tests check at once.
 */
#include "app/Models/AppNavigationState.h"
#include "app/Models/ClearAllHistoryAuthorizationGate.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"

#include <QCoreApplication>
#include <QHash>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// One round can post work for the next, such as a prompt whose reply is itself queued, so several
// rounds run. The fixed count keeps a chain of queued work from being followed without end.
void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Each call makes a new id, so two items with the same text are still two items to the store and
// the preview.
ClipboardItem makeItem(const QString &text, bool hidden = false)
{
    // The size is given in bytes at two per UTF-16 unit: "visible" has 7 units and gives 14.
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                         ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc(), text.size() * 2, false,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, hidden,
                         std::nullopt);
}

// Wires the state to a manager, a modal recorder and a small item store. Members are built in the
// order they are declared and destroyed in reverse, so the state may refer to the manager, modal
// and events for its whole life.
class NavigationStateTest : public ::testing::Test {
public:
    // The callbacks capture this, so they write into the fixture that owns the state. The store is
    // filled in the body because it is declared after the state.
    NavigationStateTest()
        : authenticator(std::make_shared<FakeUserPresenceAuthenticator>())
        , securityManager(authenticator)
        , state(securityManager, [this](bool presented) {
            modal.push_back(presented);
            events << QStringLiteral("modal=%1").arg(presented);
        })
    {
        store.insert(visible.id(), visible);
        store.insert(hidden.id(), hidden);
        // Tests that need another reaction replace this handler; dismissed and the "dismissed:"
        // events then stay as they were.
        state.onPreviewDismissed = [this](std::optional<QUuid> id) {
            dismissed.push_back(id);
            events << QStringLiteral("dismissed:%1").arg(name(id));
        };
    }
    // Runs before any member is destroyed, so work still queued finds the manager, the state and
    // the recorders alive.
    ~NavigationStateTest() override { drainMainQueue(); }

    // Ids are random on each run; turning them into words lets events be compared with fixed text.
    // "?" would point to an item the fixture did not create as a member.
    QString name(const std::optional<QUuid> &id) const
    {
        if (!id)
            return QStringLiteral("none");
        return *id == visible.id() ? QStringLiteral("visible") : *id == hidden.id() ? QStringLiteral("hidden") : QStringLiteral("?");
    }

    // Builds a new function on each call, but all of them read the same store and count in the
    // same lookups. A change to the store therefore shows at the next lookup.
    AppNavigationState::ItemLookup lookup()
    {
        // Returns a copy of the item, or nothing for an unknown id.
        return [this](const QUuid &id) -> std::optional<ClipboardItem> {
            ++lookups;
            const auto found = store.constFind(id);
            return found == store.constEnd() ? std::nullopt : std::optional<ClipboardItem>(*found);
        };
    }

    // Authentication passed and the confirmation is up.
    void showConfirmation()
    {
        state.showClearAllConfirmation();
        drainMainQueue(); // the security manager starts its prompt on the main queue
        // A failing ASSERT leaves only this helper; the calling test runs on, so its own checks
        // will fail as well.
        ASSERT_TRUE(authenticator->succeed());
        drainMainQueue();
        ASSERT_TRUE(state.isShowingClearAllConfirmation());
    }

    // Shared with the manager, so a test can answer or refuse a prompt that the manager started.
    std::shared_ptr<FakeUserPresenceAuthenticator> authenticator;
    HiddenItemSecurityManager securityManager;
    // One entry per report: {true, false} is one raise and one lowering, and a repeated report
    // would show as an extra entry.
    std::vector<bool> modal;
    QStringList events;
    // Must stay below securityManager, modal and events, which its constructor arguments use.
    AppNavigationState state;
    std::vector<std::optional<QUuid>> dismissed;
    const ClipboardItem visible = makeItem(QStringLiteral("visible"));
    const ClipboardItem hidden = makeItem(QStringLiteral("secret"), true);
    QHash<QUuid, ClipboardItem> store;
    // Counts calls of the functions made by lookup(), to prove that a check did not search at all.
    int lookups = 0;
};

// Settings navigation

TEST_F(NavigationStateTest, SettingsOpenAtTheLastCategoryAndToggleBackToTheList)
{
    // The list is the starting mode, and no category was chosen yet, so the first opening below
    // lands on general.
    EXPECT_EQ(state.mode(), MainViewMode::clipboard());
    EXPECT_FALSE(state.mode().isSettings());

    state.openSettings();
    EXPECT_EQ(state.mode(), MainViewMode::settings(SettingsCategory::general));

    state.openSettings(SettingsCategory::privacy);
    // Toggling from a settings page goes to the list; toggling again returns to privacy, the last
    // category, rather than to general.
    state.toggleSettings();
    EXPECT_EQ(state.mode(), MainViewMode::clipboard());
    state.toggleSettings();
    EXPECT_EQ(state.mode(), MainViewMode::settings(SettingsCategory::privacy));
    // Two settings modes with different categories must differ, or the equality checks above would
    // prove nothing about the category.
    EXPECT_NE(state.mode(), MainViewMode::settings(SettingsCategory::general));

    // Selecting a section changes both the remembered category and the page that is shown.
    state.selectSettingsSection(SettingsCategory::about);
    EXPECT_EQ(state.lastSettingsSection(), SettingsCategory::about);
    EXPECT_EQ(state.mode().settingsCategory(), SettingsCategory::about);

    // The panel may set the mode directly; the last category stays.
    state.setMode(MainViewMode::settings(SettingsCategory::shortcuts));
    // The mode showed shortcuts, but it was set directly, so the next opening still goes to about.
    state.returnToClipboard();
    EXPECT_EQ(state.mode(), MainViewMode::clipboard());
    state.openSettings();
    EXPECT_EQ(state.mode(), MainViewMode::settings(SettingsCategory::about));
    EXPECT_TRUE(modal.empty());
}

// Clear-all

TEST_F(NavigationStateTest, ClearAllAsksOnceThenConfirmsAndRunsTheActionOnce)
{
    // The second call comes before the queue has run, while the first request is still waiting;
    // the two must end in one prompt and one raised flag.
    state.showClearAllConfirmation();
    state.showClearAllConfirmation();
    drainMainQueue();
    EXPECT_EQ(authenticator->pendingCount(), 1);
    EXPECT_EQ(authenticator->reasons, QStringList{"Authenticate to clear all clipboard history"});
    // The flag goes up when authentication begins, before there is a confirmation to show.
    EXPECT_EQ(modal, std::vector<bool>{true});
    EXPECT_FALSE(state.isShowingClearAllConfirmation());

    authenticator->succeed();
    drainMainQueue();
    EXPECT_TRUE(state.isShowingClearAllConfirmation());
    EXPECT_EQ(modal, std::vector<bool>{true}); // stays raised while the confirmation shows

    state.showClearAllConfirmation(); // ignored while confirming
    drainMainQueue();
    EXPECT_EQ(authenticator->pendingCount(), 0);
    EXPECT_EQ(modal, std::vector<bool>{true});

    int cleared = 0;
    // True means the action ran. The request is used up with it, the confirmation closes and the
    // flag goes down.
    EXPECT_TRUE(state.confirmClearAll([&] { ++cleared; }));
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(state.isShowingClearAllConfirmation());
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));

    // With the request used up, a second confirm must neither run the action nor lower the flag
    // again.
    EXPECT_FALSE(state.confirmClearAll([&] { ++cleared; }));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));
}

// Runs four ways of ending a request before it is authorized on the same fixture, one after
// another. A case that left the state busy would make the next one fail, as its request would not
// raise the flag.
TEST_F(NavigationStateTest, ARejectedOrDismissedClearAllReturnsToIdleAndLowersTheFlagOnce)
{
    struct Case {
        const char *name;
        // Ends the pending request in this case's way, while the prompt is open and unanswered.
        std::function<void(NavigationStateTest &)> end;
    };
    const std::vector<Case> cases{
        {"cancelled", [](NavigationStateTest &t) {
             t.authenticator->fail(AuthenticationError::deviceOwner(AuthenticationError::userCancel, QString()));
         }},
        {"failed", [](NavigationStateTest &t) { t.authenticator->fail(AuthenticationFailure::unavailable()); }},
        {"dismissed while asking", [](NavigationStateTest &t) { t.state.dismissClearAllConfirmation(); }},
        {"session reset while asking", [](NavigationStateTest &t) { t.securityManager.resetSession(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record alone, not the state, so each case has to produce its own {true,
        // false}.
        modal.clear();
        state.showClearAllConfirmation();
        drainMainQueue();
        c.end(*this);
        drainMainQueue();
        EXPECT_EQ(modal, (std::vector<bool>{true, false}));

        // A reply that comes after the request ended changes nothing.
        authenticator->succeed();
        drainMainQueue();
        EXPECT_FALSE(state.isShowingClearAllConfirmation());
        EXPECT_EQ(modal, (std::vector<bool>{true, false}));
        // The action must not run at all; the refusal also leaves the flag alone, since it was
        // lowered when the request ended.
        EXPECT_FALSE(state.confirmClearAll([] { FAIL() << "cleared without authorization"; }));
        EXPECT_EQ(modal, (std::vector<bool>{true, false}));
    }
}

TEST_F(NavigationStateTest, ASessionResetVoidsAShownConfirmation)
{
    showConfirmation();
    // No drain follows: the state has to drop the confirmation while resetSession is still
    // running.
    securityManager.resetSession();
    EXPECT_FALSE(state.isShowingClearAllConfirmation());
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));

    bool ran = false;
    // An authorization given in the old session must not clear the history in the new one.
    EXPECT_FALSE(state.confirmClearAll([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));
}

TEST_F(NavigationStateTest, ConfirmingAfterTheGenerationMovedWithoutNoticeClearsNothing)
{
    showConfirmation();
    // The generation moves, but the reset reaches this object only later.
    securityManager.blockSignals(true);
    // With signals blocked the state is not told, so it still shows the confirmation although the
    // session has changed. The confirm call has to compare generations by itself.
    securityManager.resetSession();
    securityManager.blockSignals(false);

    bool ran = false;
    // The refusal also cleans up: the confirmation closes and the flag is lowered, though no
    // action ran.
    EXPECT_FALSE(state.confirmClearAll([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(state.isShowingClearAllConfirmation());
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));
}

// With no request open, lowering the flag would be a report without a matching raise, and could
// hide another presentation that still needs it.
TEST_F(NavigationStateTest, IdleDismissAndConfirmLeaveTheFlagAlone)
{
    state.dismissClearAllConfirmation();
    EXPECT_FALSE(state.confirmClearAll([] { FAIL(); }));
    EXPECT_TRUE(modal.empty());
}

// The gate has three outcomes to sort: success carrying true, success carrying false, and failure.
// A completed call is not enough; the value inside must be true.
TEST(ClearAllGateTest, OnlySuccessTrueAuthorizes)
{
    using ClearAllHistoryAuthorizationGate::AuthorizationResult;
    const std::vector<std::pair<AuthorizationResult, bool>> cases{
        {AuthorizationResult::success(true), true},
        {AuthorizationResult::success(false), false},
        {AuthorizationResult::failure(HiddenItemError::authenticationCancelled), false},
    };
    for (const auto &[result, authorized] : cases) {
        int calls = 0;
        int yes = 0;
        int no = 0;
        // The request completes inline, so the counts are final when run returns. The result is
        // taken by an init capture because a lambda cannot capture a structured binding directly
        // before C++20.
        ClearAllHistoryAuthorizationGate::run(
            [&, result = result](ClearAllHistoryAuthorizationGate::AuthorizationCompletion completion) {
                ++calls;
                completion(result);
            },
            [&] { ++yes; }, [&] { ++no; });
        EXPECT_EQ(calls, 1);
        // Exactly one of the two handlers runs for each result, so yes and no always add up to 1.
        EXPECT_EQ(yes, authorized ? 1 : 0);
        EXPECT_EQ(no, authorized ? 0 : 1);
    }
}

// Paste-permission alert

TEST_F(NavigationStateTest, ThePastePermissionAlertRaisesAndLowersTheFlagOnce)
{
    // Dismissing an alert that is not shown reports nothing; the doubled calls below check the
    // same for raising and for a second dismissal.
    state.dismissPastePermissionAlert();
    EXPECT_TRUE(modal.empty());

    state.showPastePermissionAlert();
    state.showPastePermissionAlert();
    EXPECT_TRUE(state.isShowingPastePermissionAlert());
    EXPECT_EQ(modal, std::vector<bool>{true});

    state.dismissPastePermissionAlert();
    state.dismissPastePermissionAlert();
    EXPECT_FALSE(state.isShowingPastePermissionAlert());
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));
}

TEST_F(NavigationStateTest, OpeningTheAccessibilitySettingsClosesTheAlertAndAsksToScrollToTheTop)
{
    QSignalSpy requests(&state, &AppNavigationState::accessibilitySettingsRequestIDChanged);
    // Starts from another category, so that the change to general can be seen.
    state.setLastSettingsSection(SettingsCategory::appearance);
    const QUuid first = state.accessibilitySettingsRequestID();
    EXPECT_FALSE(first.isNull());

    state.openAccessibilityPermissionSettings(); // no alert shown
    EXPECT_TRUE(modal.empty());
    EXPECT_EQ(state.mode(), MainViewMode::settings(SettingsCategory::general));
    EXPECT_EQ(state.lastSettingsSection(), SettingsCategory::general);
    const QUuid second = state.accessibilitySettingsRequestID();
    // A fresh id is the request to scroll: asking again while general is already open still gives
    // a value that differs from the last.
    EXPECT_NE(second, first);

    state.showPastePermissionAlert();
    state.openAccessibilityPermissionSettings();
    EXPECT_FALSE(state.isShowingPastePermissionAlert());
    EXPECT_EQ(modal, (std::vector<bool>{true, false}));
    EXPECT_NE(state.accessibilitySettingsRequestID(), second);
    // One signal for each of the two openings, whether or not an alert had to be closed.
    EXPECT_EQ(requests.count(), 2);
}

// Item preview

TEST_F(NavigationStateTest, OnlyPresentOrUnlockedItemsArePreviewed)
{
    EXPECT_FALSE(state.hasPreview());

    state.showItemPreview(QUuid::createUuid(), lookup()); // not in the store
    EXPECT_FALSE(state.hasPreview());
    state.showItemPreview(hidden.id(), lookup()); // hidden and locked
    EXPECT_FALSE(state.hasPreview());

    // Hiding does not rule out a preview; what counts is that the item is unlocked in the running
    // session.
    securityManager.markItemUnlockedInSession(hidden.id(), std::nullopt);
    state.showItemPreview(hidden.id(), lookup());
    EXPECT_EQ(state.itemPreviewID(), hidden.id());

    state.dismissFullImage();
    // The unlock ends with the session, so the same call that worked above is refused now.
    securityManager.resetSession();
    state.showItemPreview(hidden.id(), lookup());
    EXPECT_FALSE(state.hasPreview());

    state.showItemPreview(visible.id(), lookup());
    EXPECT_EQ(state.itemPreviewID(), visible.id());
}

TEST_F(NavigationStateTest, DismissFullImageReportsOnlyTheItemItClosed)
{
    // Nothing open: nothing reported, with or without an id.
    state.dismissFullImage();
    state.dismissFullImage(visible.id());
    EXPECT_TRUE(dismissed.empty());

    state.showItemPreview(visible.id(), lookup());
    // An id that does not match the open preview is ignored, so a late report about one item
    // cannot close another.
    state.dismissFullImage(hidden.id()); // another item
    EXPECT_EQ(state.itemPreviewID(), visible.id());
    EXPECT_TRUE(dismissed.empty());

    state.dismissFullImage(visible.id());
    EXPECT_FALSE(state.hasPreview());
    EXPECT_EQ(dismissed, std::vector<std::optional<QUuid>>{visible.id()});

    state.showItemPreview(visible.id(), lookup());
    // Without an id the open preview is closed, and the report still carries its id rather than an
    // empty value.
    state.dismissFullImage(); // whatever is shown
    EXPECT_FALSE(state.hasPreview());
    EXPECT_EQ(dismissed, (std::vector<std::optional<QUuid>>{visible.id(), visible.id()}));
}

TEST_F(NavigationStateTest, AClosingPreviewWindowThatReportsItselfAgainDoesNotLoop)
{
    int reports = 0;
    state.onPreviewDismissed = [&](std::optional<QUuid> id) {
        ++reports;
        // Stops the nesting at the third report, so a loop ends as a failed check instead of a
        // stack overflow.
        ASSERT_LT(reports, 3);
        // The window has already forgotten its item and reports its own close.
        state.dismissFullImage(id);
    };
    state.showItemPreview(visible.id(), lookup());
    state.dismissFullImage(visible.id());
    // The nested dismissal finds nothing open, which needs the preview id to be cleared before the
    // handler is called.
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(state.hasPreview());
}

TEST_F(NavigationStateTest, ValidationDropsAPreviewWhoseItemIsGoneOrLocked)
{
    state.validateFullImageAccess(lookup());
    EXPECT_EQ(lookups, 0); // nothing open, nothing to look up

    state.showItemPreview(visible.id(), lookup());
    state.validateFullImageAccess(lookup());
    EXPECT_EQ(state.itemPreviewID(), visible.id());

    // A hidden item that is unlocked passes validation and keeps its preview.
    securityManager.markItemUnlockedInSession(hidden.id(), std::nullopt);
    state.showItemPreview(hidden.id(), lookup());
    state.validateFullImageAccess(lookup());
    EXPECT_EQ(state.itemPreviewID(), hidden.id());
    EXPECT_TRUE(dismissed.empty());

    // Locked again (re-hidden or the session moved on).
    securityManager.lockItemInSession(hidden.id());
    state.validateFullImageAccess(lookup());
    EXPECT_FALSE(state.hasPreview());
    EXPECT_EQ(dismissed, std::vector<std::optional<QUuid>>{hidden.id()});

    // Deleted.
    state.showItemPreview(visible.id(), lookup());
    // The lookup reads the live store, so validation sees the item as missing and closes its
    // preview.
    store.remove(visible.id());
    state.validateFullImageAccess(lookup());
    EXPECT_FALSE(state.hasPreview());
    EXPECT_EQ(dismissed, (std::vector<std::optional<QUuid>>{hidden.id(), visible.id()}));

    // A visible item that became hidden and was never unlocked.
    const ClipboardItem item = makeItem(QStringLiteral("later hidden"));
    store.insert(item.id(), item);
    state.showItemPreview(item.id(), lookup());
    // Changes the stored copy; the local item stays visible, which does not matter because
    // validation asks the lookup.
    store.find(item.id())->setIsHidden(true);
    state.validateFullImageAccess(lookup());
    EXPECT_FALSE(state.hasPreview());
    // One report each for the locked, the deleted and the newly hidden item.
    EXPECT_EQ(dismissed.size(), 3u);
    EXPECT_TRUE(modal.empty());
}

// Session reset

TEST_F(NavigationStateTest, ASessionResetClosesEveryPresentationInOrder)
{
    // Opens all three presentations first, so that a single reset has to close them together.
    state.onPreviewSessionReset = [this] { events << QStringLiteral("previewWindowClosed"); };
    showConfirmation();
    state.showPastePermissionAlert();
    state.showItemPreview(visible.id(), lookup());
    QObject::connect(&state, &AppNavigationState::isShowingClearAllConfirmationChanged, &state,
                     [this](bool showing) { events << QStringLiteral("confirmation=%1").arg(showing); });
    QObject::connect(&state, &AppNavigationState::isShowingPastePermissionAlertChanged, &state,
                     [this](bool showing) { events << QStringLiteral("alert=%1").arg(showing); });
    // Drops what the setup recorded, so the list below holds the reset alone.
    events.clear();
    modal.clear();

    securityManager.resetSession(); // handled before it returns
    // The preview goes first, then the confirmation, then the alert. Both of the latter had raised
    // the flag, so each lowers it: "modal=0" appears twice.
    EXPECT_EQ(events, (QStringList{"previewWindowClosed", "dismissed:visible", "confirmation=0", "modal=0",
                                   "alert=0", "modal=0"}));
    EXPECT_FALSE(state.hasPreview());
    EXPECT_FALSE(state.isShowingClearAllConfirmation());
    EXPECT_FALSE(state.isShowingPastePermissionAlert());

    // Nothing left to close: only the callback runs and the flag is not touched.
    events.clear();
    state.resetSessionPresentation();
    // The confirmation still sends its signal with false, while the preview, the alert and the
    // flag stay silent.
    EXPECT_EQ(events, (QStringList{"previewWindowClosed", "confirmation=0"}));
}

TEST_F(NavigationStateTest, AResetOfAnotherSessionChangesNothing)
{
    int resets = 0;
    state.onPreviewSessionReset = [&] { ++resets; };
    state.showPastePermissionAlert();
    state.showItemPreview(visible.id(), lookup());

    HiddenItemSecurityManager other(std::make_shared<FakeUserPresenceAuthenticator>());
    other.resetSession();
    // The signal comes from the manager the state listens to but names another one, so the state
    // must check the argument and not just the connection.
    emit securityManager.hiddenItemSessionReset(&other); // ours, but in another's name
    drainMainQueue();

    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(state.isShowingPastePermissionAlert());
    EXPECT_EQ(state.itemPreviewID(), visible.id());
    EXPECT_EQ(modal, std::vector<bool>{true});
}

TEST_F(NavigationStateTest, AStateDestroyedBeforeTheResetIsNotReached)
{
    int resets = 0;
    {
        // A second state on the fixture's manager; it is gone at the end of the block, while the
        // manager lives on and resets afterwards.
        AppNavigationState shortLived(securityManager, [](bool) {});
        shortLived.onPreviewSessionReset = [&] { ++resets; };
    }
    securityManager.resetSession();
    EXPECT_EQ(resets, 0);
}

TEST(SharedNavigationStateTest, TheSharedStateFollowsTheSharedSessionAndTheBoundListFlag)
{
    // The shared objects outlive this test, so it has to close what it opens and undo its binding.
    AppNavigationState &state = AppNavigationState::shared();

    state.showPastePermissionAlert(); // nothing bound yet: nowhere to go, no crash
    state.dismissPastePermissionAlert();

    ClipboardViewModel viewModel;
    AppNavigationState::bindSharedModalFlag(&viewModel);
    state.showPastePermissionAlert();
    EXPECT_TRUE(viewModel.isModalPresented());
    // The shared state must listen to the shared manager: resetting that one closes the alert and
    // lowers the list's flag.
    HiddenItemSecurityManager::shared().resetSession();
    EXPECT_FALSE(state.isShowingPastePermissionAlert());
    EXPECT_FALSE(viewModel.isModalPresented());
    // The view model is a local object. Unbinding it here keeps the shared state from holding a
    // pointer to it after the test.
    AppNavigationState::bindSharedModalFlag(nullptr);
    drainMainQueue();
}

} // namespace
} // namespace vanto
