/*
 * Drives the whole clipboard view through its public parts and checks what reaches the store, the
 * settings and the inspector. ViewWorld builds the view on a test harness with fake services, then
 * captures items, moves the selection or the clock, and counts what comes back. Changes made
 * straight in the store reach the list after a reload, so many steps follow the order of change,
 * reload, check. Delays run on the harness's clock, while layout, focus and copying are waited
 * for.
 */
#include "app/Views/QuickClipboardView.h"

#include "app/Views/PastePermissionStatus.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Components/ClipboardGettingStartedView.h"
#include "core/Views/GettingStartedTipView.h"
#include "app/Views/Components/QuickEmptyStateView.h"
#include "app/Views/Components/QuickSearchBarView.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/Components/SimpleTypeFilterBarView.h"
#include "core/Services/GettingStartedController.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "core/Services/KeyHelper.h"
#include "core/Views/ShortcutKeycapsView.h"
#include "tests/app/Views/FakeHistoryPanel.h"
#include "tests/app/Views/ViewTestSupport.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QEnterEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;

namespace {

// Records the newer versions of its item that the clipboard view hands over.
class RecordingInspector : public QWidget, public ItemInspectorUpdating {
public:
    // The list is owned by ViewWorld and held by reference, so the records outlast an inspector
    // that the view throws away and replaces.
    RecordingInspector(QList<ClipboardItem> &updates, QWidget *parent) : QWidget(parent), m_updates(updates) {}
    void updateItem(const ClipboardItem &item) override { m_updates << item; }

private:
    QList<ClipboardItem> &m_updates;
};

// Holds the view and everything it depends on. The harness and the fakes are declared before the
// window, so they are destroyed after it and the pointers given to the view stay valid for the
// view's whole life.
struct ViewWorld {
    ViewWorld()
    {
        QuickClipboardView::Services services;
        services.pastePermission = &permission;
        services.panel = &panel;
        services.scheduler = &h.time;
        services.preferences = &preferences;
        services.beep = [this] { ++beeps; };
        // Replaces the real inspector by a recorder. Each build overwrites inspectedItem and the
        // callbacks, so both describe the latest inspector; a test that needs an earlier one's
        // callbacks must copy them first.
        services.makeInspector = [this](const std::optional<ClipboardItem> &item, InMemoryClipboardStore &,
                                        ItemInspectorCallbacks callbacks, ClipboardManager &, QWidget *parent) {
            inspectedItem = item ? std::optional<QUuid>(item->id()) : std::nullopt;
            inspector = callbacks;
            ++inspectorsBuilt;
            return new RecordingInspector(inspectorUpdates, parent);
        };
        // Set before the view is built and shown, so a refresh made while it appears is counted
        // too.
        permission.onRefresh = [this] { ++permissionRefreshes; };
        view = new QuickClipboardView(*h.manager, {}, services, &window);
        window.resize(700, 560);
        view->resize(window.size());
        window.show();
        window.activateWindow();
        // Focus checks need an active window, and the window system may take a moment to activate
        // it.
        waitUntil([&] { return QApplication::activeWindow() == &window; });
    }
    ~ViewWorld()
    {
        // Closes questions that a test left open while the view and the other members still exist,
        // since a rejected box reports back to its owner.
        for (QMessageBox *box : openMessageBoxes())
            box->reject();
    }

    // Returns the first row, so it relies on the new item landing on top. A pinned item left in
    // the list could stand above it.
    ClipboardItem capture(const QString &text)
    {
        EXPECT_TRUE(h.capture(Payload::Text{text}));
        return h.manager->items().first();
    }
    // Captures an item and gives it the pin and hidden state.
    ClipboardItem captureWith(const QString &text, bool pinned, bool hidden)
    {
        const ClipboardItem item = capture(text);
        if (pinned)
            h.store->togglePin(item.id());
        if (hidden)
            h.store->updateItemHidden(item.id(), true);
        EXPECT_TRUE(h.reload());
        // Read from the store again, because the copy taken at the capture still has the old pin
        // and hidden state.
        return *h.store->item(item.id());
    }
    // Asks the store and not the list, so a deletion shows without a reload.
    bool stored(const ClipboardItem &item) const { return h.store->item(item.id()).has_value(); }
    bool modal() const { return h.manager->viewModel().isModalPresented(); }

