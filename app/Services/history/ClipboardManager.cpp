/*
 * The facade through which the rest of the program uses the clipboard history. It holds the
 * published list, totals and notices, leaves selection, search and filters to the view model, and
 * passes work on entries and the clipboard to the coordinator. When the view model reports a
 * filter change, the coordinator schedules a reload and later publishes the result through the
 * setters here. The constructor wires these callbacks before it asks for the first reload, and the
 * destructor removes the preview parts before the coordinator.
 */
#include "app/Services/history/ClipboardManager.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CapturePauseController.h"
#include "base/Clock.h"
#include "base/PublishedProperty.h"
#include "base/Scheduler.h"
#include "platform/clipboard/Pasteboard.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace vanto {

namespace {

// A static inside the function is built on first use, so it does not depend on the order in which
// global objects of different files are initialized.
ClipboardManager::SharedPlatform &sharedPlatform()
{
    static ClipboardManager::SharedPlatform platform;
    return platform;
}

} // namespace

// Has to run before the first call of shared(), which reads the platform once. A later call
// replaces the stored value but does not alter the manager that exists by then.
void ClipboardManager::configureShared(SharedPlatform platform)
{
    sharedPlatform() = std::move(platform);
}

// The first call builds the monitor, the store and the manager; later calls return the same
// object. It is never deleted, so the destructor does not run for it at exit, when other statics
// may be gone already.
ClipboardManager &ClipboardManager::shared()
{
    // Lives as long as the process.
    static ClipboardManager *instance = [] {
        const SharedPlatform &platform = sharedPlatform();
        // qFatal ends the process here, before the empty factory below could be called.
        if (!platform.pasteboard)
            qFatal("ClipboardManager::shared() before configureShared()");
        auto monitor = std::make_shared<ClipboardMonitor>(platform.pasteboard(), AppFocusTracker::shared(),
                                                          std::chrono::milliseconds(300));
        AppSettings &settings = AppSettings::shared();
        auto store = std::make_shared<InMemoryClipboardStore>(settings.historyMemoryLimitBytes());
        ClipboardCoordinator::Services services;
        // The controller is asked at the time of each check, so the answer follows its current
        // state and not the one at startup.
        services.historyRequiresAuthentication = [] {
            return ClipboardHistoryAccessController::shared().requiresAuthenticationForOpening();
        };
        services.playSound = platform.playSound;
        auto *created = new ClipboardManager(std::move(store), std::move(monitor), settings,
                                             HiddenItemSecurityManager::shared(), AppNavigationState::shared(),
                                             services);
        // The shared navigation state's alerts raise this facade's modal flag.
        AppNavigationState::bindSharedModalFlag(&created->viewModel());
        return created;
    }();
    return *instance;
}

// Takes the shared security manager and navigation state and leaves the services unset, so the
// defaults chosen in the constructor below apply.
ClipboardManager::ClipboardManager(std::shared_ptr<InMemoryClipboardStore> store,
                                   std::shared_ptr<ClipboardMonitor> monitor, AppSettings &settings, QObject *parent)
    : ClipboardManager(std::move(store), std::move(monitor), settings, HiddenItemSecurityManager::shared(),
                       AppNavigationState::shared(), {}, parent)
{
}

