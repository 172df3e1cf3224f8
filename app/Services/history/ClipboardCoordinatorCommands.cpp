/*
 * Carries out the commands on history entries: paste, copy, pin, delete, clear and change the
 * memory limit. A paste runs from selectItem() through the authentication check and, for a hidden
 * entry, the reveal prompt to performPaste(), which writes the clipboard and asks for dismissal.
 * Commands given by row work on the manager's current list, while those given by id look the row
 * up again, since a reload can change it. Commands that alter the store reload the list afterwards
 * if there is a manager.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Storage/InMemoryClipboardStore.h"

#include <QApplication>

namespace vanto {

// An injected check replaces the shared controller entirely; the two are not combined.
bool ClipboardCoordinator::historyRequiresAuthentication() const
{
    if (m_services.historyRequiresAuthentication)
        return m_services.historyRequiresAuthentication();
    return ClipboardHistoryAccessController::shared().requiresAuthenticationForOpening();
}

// Gives the position in the list as the manager holds it now. An entry that is stored but not in
// that list has no row.
std::optional<int> ClipboardCoordinator::rowOf(const QUuid &id) const
{
    if (!m_manager)
        return std::nullopt;
    const QList<ClipboardItem> &items = m_manager->items();
    for (qsizetype row = 0; row < items.size(); ++row) {
        if (items[row].id() == id)
            return int(row);
    }
    return std::nullopt;
}

// Puts the revealed text into a copy made for one write. The entry in the history is not changed.
ClipboardItem ClipboardCoordinator::revealedCopy(const ClipboardItem &item, const QString &text)
{
    // Everything else stays, the hidden flag included, so the write marks it as secret.
    ClipboardItem copy = item;
    copy.setTextContent(text);
    return copy;
}

void ClipboardCoordinator::selectItem(const QUuid &id, bool asPlainText)
{
    // An id that is not in the list is ignored.
    if (const std::optional<int> row = rowOf(id))
        selectItem(*row, asPlainText);
}

void ClipboardCoordinator::selectItem(int row, bool asPlainText)
{
    // Also catches the row of an empty list, and a selected index that selectFocused() passes on
    // unchecked.
    if (!m_manager || row < 0 || row >= m_manager->items().size())
        return;
    // Checked before a hidden entry prompts; the write checks again after the prompt.
    if (historyRequiresAuthentication())
        return;
    // Copied, because the prompt may be answered after the list was reloaded, when the same row
    // could hold another entry.
    const ClipboardItem item = m_manager->items()[row];
    if (!item.isHidden()) {
        performPaste(item, asPlainText);
        return;
    }
    const std::weak_ptr<int> alive = m_lifetime;
    m_manager->revealHiddenContent(item, [alive, this, item, asPlainText](const ClipboardManager::RevealResult &result) {
        // A refused or failed reveal ends here, with the clipboard untouched.
        if (alive.expired() || !result)
            return;
        performPaste(revealedCopy(item, result.value()), asPlainText);
    });
}

// Prefers the selected entry, found by its id, over the bare index. The index is used when nothing
// is selected or the selected entry is not in the list.
void ClipboardCoordinator::selectFocused(bool asPlainText)
{
    if (!m_manager)
        return;
    const ClipboardViewModel &viewModel = m_manager->viewModel();
    if (const std::optional<ClipboardItem> selected = viewModel.selectedItem()) {
        if (const std::optional<int> row = rowOf(selected->id())) {
            selectItem(*row, asPlainText);
            return;
        }
    }
    selectItem(viewModel.selectedIndex(), asPlainText);
}

// Writes the entry and then asks for the panel to go away. The steps after the write need its
// receipt, so without one nothing more happens.
void ClipboardCoordinator::performPaste(const ClipboardItem &item, bool asPlainText)
{
    if (!writeToPasteboard(item, asPlainText))
        return;
    // A copy, so that a later write started by one of the callbacks cannot change the values
    // handed on below.
    const std::optional<ExportReceipt> receipt = m_lastExportReceipt;
    if (!receipt)
        return;
    // With direct paste off, no permission is needed. With it on, a missing permission callback
    // counts as a refusal.
    const bool mayPaste = !m_settings.directPaste() || (hasAccessibilityPermission && hasAccessibilityPermission());
    if (!mayPaste) {
        // The entry stays on the clipboard; the user pastes it by hand or grants the permission.
        reportPastePermissionDenied();
        return;
    }
    if (m_settings.playSoundOnPaste())
        playPasteSound();
    // Change count and marker identify this very write, so the receiver can tell whether the
    // clipboard still holds it.
    if (onDismissRequested)
        onDismissRequested(receipt->changeCount, receipt->marker);
}

void ClipboardCoordinator::playPasteSound()
{
    if (m_services.playSound) {
        m_services.playSound(pasteSoundName);
        return;
    }
    // The beep belongs to QApplication. Under a plain QCoreApplication the cast gives null and the
    // paste stays silent.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

// Puts an entry on the clipboard without dismissing the panel. The completion, which may be empty,
// hears true only after a successful write and false on each refusal, so a caller is not left
// waiting.
void ClipboardCoordinator::copyToPasteboard(const ClipboardItem &item, bool asPlainText,
                                            std::function<void(bool)> completion)
{
    auto finish = [](const std::function<void(bool)> &done, bool ok) {
        if (done)
            done(ok);
    };
    if (!m_manager || historyRequiresAuthentication()) {
        finish(completion, false);
        return;
    }
    // Captures the coordinator directly, so the reveal callback has to test m_lifetime before it
    // calls this.
    auto write = [this, asPlainText, finish](const ClipboardItem &written, const std::function<void(bool)> &done) {
        const bool ok = writeToPasteboard(written, asPlainText);
        // Comes after the write because it looks at the last file export notice, and before the
        // completion, which may start something new.
        showFileCopyFeedback(written, ok);
        finish(done, ok);
    };
    if (!item.isHidden()) {
        write(item, completion);
        return;
    }
    const std::weak_ptr<int> alive = m_lifetime;
    m_manager->revealHiddenContent(
        item, [alive, item, write, finish, completion](const ClipboardManager::RevealResult &result) {
            // The completion hears false even when the coordinator is gone: neither it nor finish
            // needs the coordinator.
            if (alive.expired() || !result) {
                finish(completion, false);
                return;
            }
            write(revealedCopy(item, result.value()), completion);
        });
}

// Changes the pin in the store first; without a manager that is all. Focus is set by id before the
// reload, but the row is looked up after it, in the new list.
void ClipboardCoordinator::togglePin(const QUuid &id)
{
    m_store->togglePin(id);
    if (!m_manager)
        return;
    ClipboardViewModel &viewModel = m_manager->viewModel();
    viewModel.setFocusedItemId(id);
    viewModel.setShouldScrollToSelected(true);
    const std::weak_ptr<int> alive = m_lifetime;
    reloadItems([alive, this, id] {
        if (alive.expired() || !m_manager)
            return;
        // A filter may hide the entry now: then nothing is selected or scrolled to.
        if (const std::optional<int> row = rowOf(id)) {
            m_manager->viewModel().setSelectedIndex(*row);
            emit m_manager->quickClipboardScrollToItem(id);
        }
    });
}

// Turns the row into an id at once, since the row may be another after the reload.
void ClipboardCoordinator::togglePin(int row)
{
    if (m_manager && row >= 0 && row < m_manager->items().size())
        togglePin(m_manager->items()[row].id());
}

void ClipboardCoordinator::deleteItem(const QUuid &id)
{
    if (m_manager) {
        // The full image, pending preview actions and the unlocked state are dropped while the
        // entry still exists, so none of them refers to a deleted one.
        m_manager->navigationState().dismissFullImage(id);
        m_manager->cancelPreviewActions(id);
        m_manager->hiddenItemSecurityManager().lockItemInSession(id);
    }
    m_store->deleteItem(id);
    if (!m_manager)
        return;
    m_manager->setHistoryNotice(std::nullopt);
    reloadItems();
}

void ClipboardCoordinator::deleteItem(int row)
{
    if (m_manager && row >= 0 && row < m_manager->items().size())
        deleteItem(m_manager->items()[row].id());
}

// Empties the history. Pending captures are dropped first, or a large image still being decoded
// would show up in the emptied list.
void ClipboardCoordinator::clearAll()
{
    // Copies still being prepared were made before the history was emptied.
    dropPendingCaptures();
    // Locks every hidden entry again, before anything of the history goes.
    hiddenItems().resetSession();
    if (m_manager) {
        m_manager->navigationState().dismissFullImage(std::nullopt);
        m_manager->cancelPreviewActions(std::nullopt);
    }
    m_store->clearAll();
    if (!m_manager)
        return;
    m_manager->setHistoryNotice(std::nullopt);
    // Set before the reload, so the old selected row does not carry over to the emptied list.
    m_manager->viewModel().setSelectedIndex(0);
    reloadItems();
}

Result<void, HistoryCapacityError> ClipboardCoordinator::setMemoryLimit(int mb, std::optional<quint64> expectedRevision)
{
    // A value outside the offered options changes nothing and still counts as success, so callers
    // see an error only when the store refuses.
    if (!AppSettings::memoryLimitOptions.contains(mb))
        return Result<void, HistoryCapacityError>::success();
    // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int can
    // hold.
    const Result<void, HistoryCapacityError> applied = m_store->setLimit(qint64(mb) * 1048576, expectedRevision);
    if (!applied)
        return applied;
    // Saved only after the store has accepted the limit, so the setting does not name one that was
    // refused.
    m_settings.saveHistoryMemoryLimit(mb);
    if (m_manager) {
        m_manager->setHistoryNotice(std::nullopt);
        reloadItems();
    }
    return applied;
}

void ClipboardCoordinator::reportPastePermissionDenied()
{
    // Lets the accessibility banner appear again even if it was dismissed before, and does so
    // without a manager too.
    m_settings.setHasDismissedAccessibilityBanner(false);
    if (!m_manager)
        return;
    // Raises the modal flag, then shows the alert; nothing when it already shows.
    m_manager->navigationState().showPastePermissionAlert();
}

} // namespace vanto