    CoordinatorHarness h;
    PastePermissionStatus permission;
    FakeHistoryPanel panel;
    FakeDesktopPreferences preferences;
    QWidget window;
    QuickClipboardView *view = nullptr;
    int beeps = 0;
    int permissionRefreshes = 0;
    int inspectorsBuilt = 0;
    QList<ClipboardItem> inspectorUpdates;
    std::optional<QUuid> inspectedItem;
    ItemInspectorCallbacks inspector;
};

} // namespace

TEST(QuickClipboardViewTest, DeletionAsksByPinHiddenStateAndTheTwoSettings)
{
    struct Case {
        bool pinned;
        bool hidden;
        bool confirmPinned;
        bool confirmAny;
        bool asks;
    };
    // For a pinned or hidden item the first setting decides alone: with it off and the second on,
    // such an item goes without a question. The second setting counts just for plain items, as the
    // last three cases show.
    const Case cases[] = {
        {true, false, true, false, true},   {true, false, false, true, false}, {false, true, true, false, true},
        {false, true, false, true, false},  {true, true, true, false, true},   {true, true, false, false, false},
        {false, false, false, true, true},  {false, false, true, false, false}, {false, false, false, false, false},
    };
    ViewWorld world;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        world.h.settings->setConfirmDeletePinnedItem(c.confirmPinned);
        world.h.settings->setConfirmDeleteAnyItem(c.confirmAny);
        // n goes up after its use, so the trace and the item's text carry the same number. Each
        // case ends with its item deleted, which leaves the first row free for the next capture.
        const ClipboardItem item = world.captureWith(QStringLiteral("item %1").arg(n++), c.pinned, c.hidden);
        world.view->handleDelete(item);
        // The three checks go together: either the question is up, the modal flag is raised and
        // the item is still there, or the item is already gone when handleDelete returns.
        EXPECT_EQ(world.view->deleteConfirmation() != nullptr, c.asks);
        EXPECT_EQ(world.modal(), c.asks);
        EXPECT_EQ(world.stored(item), c.asks);
        if (c.asks) {
            // Confirming deletes the pending item by identifier and lowers the flag.
            buttonTitled(world.view->deleteConfirmation(), QStringLiteral("Delete"))->click();
            EXPECT_FALSE(world.stored(item));
            EXPECT_FALSE(world.modal());
        }
    }
}

TEST(QuickClipboardViewTest, CancelDeletesNothingAndTheQuestionNamesAHiddenItemByItsNote)
{
    ViewWorld world;
    ClipboardItem item = world.captureWith(QStringLiteral("secret content"), false, true);
    world.h.store->updateItemNotes(item.id(), QStringLiteral("bank"));
    ASSERT_TRUE(world.h.reload());
    // The earlier copy has no note, and the question takes its name from the item it is given.
    item = *world.h.store->item(item.id());

    world.view->handleDelete(item);
    QMessageBox *box = world.view->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete Locked Item?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("“bank” is hidden. Are you sure you want to permanently delete it?"));
    EXPECT_TRUE(world.modal());
    buttonTitled(box, QStringLiteral("Cancel"))->click();
    EXPECT_TRUE(world.stored(item));
    EXPECT_FALSE(world.modal());
}

TEST(QuickClipboardViewTest, ADeleteRequestTakesItsItemOrTheSelectedOne)
{
    ViewWorld world;
    world.h.settings->setConfirmDeletePinnedItem(false);
    const ClipboardItem older = world.capture(QStringLiteral("older"));
    const ClipboardItem newer = world.capture(QStringLiteral("newer"));

    // The actions menu's request carries its own item, not the selected one.
    world.h.manager->setSelectedIndex(0);
    emit world.h.manager->quickClipboardRequestDeleteSelected(older);
    EXPECT_FALSE(world.stored(older));
    EXPECT_TRUE(world.stored(newer));
    ASSERT_TRUE(world.h.reload());

    // Without an item and without a selection nothing happens.
    world.h.manager->setSelectedIndex(5);
    emit world.h.manager->quickClipboardRequestDeleteSelected(std::nullopt);
    EXPECT_TRUE(world.stored(newer));
    world.h.manager->setSelectedIndex(0);
    emit world.h.manager->quickClipboardRequestDeleteSelected(std::nullopt);
    EXPECT_FALSE(world.stored(newer));
}

