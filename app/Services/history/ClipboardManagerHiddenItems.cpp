/*
 * Hides, unhides, reveals and conceals history items and saves their notes, keeping the store, the
 * hidden-item session and the published list in step. Hiding and unhiding meet in persistHidden,
 * which writes to the store first and touches the session, the previews and the row only once that
 * write has succeeded. Unhiding, and revealing an item that is still locked, pass through an
 * authentication prompt with the modal flag set; the reply looks the item up again by identifier,
 * because rows can move meanwhile. Failures go to the caller's completion, except for notes, which
 * report through a notice and a callback.
 */
#include "app/Services/history/ClipboardManager.h"

#include "app/Models/AppNavigationState.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "app/Storage/InMemoryClipboardStore.h"

#include <QPointer>

namespace vanto {

void ClipboardManager::toggleHidden(const QUuid &id, std::function<void(HiddenStateResult)> completion)
{
    const std::optional<int> row = rowOf(id);
    if (!row) {
        if (completion)
            completion(HiddenStateResult::failure(HiddenItemError::persistenceFailed));
        return;
    }
    if (!m_items[*row].isHidden()) {
        persistHidden(id, true, completion);
        return;
    }
    // Unhiding always asks, also for an item unlocked in this session.
    setModalPresented(true);
    // The guarded pointer turns null when the facade is destroyed, so a late reply touches neither
    // the modal flag nor the store.
    QPointer<ClipboardManager> self(this);
    m_hiddenItemSecurityManager.authenticateUser(
        L10n(QStringLiteral("hidden.unhide_reason"), QStringLiteral("Authenticate to unhide this clipboard item")),
        [self, id, completion](const UserPresenceResult &result) {
            if (!self)
                return;
            // Cleared before the result is examined, so that a refused prompt does not leave the
            // list marked as modal.
            self->setModalPresented(false);
            if (!result) {
                if (completion)
                    completion(HiddenStateResult::failure(result.error()));
                return;
            }
            self->persistHidden(id, false, completion);
        });
}

void ClipboardManager::persistHidden(const QUuid &id, bool hidden,
                                     const std::function<void(HiddenStateResult)> &completion)
{
    // If the store refuses, the session, the previews and the row are still as they were, and the
    // caller gets persistenceFailed.
    if (!store().updateItemHidden(id, hidden)) {
        if (completion)
            completion(HiddenStateResult::failure(HiddenItemError::persistenceFailed));
        return;
    }
    // Hidden again or visible: either way a later reveal has to authenticate anew.
    m_hiddenItemSecurityManager.lockItemInSession(id);
    // An export or open begun under the old state must not go on; an operation owned by another
    // item keeps running.
    cancelPreviewActions(id);
    if (hidden) {
        m_navigationState.dismissFullImage(id);
        // The preview window may show the item without the inline preview being open.
        if (m_previewWindow)
            m_previewWindow->forceClose(id);
    }
    // The row changes at once, before the reload.
    emit objectWillChange();
    // After a prompt the row may have left the visible list. The store's change stands all the
    // same, and the reload below publishes the list that follows from it.
    if (const std::optional<int> row = rowOf(id)) {
        m_items[*row].setIsHidden(hidden);
        emit itemsChanged(m_items);
    }
    m_coordinator->reloadItems();
    if (completion)
        completion(HiddenStateResult::success(hidden));
}

void ClipboardManager::revealHiddenContent(const ClipboardItem &item, std::function<void(RevealResult)> completion)
{
    // Captures nothing and is copied into the reply, so it outlives this call; an empty completion
    // is allowed.
    auto finish = [](const std::function<void(RevealResult)> &done, RevealResult result) {
        if (done)
            done(std::move(result));
    };
    if (!item.isHidden()) {
        finish(completion, RevealResult::success(item.textContent().value_or(QString())));
        return;
    }
    // The text of a hidden item is taken from the listed row, not from the caller's copy, so an
    // unlisted item fails here even when the session has it unlocked.
    const std::optional<int> row = rowOf(item.id());
    if (!row) {
        finish(completion, RevealResult::failure(HiddenItemError::persistenceFailed));
        return;
    }
    if (m_hiddenItemSecurityManager.isItemUnlockedInSession(item.id())) {
        finish(completion, RevealResult::success(m_items[*row].textContent().value_or(QString())));
        return;
    }

    setModalPresented(true);
    QPointer<ClipboardManager> self(this);
    // Only the identifier goes into the reply, since the referenced item may no longer exist by
    // then.
    const QUuid id = item.id();
    m_hiddenItemSecurityManager.authenticateUser(
        L10n(QStringLiteral("hidden.reveal_reason"), QStringLiteral("Authenticate to reveal hidden clipboard content")),
        [self, id, completion, finish](const UserPresenceResult &result) {
            if (!self)
                return;
            self->setModalPresented(false);
            if (!result) {
                finish(completion, RevealResult::failure(result.error()));
                return;
            }
            // Deleted or filtered away while the prompt was up: nothing is unlocked.
            const std::optional<int> row = self->rowOf(id);
            if (!row) {
                finish(completion, RevealResult::failure(HiddenItemError::persistenceFailed));
                return;
            }
            // Copied out before the signal below, whose receivers may replace the list; the
            // session and the completion thus get the same text.
            const QString text = self->m_items[*row].textContent().value_or(QString());
            self->m_hiddenItemSecurityManager.markItemUnlockedInSession(id, text);
            emit self->objectWillChange();
            finish(completion, RevealResult::success(text));
        });
}

void ClipboardManager::concealHiddenContent(const ClipboardItem &item)
{
    m_hiddenItemSecurityManager.lockItemInSession(item.id());
    // Observers see the change before this returns, not only when the session's own
    // notification arrives later.
    m_hiddenItemSecurityManager.notifySessionChanged(item.id());
    emit objectWillChange();
}

void ClipboardManager::updateNotes(const QUuid &id, const QString &notes)
{
    // An unknown identifier ends quietly here, so that it is not reported below as notes that are
    // too large.
    if (!store().item(id))
        return;
    if (!store().updateItemNotes(id, notes)) {
        if (m_coordinator->manager())
            setHistoryNotice(HistoryNotice::notesTooLarge);
        if (m_coordinator->onClipboardBlocked)
            m_coordinator->onClipboardBlocked();
        return;
    }
    m_coordinator->reloadItems();
}

} // namespace vanto