ClipboardManager::ClipboardManager(std::shared_ptr<InMemoryClipboardStore> store,
                                   std::shared_ptr<ClipboardMonitor> monitor, AppSettings &settings,
                                   HiddenItemSecurityManager &hiddenItemSecurityManager,
                                   AppNavigationState &navigationState, ClipboardCoordinator::Services services,
                                   QObject *parent)
    : QObject(parent)
    , m_viewModel(new ClipboardViewModel(this))
    , m_hiddenItemSecurityManager(hiddenItemSecurityManager)
    , m_navigationState(navigationState)
{
    // Unset services fall back to the system clock and the main queue; both are passed to the
    // pause controller.
    Clock &clock = services.clock ? *services.clock : Clock::system();
    Scheduler &scheduler = services.scheduler ? *services.scheduler : Scheduler::mainQueue();
    // Replaces whatever the caller put there, so that the coordinator and this facade work with
    // the same security manager.
    services.hiddenItems = &hiddenItemSecurityManager;
    if (!store)
        store = std::make_shared<InMemoryClipboardStore>(settings.historyMemoryLimitBytes());

    // The store is handed over, but the monitor is copied because the pause closures below capture
    // it as well.
    m_coordinator = std::make_unique<ClipboardCoordinator>(std::move(store), monitor, settings, services);

    // The pause drives the monitor directly; the monitor stays alive as long as these closures.
    m_capturePauseController = std::make_unique<CapturePauseController>(
        settings.defaults(), [monitor] { monitor->start(); }, [monitor] { monitor->stop(); }, clock, scheduler);

    // The callbacks hold a QPointer, which turns null when this object is destroyed. The
    // navigation state is only referenced here and can outlive the manager, so its callbacks must
    // be able to find nothing.
    QPointer<ClipboardManager> self(this);
    m_viewModel->getItems = [self] { return self ? self->m_items : QList<ClipboardItem>(); };
    m_viewModel->onFilterChanged = [self] {
        if (self && self->m_coordinator)
            self->m_coordinator->scheduleFilterReload();
    };

    m_coordinator->setup(*this);

    // Views bound only to the facade see selection, search, filter and modal changes too.
    connect(m_viewModel, &ClipboardViewModel::objectWillChange, this, &ClipboardManager::objectWillChange);
    // Rows, inspector and previews re-read which hidden items are unlocked.
    connect(&m_hiddenItemSecurityManager, &HiddenItemSecurityManager::hiddenItemSessionChanged, this,
            [this] { emit objectWillChange(); }, Qt::QueuedConnection);

    // There is one slot for each of these callbacks: a second manager built on the same navigation
    // state takes them over from the first.
    m_navigationState.onPreviewSessionReset = [self] {
        if (self)
            self->previewSessionReset();
    };
    m_navigationState.onPreviewDismissed = [self](std::optional<QUuid> id) {
        if (self)
            self->previewDismissed(id);
    };

    // Comes last because its result returns through the setters and callbacks wired above. The
    // snapshot is published over the main queue, not within this call.
    m_coordinator->reloadItems();
}

ClipboardManager::~ClipboardManager()
{
    // What works on items goes first, then the coordinator: its late reloads must not find a
    // half-destroyed facade.
    m_previewWindow.reset();
    m_previewActions.reset();
    // The view model is a child object and is deleted only later, by the QObject base. A filter
    // change reported in between finds a null coordinator, which onFilterChanged tests for.
    m_coordinator.reset();
}

// Built on the first call, so a manager whose previews are never used does not carry the actions.
ClipboardPreviewActions &ClipboardManager::previewActions()
{
    if (!m_previewActions)
        m_previewActions = std::make_unique<ClipboardPreviewActions>(this);
    return *m_previewActions;
}

void ClipboardManager::cancelPreviewActions(const std::optional<QUuid> &ownerID)
{
    // Actions that were never created have nothing running.
    if (m_previewActions)
        m_previewActions->cancel(ownerID);
}

// Returns null while no window exists and no factory is set, so callers must test the result.
// Nothing is remembered about a failed attempt: the next call tries again.
PreviewWindowControlling *ClipboardManager::ensurePreviewWindow()
{
    if (!m_previewWindow && makePreviewWindow)
        m_previewWindow = makePreviewWindow(*this);
    return m_previewWindow.get();
}

// Closes the window, stops the preview actions and forgets the navigation state, in that order.
// Closing and cancelling can run foreign code that deletes this manager, hence the test of self
// after each before a member is touched.
void ClipboardManager::previewSessionReset()
{
    QPointer<ClipboardManager> self(this);
    if (m_previewWindow)
        m_previewWindow->forceClose(std::nullopt);
    if (!self)
        return;
    cancelPreviewActions(std::nullopt);
    if (!self)
        return;
    m_previewFocusOwners.clear();
    // Forgetting the held keys keeps the navigating flag from staying up if a key release never
    // arrives. A release that does arrive later makes endHistoryNavigation return false.
    m_historyNavigationKeys.clear();
    if (m_isNavigatingHistory)
        setNavigatingHistory(false);
}

// Unlike a session reset, this leaves running preview actions and held arrow keys as they are.
void ClipboardManager::previewDismissed(const std::optional<QUuid> &id)
{
    if (m_previewWindow)
        m_previewWindow->forceClose(id);
}

// The view model reads this same list through getItems, so replacing it changes which entry an
// index refers to. The coordinator's publish therefore sets the selected index again afterwards.
void ClipboardManager::setItems(const QList<ClipboardItem> &items)
{
    setPublished(*this, m_items, items, &ClipboardManager::itemsChanged);
}