TEST(QuickClipboardViewTest, TheNoticeShowsWhileThePermissionIsMissingAndNotDismissed)
{
    ViewWorld world;
    QWidget *notice = world.view->accessibilityNotice();
    struct Case {
        bool permission;
        bool dismissed;
        bool shown;
    };
    // The case that shows the notice comes last, because the steps after the loop need it on
    // screen.
    for (const Case &c : {Case{true, false, false}, Case{true, true, false}, Case{false, true, false},
                          Case{false, false, true}}) {
        world.permission.setHasPermission(c.permission);
        world.h.settings->setHasDismissedAccessibilityBanner(c.dismissed);
        EXPECT_EQ(notice->isVisibleTo(world.view), c.shown) << c.permission << c.dismissed;
    }

    // Dismissed, it fades and folds away; under reduced motion it goes at once.
    ASSERT_TRUE(waitUntil([&] { return notice->height() > 0; }));
    const int height = notice->height();
    world.view->noticeDismissButton()->click();
    // The setting is stored at the click, while the notice itself is still visible and about to
    // fade.
    EXPECT_TRUE(world.h.settings->hasDismissedAccessibilityBanner());
    QAbstractAnimation *dismissal = world.view->noticeDismissal();
    ASSERT_NE(dismissal, nullptr);
    EXPECT_EQ(dismissal->totalDuration(), QuickClipboardView::noticeDismissalMs);
    EXPECT_TRUE(notice->isVisibleTo(world.view));
    // Jumps to the middle of the animation by hand, where opacity and height must both lie
    // strictly between their start and end values, without waiting for real time.
    dismissal->setCurrentTime(QuickClipboardView::noticeDismissalMs / 2);
    const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(notice->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_GT(fade->opacity(), 0.0);
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_GT(notice->maximumHeight(), 0);
    EXPECT_LT(notice->maximumHeight(), height);
    dismissal->setCurrentTime(QuickClipboardView::noticeDismissalMs);
    EXPECT_FALSE(notice->isVisibleTo(world.view));
    EXPECT_EQ(notice->graphicsEffect(), nullptr);

    world.h.settings->setHasDismissedAccessibilityBanner(false);
    // The notice can reach its old height again only if the limit set by the folding was lifted.
    ASSERT_TRUE(waitUntil([&] { return notice->height() == height; }));
    world.preferences.setReduceMotion(true);
    world.view->noticeDismissButton()->click();
    EXPECT_EQ(world.view->noticeDismissal(), nullptr);
    EXPECT_FALSE(notice->isVisibleTo(world.view));

    // A refused paste clears the flag: the notice returns. Its Settings button opens General.
    world.h.settings->setHasDismissedAccessibilityBanner(false);
    ASSERT_TRUE(notice->isVisibleTo(world.view));
    // Read before the click, as the check is for a change of the identifier and not for a certain
    // value.
    const QUuid request = world.h.navigation->accessibilitySettingsRequestID();
    world.view->noticeSettingsButton()->click();
    EXPECT_EQ(world.h.navigation->mode(), MainViewMode::settings(SettingsCategory::general));
    EXPECT_NE(world.h.navigation->accessibilitySettingsRequestID(), request);
}

TEST(QuickClipboardViewTest, AppearingReloadsReadsThePermissionAndFocusesTheSearch)
{
    ViewWorld world;
    // At least one: the view may read the permission more than once while it appears.
    EXPECT_GE(world.permissionRefreshes, 1);
    EXPECT_TRUE(world.view->isSearchFocused());
    EXPECT_TRUE(world.view->searchBar()->searchField()->hasFocus());
}

TEST(QuickClipboardViewTest, TheSearchRegainsFocusShortlyAfterLeavingTheSettingsWhileTheListIsShown)
{
    ViewWorld world;
    QLineEdit *field = world.view->searchBar()->searchField();
    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::general));
    EXPECT_FALSE(world.view->isSearchFocused());
    EXPECT_FALSE(field->hasFocus());

    world.h.navigation->setMode(MainViewMode::clipboard());
    // 49 ms and then 1 ms more bracket the 50 ms delay, so a focus that comes too early fails too.
    world.h.time.advance(std::chrono::milliseconds(49));
    EXPECT_FALSE(world.view->isSearchFocused());
    world.h.time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(world.view->isSearchFocused());
    EXPECT_TRUE(field->hasFocus());

    // Back in the settings before the delay ran out: the field stays unfocused.
    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::general));
    world.h.navigation->setMode(MainViewMode::clipboard());
    // The delay started by the line above is still open here. Advancing the full 50 ms lets it run
    // out, and the field must not take the focus from the settings.
    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::privacy));
    world.h.time.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(world.view->isSearchFocused());

    // Likewise when the list was hidden meanwhile.
    world.h.navigation->setMode(MainViewMode::clipboard());
    world.view->hide();
    world.h.time.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(world.view->isSearchFocused());
}

