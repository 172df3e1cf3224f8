/*
 * Reads a filtered snapshot of the history on the search queue and publishes it to the manager on
 * the main queue. A filter change waits for a short delay first, while a direct reload starts at
 * once; both begin by cancelling what is pending. The generation counter, the cancellation flag
 * and the weak lifetime token together keep a late result from replacing a newer one or reaching a
 * destroyed coordinator.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Models/AppNavigationState.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Storage/HistorySnapshot.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/DelayedWorkItem.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"

#include <algorithm>

namespace vanto {

// Raising the generation covers what the flag cannot: a search that has finished and whose result
// already waits on the main queue. A reload started at generation 4 is dropped by publish once a
// cancel has made it 5.
void ClipboardCoordinator::cancelPendingReloads()
{
    if (m_searchDebounceWorkItem) {
        m_searchDebounceWorkItem->cancel();
        m_searchDebounceWorkItem.reset();
    }
    if (m_searchCancellation) {
        m_searchCancellation->cancel();
        m_searchCancellation.reset();
    }
    ++m_reloadGeneration;
}

// A further call within the delay replaces the pending one, so a burst of changes ends in a single
// reload.
void ClipboardCoordinator::scheduleFilterReload()
{
    cancelPendingReloads();
    const std::weak_ptr<int> alive = m_lifetime;
    Scheduler &scheduler = m_services.scheduler ? *m_services.scheduler : Scheduler::mainQueue();
    m_searchDebounceWorkItem = scheduler.schedule(filterReloadDelay, [alive, this] {
        if (!alive.expired())
            reloadItems();
    });
}

void ClipboardCoordinator::reloadItems(std::function<void()> completion)
{
    // With no manager the completion still runs, at once. A reload that is cancelled or overtaken
    // drops its completion uncalled.
    if (!m_manager) {
        if (completion)
            completion();
        return;
    }
    // Must precede reading the generation: the cancel raises it, and this reload has to carry the
    // raised value.
    cancelPendingReloads();
    const std::uint64_t generation = m_reloadGeneration;
    const CancellationFlag cancellation;
    m_searchCancellation = cancellation;

    // The search text and the filters of this reload, fixed now on the main thread.
    const ClipboardViewModel &viewModel = m_manager->viewModel();
    const QString query = viewModel.searchQuery();
    const std::optional<ClipboardItemType> type = viewModel.selectedFilterType();
    const std::optional<QString> sourceApp = viewModel.selectedFilterApp();
    const std::optional<bool> isPinned = viewModel.selectedFilterPinned();
    const std::optional<bool> isHidden = viewModel.selectedFilterHidden();

    const std::weak_ptr<int> alive = m_lifetime;
    m_searchQueue.async([store = m_store, cancellation, query, type, sourceApp, isPinned, isHidden, alive, this,
                         generation, completion = std::move(completion)]() mutable {
        // Only the store and the flag are touched here; the coordinator may be going away.
        std::optional<HistorySnapshot> snapshot = store->snapshot(
            query, type, sourceApp, isPinned, isHidden, [cancellation] { return cancellation.isCancelled(); });
        if (!snapshot)
            return;
        MainQueue::async([alive, this, generation, snapshot = std::move(*snapshot),
                          completion = std::move(completion)] {
            if (!alive.expired())
                publish(generation, snapshot, completion);
        });
    });
}

void ClipboardCoordinator::publish(std::uint64_t generation, const HistorySnapshot &snapshot,
                                   const std::function<void()> &completion)
{
    ClipboardManager *manager = m_manager.data();
    if (!manager || generation != m_reloadGeneration)
        return;

    ClipboardViewModel &viewModel = manager->viewModel();
    // The id is remembered before setItems, because the index alone would point at another entry
    // once the list is replaced.
    std::optional<QUuid> selectedID;
    if (const std::optional<ClipboardItem> selected = viewModel.selectedItem())
        selectedID = selected->id();

    manager->setItems(QList<ClipboardItem>(snapshot.items.begin(), snapshot.items.end()));
    manager->setTotalItemCount(snapshot.totalCount);
    manager->setHistoryEstimatedBytes(snapshot.estimatedBytes);
    manager->setHistoryLimitBytes(snapshot.limitBytes);

    const std::shared_ptr<InMemoryClipboardStore> store = m_store;
    manager->navigationState().validateFullImageAccess([store](const QUuid &id) { return store->item(id); });

    // Keep the same item selected where it still is; otherwise stay in range.
    const QList<ClipboardItem> &items = manager->items();
    std::optional<int> row;
    if (selectedID) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].id() == *selectedID) {
                row = int(i);
                break;
            }
        }
    }
    // Without a match the index is clamped: 7 over five items becomes 4, and over an empty list 0.
    if (row)
        viewModel.setSelectedIndex(*row);
    else
        viewModel.setSelectedIndex(std::min(viewModel.selectedIndex(), std::max(int(items.size()) - 1, 0)));
    emit manager->listPublished();

    if (completion)
        completion();
}

} // namespace vanto
