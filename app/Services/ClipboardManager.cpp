/*
 * Gives the views one object for the clipboard history. Loading, captured payloads and pasteboard
 * writes are passed to a ClipboardCoordinator, and selection, search and filters to a
 * ClipboardViewModel. The manager itself holds the items, totals, limits and notices, and signals
 * their changes. The view model reads the items back through a closure, and a filter change
 * travels through the manager to the coordinator, so the constructor must connect the three before
 * the first reload.
 */
#include "app/Services/ClipboardManager.h"

#include "app/Models/AppSettings.h"
#include "app/Services/ClipboardMonitor.h"
#include "app/Services/ClipboardViewModel.h"
#include "app/Services/HiddenItemSecurityManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/Clock.h"
#include "core/Services/Scheduler.h"

#include <QPointer>

namespace vanto {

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
    // The fallbacks serve the pause controller below. The services object keeps its null pointers
    // when it is passed to the coordinator.
    Clock &clock = services.clock ? *services.clock : Clock::system();
    Scheduler &scheduler = services.scheduler ? *services.scheduler : Scheduler::mainQueue();
    // Replaces whatever the caller had set, so the coordinator and this manager use the same
    // security manager.
    services.hiddenItems = &hiddenItemSecurityManager;

    // The store is moved because it is not needed here again, while the monitor is copied for the
    // pause closures.
    m_coordinator = std::make_unique<ClipboardCoordinator>(std::move(store), monitor, settings, services);

    // The pause drives the monitor directly; the monitor stays alive as long as these closures.
    m_capturePauseController = std::make_unique<CapturePauseController>(
        settings.defaults(), [monitor] { monitor->start(); }, [monitor] { monitor->stop(); }, clock, scheduler);

    // QPointer turns null when the manager is destroyed, so a late call from the view model gets
    // an empty list instead of reading a dead object.
    QPointer<ClipboardManager> self(this);
    m_viewModel->getItems = [self] { return self ? self->m_items : QList<ClipboardItem>(); };
    m_viewModel->onFilterChanged = [self] {
        // QPointer is still set while the destructor body runs. unique_ptr's reset clears the
        // pointer before it deletes, so this second test covers filter changes made while the
        // coordinator is being destroyed.
        if (self && self->m_coordinator)
            self->m_coordinator->scheduleFilterReload();
    };

    m_coordinator->setup(*this);

    // Views bound only to the facade see selection, search, filter and modal changes too.
    connect(m_viewModel, &ClipboardViewModel::objectWillChange, this, &ClipboardManager::objectWillChange);

    // Comes last, so that the item closure, the coordinator's setup and the signal forwarding are
    // in place when the first items arrive.
    m_coordinator->reloadItems();
}

ClipboardManager::~ClipboardManager()
{
    // The coordinator goes first: its late reloads must not find a half-destroyed facade.
    m_coordinator.reset();
}

// objectWillChange is emitted before the value is stored, so its listeners still read the old
// items, while itemsChanged follows with the new ones. Equal values are not filtered out: setting
// the same list twice signals twice. The setters down to setNavigatingHistory follow the same
// order.
void ClipboardManager::setItems(const QList<ClipboardItem> &items)
{
    emit objectWillChange();
    m_items = items;
    emit itemsChanged(m_items);
}

void ClipboardManager::setTotalItemCount(qint64 count)
{
    emit objectWillChange();
    m_totalItemCount = count;
    emit totalItemCountChanged(count);
}

void ClipboardManager::setHistoryEstimatedBytes(qint64 bytes)
{
    emit objectWillChange();
    m_historyEstimatedBytes = bytes;
    emit historyEstimatedBytesChanged(bytes);
}

void ClipboardManager::setHistoryLimitBytes(qint64 bytes)
{
    emit objectWillChange();
    m_historyLimitBytes = bytes;
    emit historyLimitBytesChanged(bytes);
}

// An empty optional removes the notice and is signalled like a new one.
void ClipboardManager::setHistoryNotice(const std::optional<HistoryNotice> &notice)
{
    emit objectWillChange();
    m_historyNotice = notice;
    emit historyNoticeChanged(notice);
}

void ClipboardManager::setFileExportNotice(const std::optional<FileExportNotice> &notice)
{
    emit objectWillChange();
    m_fileExportNotice = notice;
    emit fileExportNoticeChanged(notice);
}

void ClipboardManager::setNavigatingHistory(bool navigating)
{
    emit objectWillChange();
    m_isNavigatingHistory = navigating;
    emit isNavigatingHistoryChanged(navigating);
}

// The callback lives in the coordinator, and this returns a copy of it. A caller that keeps the
// copy does not see a later replacement.
std::function<void(qint64, const QByteArray &)> ClipboardManager::onDismissRequested() const
{
    return m_coordinator->onDismissRequested;
}

void ClipboardManager::setOnDismissRequested(std::function<void(qint64, const QByteArray &)> callback)
{
    m_coordinator->onDismissRequested = std::move(callback);
}

// The selection, search, filter, modal and focus accessors from here on keep no copy in the
// manager. The view model is the single holder, and its objectWillChange is forwarded by the
// connection made in the constructor, so these setters emit nothing themselves.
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

// Three states are possible: true, false and unset. A plain test of the optional tells only
// whether a value is present, not which one.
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

// Asks the coordinator directly, whereas a filter change goes through scheduleFilterReload.
void ClipboardManager::reloadItems()
{
    m_coordinator->reloadItems();
}

void ClipboardManager::handleCapturedPayload(const CapturedClipboardPayload &payload)
{
    m_coordinator->handleCapturedPayload(payload);
}

// The coordinator's result is returned unchanged, so the caller has to check it to notice a failed
// write.
bool ClipboardManager::writeToPasteboard(const ClipboardItem &item, bool asPlainText)
{
    return m_coordinator->writeToPasteboard(item, asPlainText);
}

} // namespace vanto