TEST(QuickClipboardViewTest, EachPresentationShowsItsOwnParts)
{
    ViewWorld world;
    world.capture(QStringLiteral("one"));
    EXPECT_TRUE(world.view->typeFilterBar()->isVisibleTo(world.view));
    EXPECT_EQ(world.view->inspector(), nullptr);
    EXPECT_TRUE(world.view->listView()->isVisibleTo(world.view));

    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    EXPECT_FALSE(world.view->typeFilterBar()->isVisibleTo(world.view));
    ASSERT_NE(world.view->inspector(), nullptr);
    // The inspector sits in a column whose width follows the font scale: 290 here and 330 for
    // Huge, with 310 for Large in the next test.
    EXPECT_EQ(world.view->inspector()->parentWidget()->width(), 290);
    world.h.settings->setFontSizeScale(QStringLiteral("Huge"));
    EXPECT_EQ(world.view->inspector()->parentWidget()->width(), 330);

    // An empty list shows the empty state, which tells a search without matches from a first use.
    world.h.manager->setSearchQuery(QStringLiteral("nothing like it"));
    // The clock stands still unless moved, so each poll pushes it 200 ms on until the search has
    // emptied the list.
    ASSERT_TRUE(waitUntil([&] {
        world.h.time.advance(std::chrono::milliseconds(200));
        return world.h.manager->items().isEmpty();
    }));
    EXPECT_TRUE(world.view->emptyState()->isVisibleTo(world.view));
    EXPECT_FALSE(world.view->listView()->isVisibleTo(world.view));
    EXPECT_TRUE(world.view->emptyState()->isShowingNoResults());
    // Without a query the empty state must change its wording at once; the check does not wait for
    // the list to fill again.
    world.h.manager->resetFilters();
    EXPECT_FALSE(world.view->emptyState()->isShowingNoResults());
}