void ClipboardManager::setTotalItemCount(qint64 count)
{
    setPublished(*this, m_totalItemCount, count, &ClipboardManager::totalItemCountChanged);
}

void ClipboardManager::setHistoryEstimatedBytes(qint64 bytes)
{
    setPublished(*this, m_historyEstimatedBytes, bytes, &ClipboardManager::historyEstimatedBytesChanged);
}

void ClipboardManager::setHistoryLimitBytes(qint64 bytes)
{
    setPublished(*this, m_historyLimitBytes, bytes, &ClipboardManager::historyLimitBytesChanged);
}

void ClipboardManager::setHistoryNotice(const std::optional<HistoryNotice> &notice)
{
    setPublished(*this, m_historyNotice, notice, &ClipboardManager::historyNoticeChanged);
}

void ClipboardManager::setFileExportNotice(const std::optional<FileExportNotice> &notice)
{
    setPublished(*this, m_fileExportNotice, notice, &ClipboardManager::fileExportNoticeChanged);
}

void ClipboardManager::setNavigatingHistory(bool navigating)
{
    setPublished(*this, m_isNavigatingHistory, navigating, &ClipboardManager::isNavigatingHistoryChanged);
}

std::function<void(qint64, const QByteArray &)> ClipboardManager::onDismissRequested() const
{
    return m_coordinator->onDismissRequested;
}

// The callback lives in the coordinator and there is room for one: setting it replaces the
// previous one.
void ClipboardManager::setOnDismissRequested(std::function<void(qint64, const QByteArray &)> callback)
{
    m_coordinator->onDismissRequested = std::move(callback);
}

// This and the accessors that follow, up to the focused item, read and write the view model
// directly. The facade keeps no copy of these values that could fall out of step.
int ClipboardManager::selectedIndex() const
{
    return m_viewModel->selectedIndex();
}

void ClipboardManager::setSelectedIndex(int index)
{
    m_viewModel->setSelectedIndex(index);
}

bool ClipboardManager::shouldScrollToSelected() const
{
    return m_viewModel->shouldScrollToSelected();
}

void ClipboardManager::setShouldScrollToSelected(bool value)
{
    m_viewModel->setShouldScrollToSelected(value);
}

QString ClipboardManager::searchQuery() const
{
    return m_viewModel->searchQuery();
}

void ClipboardManager::setSearchQuery(const QString &query)
{
    m_viewModel->setSearchQuery(query);
}

std::optional<ClipboardItemType> ClipboardManager::selectedFilterType() const
{
    return m_viewModel->selectedFilterType();
}

void ClipboardManager::setSelectedFilterType(std::optional<ClipboardItemType> type)
{
    m_viewModel->setSelectedFilterType(type);
}

std::optional<QString> ClipboardManager::selectedFilterApp() const
{
    return m_viewModel->selectedFilterApp();
}

void ClipboardManager::setSelectedFilterApp(const std::optional<QString> &app)
{
    m_viewModel->setSelectedFilterApp(app);
}

std::optional<bool> ClipboardManager::selectedFilterPinned() const
{
    return m_viewModel->selectedFilterPinned();
}

void ClipboardManager::setSelectedFilterPinned(std::optional<bool> pinned)
{
    m_viewModel->setSelectedFilterPinned(pinned);
}

std::optional<bool> ClipboardManager::selectedFilterHidden() const
{
    return m_viewModel->selectedFilterHidden();
}

void ClipboardManager::setSelectedFilterHidden(std::optional<bool> hidden)
{
    m_viewModel->setSelectedFilterHidden(hidden);
}

bool ClipboardManager::isModalPresented() const
{
    return m_viewModel->isModalPresented();
}

void ClipboardManager::setModalPresented(bool presented)
{
    m_viewModel->setModalPresented(presented);
}

bool ClipboardManager::isEditingNotes() const
{
    return m_viewModel->isEditingNotes();
}

void ClipboardManager::setEditingNotes(bool editing)
{
    m_viewModel->setEditingNotes(editing);
}

std::optional<QRectF> ClipboardManager::selectedRowRect() const
{
    return m_viewModel->selectedRowRect();
}

void ClipboardManager::setSelectedRowRect(const std::optional<QRectF> &rect)
{
    m_viewModel->setSelectedRowRect(rect);
}

std::optional<ClipboardItem> ClipboardManager::selectedItem() const
{
    return m_viewModel->selectedItem();
}

bool ClipboardManager::isFiltered() const
{
    return m_viewModel->isFiltered();
}