// A capture, a reload or a settings change keeps the inspector (and a note being typed in it);
// only another item or another presentation builds it again.
TEST(QuickClipboardViewTest, TheInspectorIsBuiltAgainOnlyForAnotherItemOrPresentation)
{
    ViewWorld world;
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    const ClipboardItem first = world.capture(QStringLiteral("first"));
    const ClipboardItem second = world.capture(QStringLiteral("second"));
    // The latest capture is on top, so row 1 is the first item.
    world.h.manager->setSelectedIndex(1);
    ASSERT_EQ(world.inspectedItem, first.id());
    // The captures and the selection above have built inspectors of their own, so the later checks
    // count from here.
    const int built = world.inspectorsBuilt;
    QWidget *const inspector = world.view->inspector();

    // Reloads and a settings change keep the inspector.
    world.h.store->togglePin(second.id());
    ASSERT_TRUE(world.h.reload());
    world.h.settings->setFontSizeScale(QStringLiteral("Large"));
    ASSERT_TRUE(world.h.reload());
    EXPECT_EQ(world.inspectorsBuilt, built);
    EXPECT_EQ(world.view->inspector(), inspector);
    EXPECT_TRUE(world.inspectorUpdates.isEmpty());
    EXPECT_EQ(world.view->inspector()->parentWidget()->width(), 310);

    // New versions of the item go to the live inspector, once each, also when the item moves
    // to another row (the list is published before the selection follows it).
    world.h.store->updateItemNotes(first.id(), QStringLiteral("kept"));
    ASSERT_TRUE(world.h.reload());
    // A second reload without a change in between must not send the note again, which is why two
    // updates are expected below and not three.
    ASSERT_TRUE(world.h.reload());
    // Unpins the second item and then pins the first, which moves the inspected item from row 1 to
    // row 0. The selection follows it, so the same inspector stays and gets the pinned version as
    // its second update.
    world.h.store->togglePin(second.id());
    world.h.store->togglePin(first.id());
    ASSERT_TRUE(world.h.reload());
    ASSERT_EQ(world.h.manager->selectedIndex(), 0);
    EXPECT_EQ(world.inspectorsBuilt, built);
    ASSERT_EQ(world.inspectorUpdates.size(), 2);
    EXPECT_EQ(world.inspectorUpdates.first().userNotes(), QStringLiteral("kept"));
    EXPECT_TRUE(world.inspectorUpdates.last().isPinned());

    // Row 1 now holds the second item, so this is a real change of item and costs one build.
    world.h.manager->setSelectedIndex(1);
    EXPECT_EQ(world.inspectorsBuilt, built + 1);
    EXPECT_EQ(world.inspectedItem, second.id());
    world.h.settings->setClipboardPresentation(ClipboardPresentation::simple);
    EXPECT_EQ(world.view->inspector(), nullptr);
    // The simple presentation had dropped the inspector, so going back builds one for the same
    // item: built + 2 in all.
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    EXPECT_EQ(world.inspectorsBuilt, built + 2);
}

// While an arrow key is held on the middle rows the inspector follows the selection only once it
// rests; an end row and the key's release bring it along at once.
TEST(QuickClipboardViewTest, TheInspectorFollowsAHeldArrowKeyWhenTheSelectionRests)
{
    ViewWorld world;
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    for (int i = 0; i < 4; ++i)
        world.capture(QStringLiteral("row %1").arg(i));
    ClipboardManager &manager = *world.h.manager;
    manager.setSelectedIndex(0);
    const auto idAt = [&](int row) { return std::optional<QUuid>(manager.items().at(row).id()); };
    ASSERT_EQ(world.inspectedItem, idAt(0));
    const int built = world.inspectorsBuilt;

    // Tells the manager that the arrow key is down; the steps that follow then count as a held key
    // until endHistoryNavigation.
    manager.beginHistoryNavigation(ClipboardManager::downArrowKeyCode);
    manager.navigateDown();
    manager.navigateDown();
    EXPECT_EQ(world.inspectorsBuilt, built);
    EXPECT_EQ(world.inspectedItem, idAt(0));
    // One millisecond short of the rest time nothing is built. The last one brings a single build
    // for row 2, so row 1, which was merely passed, never gets an inspector.
    world.h.time.advance(std::chrono::milliseconds(QuickClipboardView::inspectorRestMs - 1));
    EXPECT_EQ(world.inspectorsBuilt, built);
    world.h.time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(world.inspectorsBuilt, built + 1);
    EXPECT_EQ(world.inspectedItem, idAt(2));

    // Row 3 is the last of the four, so the inspector follows at once, without the rest.
    manager.navigateDown();
    EXPECT_EQ(world.inspectedItem, idAt(3));
    // Row 2 is a middle row again and the key still counts as held, so the inspector stays on row
    // 3 until the release below.
    manager.navigateUp();
    EXPECT_EQ(world.inspectedItem, idAt(3));
    manager.endHistoryNavigation(ClipboardManager::downArrowKeyCode);
    EXPECT_EQ(world.inspectedItem, idAt(2));
    EXPECT_EQ(world.inspectorsBuilt, built + 3);
    // The rest time begun by the step to row 2 must not build a second inspector after the release
    // has already brought it there.
    world.h.time.advance(std::chrono::milliseconds(QuickClipboardView::inspectorRestMs));
    EXPECT_EQ(world.inspectorsBuilt, built + 3);
}

TEST(QuickClipboardViewTest, TheEmptyStatesKeyCapsFollowTheViewsReduceMotion)
{
    ViewWorld world;
    world.preferences.setReduceMotion(true);
    // Under reduced motion the hovered caps lift at once, without an animation.
    const auto liftsAtOnce = [](ShortcutKeycapsView *keycaps) {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(keycaps, &enter);
        // Read right after the enter event: an animation would still be on its way to 1.05, so the
        // exact value shows that the caps jumped there. The leave event then ends the hover.
        const bool lifted = keycaps->rowScale() == 1.05;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(keycaps, &leave);
        return lifted;
    };
    ShortcutKeycapsView *keycaps = world.view->emptyState()->keycaps();
    ASSERT_NE(keycaps, nullptr);
    EXPECT_TRUE(liftsAtOnce(keycaps));

    // A new shortcut builds new key caps; they follow the same preferences.
    world.h.settings->setHotKeyModifiers(world.h.settings->hotKeyModifiers() ^ KeyHelper::optionKey);
    ShortcutKeycapsView *rebuilt = world.view->emptyState()->keycaps();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(liftsAtOnce(rebuilt));
}

TEST(QuickClipboardViewTest, TheInspectorActsOnTheSelectedItem)
{
    ViewWorld world;
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    world.h.settings->setConfirmDeleteAnyItem(false);

    // Without a selection a copy answers false at once.
    world.h.manager->setSelectedIndex(3);
    // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> copied;
    world.inspector.onCopy([&copied](bool ok) { copied = ok; });
    EXPECT_EQ(copied, false);

    const ClipboardItem first = world.capture(QStringLiteral("first"));
    const ClipboardItem second = world.capture(QStringLiteral("second"));
    world.h.manager->setSelectedIndex(1);
    ASSERT_EQ(world.inspectedItem, first.id());

    // The copy brings the panel back before it tells the inspector.
    copied.reset();
    world.inspector.onCopy([&](bool ok) {
        // Checked inside the callback, because a check after the wait could not tell which of the
        // two came first.
        EXPECT_EQ(world.panel.frontRequests, 1);
        copied = ok;
    });
    ASSERT_TRUE(waitUntil([&] { return copied.has_value(); }));
    EXPECT_TRUE(*copied);

    // A note goes to the item the inspector was built for, even after the selection moved.
    const ItemInspectorCallbacks builtForFirst = world.inspector;
    world.h.manager->setSelectedIndex(0);
    builtForFirst.onUpdateNotes(QStringLiteral("remember"));
    EXPECT_EQ(world.h.store->item(first.id())->userNotes(), QStringLiteral("remember"));
    EXPECT_FALSE(world.h.store->item(second.id())->userNotes());

    // Pin acts on the item selected when it runs.
    builtForFirst.onTogglePin();
    // The old callbacks pinned the second item, although they had just written the note to the
    // first: notes are tied to the item of the build, the pin to the current selection.
    EXPECT_TRUE(world.h.store->item(second.id())->isPinned());
    ASSERT_TRUE(world.h.reload());

    // A hide that works is silent; one that fails beeps once, after the panel came back.
    world.h.manager->setSelectedIndex(1);
    const int front = world.panel.frontRequests;
    world.inspector.onToggleHidden();
    ASSERT_TRUE(waitUntil([&] { return world.panel.frontRequests == front + 1; }));
    EXPECT_EQ(world.beeps, 0);
    // The selected item left the store before the list was reloaded.
    ASSERT_TRUE(world.h.reload());
    world.h.manager->setSelectedIndex(0);
    ASSERT_FALSE(world.h.manager->items().first().isHidden());
    // Deleted in the store without a reload: the list still offers the item, so the hide finds
    // nothing to change and fails.
    world.h.store->deleteItem(world.h.manager->items().first().id());
    world.inspector.onToggleHidden();
    ASSERT_TRUE(waitUntil([&] { return world.panel.frontRequests == front + 2; }));
    EXPECT_EQ(world.beeps, 1);

    // Delete takes the clipboard view's road.
    ASSERT_TRUE(world.h.reload());
    world.h.manager->setSelectedIndex(0);
    const ClipboardItem selected = world.h.manager->items().first();
    // The item left is the first one, hidden above, and for hidden items this setting decides
    // whether a question is asked. With it off, the delete goes through at once.
    world.h.settings->setConfirmDeletePinnedItem(false);
    world.inspector.onDelete();
    EXPECT_FALSE(world.stored(selected));
}