std::optional<QUuid> ClipboardManager::focusedItemId() const
{
    return m_viewModel->focusedItemId();
}

void ClipboardManager::setFocusedItemId(const std::optional<QUuid> &id)
{
    m_viewModel->setFocusedItemId(id);
}

// Searches the list as currently shown, so an entry that is filtered out gives nullopt. The row
// holds only until the next setItems.
std::optional<int> ClipboardManager::rowOf(const QUuid &id) const
{
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items[row].id() == id)
            return int(row);
    }
    return std::nullopt;
}

void ClipboardManager::selectItem(int row, bool asPlainText)
{
    m_coordinator->selectItem(row, asPlainText);
}

// An id that is not in the shown list selects nothing, and the caller is not told.
void ClipboardManager::selectItem(const QUuid &id, bool asPlainText)
{
    if (const std::optional<int> row = rowOf(id))
        selectItem(*row, asPlainText);
}

void ClipboardManager::selectFocused(bool asPlainText)
{
    m_coordinator->selectFocused(asPlainText);
}

// If the coordinator does not serve this facade, the copy is refused and the completion gets false
// at once, so a caller waiting for it is not left hanging.
void ClipboardManager::copyToPasteboard(const ClipboardItem &item, bool asPlainText,
                                        std::function<void(bool)> completion)
{
    if (m_coordinator->manager() != this) {
        if (completion)
            completion(false);
        return;
    }
    m_coordinator->copyToPasteboard(item, asPlainText, std::move(completion));
}

void ClipboardManager::togglePin(const QUuid &id)
{
    m_coordinator->togglePin(id);
}

// The row is turned into an id straight away, so the coordinator acts on that entry even if the
// rows shift later. Rows outside the list are ignored.
void ClipboardManager::togglePin(int row)
{
    if (row >= 0 && row < m_items.size())
        m_coordinator->togglePin(m_items[row].id());
}

void ClipboardManager::deleteItem(const QUuid &id)
{
    m_coordinator->deleteItem(id);
}

// With five items the rows 0 to 4 are accepted, while -1 and 5 do nothing.
void ClipboardManager::deleteItem(int row)
{
    if (row >= 0 && row < m_items.size())
        m_coordinator->deleteItem(m_items[row].id());
}

void ClipboardManager::clearAll()
{
    m_coordinator->clearAll();
}

void ClipboardManager::resetFilters()
{
    m_viewModel->resetFilters();
}

// Starts without the delay of a filter change, and cancels a delayed reload that is still waiting.
void ClipboardManager::reloadItems()
{
    m_coordinator->reloadItems();
}

// Collects the arrow keys being held; other keys are ignored. Since this is a set, the repeats of
// a held key change nothing, and the flag is raised only by the first key.
void ClipboardManager::beginHistoryNavigation(quint16 keyCode)
{
    if (keyCode != downArrowKeyCode && keyCode != upArrowKeyCode)
        return;
    m_historyNavigationKeys.insert(keyCode);
    if (!m_isNavigatingHistory)
        setNavigatingHistory(true);
}

// Returns true only for a key that beginHistoryNavigation had recorded. With both arrows held,
// releasing one keeps the flag up; releasing the second lowers it.
bool ClipboardManager::endHistoryNavigation(quint16 keyCode)
{
    if (!m_historyNavigationKeys.remove(keyCode))
        return false;
    if (m_historyNavigationKeys.isEmpty())
        setNavigatingHistory(false);
    return true;
}

void ClipboardManager::navigateUp()
{
    m_viewModel->navigateUp();
}

void ClipboardManager::navigateDown()
{
    m_viewModel->navigateDown();
}

// Holds for rows strictly inside the list while an arrow key is down: of five rows, 1 to 3 defer
// and 0 and 4 do not. A list of fewer than three rows has no such row, so it never defers.
bool ClipboardManager::shouldDeferHistoryPreview() const
{
    const int index = m_viewModel->selectedIndex();
    return m_isNavigatingHistory && index >= 1 && index < m_items.size() - 1;
}

void ClipboardManager::handleCapturedPayload(const CapturedClipboardPayload &payload)
{
    m_coordinator->handleCapturedPayload(payload);
}

// The coordinator checks the history lock and the hidden state itself, so callers need not. A
// false result does not tell a refusal from a failed write.
bool ClipboardManager::writeToPasteboard(const ClipboardItem &item, bool asPlainText)
{
    return m_coordinator->writeToPasteboard(item, asPlainText);
}

} // namespace vanto