TEST(QuickClipboardViewTest, KeyboardSelectionScrollsTheRowIntoViewAndAClickNeverScrolls)
{
    ViewWorld world;
    for (int i = 0; i < 40; ++i)
        world.capture(QStringLiteral("item %1").arg(i));
    HistoryListView *list = world.view->listView();
    ClipboardViewModel &viewModel = world.h.manager->viewModel();
    const auto fullyShown = [list](int row) {
        // The rectangle is in viewport coordinates, so a row above the view has a negative top and
        // one below it ends past the viewport's height.
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        return rect.top() >= 0 && rect.bottom() < list->viewport()->height();
    };
    world.h.manager->setSelectedIndex(0);
    // Row 30 must start out of view, otherwise the later check would pass without any scrolling.
    ASSERT_FALSE(fullyShown(30));

    // The keyboard moves the selection and asks the list to follow it.
    for (int i = 0; i < 30; ++i)
        viewModel.navigateDown();
    ASSERT_EQ(viewModel.selectedIndex(), 30);
    ASSERT_TRUE(waitUntil([&] { return fullyShown(30); }));

    // A click on a row half out of view selects it where it is.
    list->verticalScrollBar()->setValue(0);
    const auto [first, last] = list->visibleRows();
    const QRect partial = list->visualRect(list->model()->index(last, 0));
    // Makes sure that the last row is really cut off, as a click on a complete row would prove
    // nothing.
    ASSERT_FALSE(fullyShown(last));
    const int scrolled = list->verticalScrollBar()->value();
    // Two pixels below the row's top edge, in the part that is still visible; the middle of the
    // row could lie outside the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(partial.center().x(), partial.top() + 2));
    EXPECT_EQ(viewModel.selectedIndex(), last);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    Q_UNUSED(first);

    // A switch of presentation brings the selected row back into view.
    world.h.manager->setSelectedIndex(35);
    // Setting the index alone does not scroll, so it is the switch of presentation below that must
    // bring the row into view.
    ASSERT_FALSE(fullyShown(35));
    world.h.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    EXPECT_TRUE(waitUntil([&] { return fullyShown(35); }));
}

TEST(QuickClipboardViewTest, TheTipCardFollowsTheCurrentTipAndEndsFromItsOwnButton)
{
    ViewWorld world;
    GettingStartedController &tips = world.h.settings->gettingStarted();
    tips.restart();
    ASSERT_TRUE(tips.currentTip());
    ASSERT_NE(world.view->gettingStartedCard(), nullptr);
    EXPECT_EQ(world.view->gettingStartedCard()->tip(), *tips.currentTip());
    tips.advance();
    // The card is asked for again after the step, so the check holds whether the view keeps its
    // card or builds a new one.
    EXPECT_EQ(world.view->gettingStartedCard()->tip(), *tips.currentTip());

    // A QPointer turns null when its widget is destroyed. The view lets go of the card at once,
    // but the widget may live a little longer, as its own button's click is still being handled,
    // so its end is waited for.
    QPointer<ClipboardGettingStartedView> card = world.view->gettingStartedCard();
    card->card()->skipButton()->click();
    EXPECT_FALSE(tips.currentTip());
    EXPECT_EQ(world.view->gettingStartedCard(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return card.isNull(); }));
}
