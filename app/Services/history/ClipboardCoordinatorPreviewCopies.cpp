/*
 * Copies what a preview produced, an edited image, an edited text or a picked colour, to the
 * clipboard and keeps it as a history entry of its own. Images and texts are hashed on a worker
 * queue and return through the main queue, where permission and owner are checked again; a colour
 * is handled in one go. writeDerivedPreview() puts the data on the clipboard, and only if it
 * succeeds does retainPreviewCopy() save the entry. If the write fails, it tries to put back what
 * the program itself had there before.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Models/MemoryImagePreview.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewRequest.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/Clock.h"
#include "base/MainQueue.h"
#include "core/ImageEditor/ImageEditorTypes.h"
#include "core/Preview/PreviewColor.h"
#include "core/TextEditor/TextEditorSession.h"

namespace vanto {

namespace {

const QString ownDisplayName = QStringLiteral("Nimbra Vanto");

qint64 utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

} // namespace

// Gives the entry a preview belongs to if copying from it is allowed right now. The answer can
// change when access ends or the session is locked, so it is asked again before each write.
std::optional<ClipboardItem> ClipboardCoordinator::authorizedPreviewOwner(const QUuid &ownerID,
                                                                         ClipboardItemType type) const
{
    if (type != ClipboardItemType::image && type != ClipboardItemType::color && type != ClipboardItemType::text)
        return std::nullopt;
    std::optional<ClipboardItem> owner = m_store->item(ownerID);
    // The stored type has to match the one the caller expects, so a text copy cannot be made on
    // the strength of an image entry.
    if (!owner || owner->type() != type || !m_manager || !m_manager->previewAccess())
        return std::nullopt;
    // A hidden entry counts only while it is unlocked in this session.
    if (owner->isHidden() && !m_manager->hiddenItemSecurityManager().isItemUnlockedInSession(owner->id()))
        return std::nullopt;
    return owner;
}

bool ClipboardCoordinator::writeDerivedPreview(QList<PasteboardRepresentation> representations,
                                               const QUuid &ownerID, ClipboardItemType type)
{
    // Cleared first, so that after a failure nobody takes the receipt of an earlier export for
    // this one.
    m_lastExportReceipt.reset();
    const std::optional<ClipboardItem> owner = authorizedPreviewOwner(ownerID, type);
    if (!owner)
        return false;

    Pasteboard &board = pasteboard();
    // The count is compared again after the backup. If it moved, the clipboard changed hands
    // meanwhile, and the newer copy is left alone.
    const qint64 before = board.changeCount();
    // Only what the program wrote itself is kept for a restoration: asking another client for
    // its copy now would fetch what the privacy rules may have refused to read.
    const std::optional<QList<PasteboardRepresentation>> backup = board.ownRepresentations();
    if (board.changeCount() != before)
        return false;

    const QByteArray marker = makeExportMarker();
    // The marker travels with the data. The failure path below reads it back to see whether the
    // clipboard still shows this write.
    representations.prepend({exportMarkerType, marker});
    // What comes from a hidden entry is marked as secret, just like the entry itself.
    if (owner->isHidden())
        representations.append({PasteboardType::passwordManagerHint, PasteboardType::passwordManagerHintSecret});

    const qint64 cleared = board.clearContents();
    // Success needs both the write and finishExport(). If either fails, control goes on to the
    // restoration.
    if (writePreviewObjects && writePreviewObjects(representations, board) && finishExport(board, marker))
        return true;

    // Restored only while the clipboard still shows this failed write.
    if (board.changeCount() != cleared && board.data(exportMarkerType) != marker)
        return false;
    // Clears away whatever the failed write left. Without a backup the clipboard stays empty.
    const qint64 restored = board.clearContents();
    if (backup && !backup->isEmpty())
        board.writeRepresentations(*backup);
    // Keeps the monitor from taking the restoration for a new copy and capturing it.
    m_monitor->ignoreChangeCount(restored);
    return false;
}

// Builds an entry whose source is this program itself. An empty bundle identifier is stored as
// none, not as an empty string.
ClipboardItem ClipboardCoordinator::derivedItem(ClipboardItemType type, const std::optional<QString> &text,
                                                const std::optional<QString> &imageID, const QString &hash,
                                                qint64 byteSize, const std::optional<QString> &colorHex) const
{
    const QString bundle = AppFocusTracker::ownBundleIdentifier();
    const QDateTime now = (m_services.clock ? *m_services.clock : Clock::system()).now();
    return ClipboardItem(QUuid::createUuid(), type, text, imageID, hash, now, byteSize, false,
                         bundle.isEmpty() ? std::nullopt : std::optional<QString>(bundle), ownDisplayName,
                         std::nullopt, std::nullopt, colorHex, std::nullopt, false, std::nullopt);
}

// Runs after the clipboard already holds the result. A failed save therefore does not undo the
// copy; it gets its own notice, saying that the result was copied but not saved.
void ClipboardCoordinator::retainPreviewCopy(const ClipboardItem &item, const ClipboardItem &owner,
                                             const std::optional<QByteArray> &image,
                                             const std::optional<QByteArray> &thumbnail)
{
    const Result<ClipboardItem, HistoryCapacityError> saved = m_store->saveOrUpdate(item, image, thumbnail, owner);
    // The clipboard now holds a derived result, so the last captured entry no longer stands for
    // its content.
    if (saved)
        m_newestCopy.reset();
    if (!saved) {
        if (m_manager)
            m_manager->setHistoryNotice(HistoryNotice::copiedResultNotSaved);
        if (onClipboardBlocked)
            onClipboardBlocked();
        return;
    }
    if (m_manager)
        m_manager->setHistoryNotice(std::nullopt);
    const QUuid storedID = saved.value().id();
    const std::weak_ptr<int> alive = m_lifetime;
    reloadItems([alive, this, storedID] {
        // Preview access is asked for again, because it may have ended between the copy and the
        // end of the reload.
        if (alive.expired() || !m_manager || !m_manager->previewAccess())
            return;
        const QList<ClipboardItem> &items = m_manager->items();
        for (qsizetype row = 0; row < items.size(); ++row) {
            if (items[row].id() != storedID)
                continue;
            m_manager->viewModel().setSelectedIndex(int(row));
            m_manager->setFocusedItemId(storedID);
            m_manager->viewModel().setShouldScrollToSelected(true);
            emit m_manager->quickClipboardScrollToItem(storedID);
            return;
        }
    });
    if (onClipboardCaptured)
        onClipboardCaptured();
}

// Hashes the edited image and makes its thumbnail on the worker, then writes and saves on the main
// queue. The completion gets false if any check or the write fails. It gets true once the
// clipboard is written, even if the history could not keep the entry.
void ClipboardCoordinator::copyPreviewImage(const QUuid &ownerID, const ImageEditorOutput &output,
                                            std::function<bool()> mayProceed, std::function<void(bool)> completion)
{
    const auto finish = [&completion](bool done) {
        if (completion)
            completion(done);
    };
    // A missing mayProceed refuses the copy instead of allowing it.
    if (!mayProceed || !mayProceed() || !m_manager || !authorizedPreviewOwner(ownerID, ClipboardItemType::image)) {
        finish(false);
        return;
    }
    // Dereferenced below without a test, which relies on the check just above having found the
    // entry.
    const std::optional<ClipboardItem> owner = m_store->item(ownerID);
    // Records the owner's state at the start, so that valid() can tell later whether the request
    // still holds.
    const ClipboardPreviewRequest request =
        ClipboardPreviewRequest::make(*owner, m_manager->hiddenItemSecurityManager(), false);
    const std::weak_ptr<int> alive = m_lifetime;
    m_previewCopyQueue.async([alive, this, ownerID, output, request, mayProceed = std::move(mayProceed),
                              completion = std::move(completion)]() mutable {
        QString hash = ClipboardItem::computeImageHash(output.png);
        std::optional<QByteArray> thumbnail = MemoryImagePreview::thumbnail(output.png, thumbnailPixelSize);
        MainQueue::async([alive, this, ownerID, output, request, hash, thumbnail, mayProceed,
                          completion]() {
            // Defined again because the outer one refers to a completion that was moved away and
            // to a call that has returned.
            const auto finish = [&completion](bool done) {
                if (completion)
                    completion(done);
            };
            // The lifetime test has to come first, as the members after it belong to the
            // coordinator.
            if (alive.expired() || !m_manager || !mayProceed()
                || !request.valid(*m_store, m_manager->hiddenItemSecurityManager())) {
                finish(false);
                return;
            }
            const std::optional<ClipboardItem> owner = authorizedPreviewOwner(ownerID, ClipboardItemType::image);
            if (!owner || output.png.isEmpty()) {
                finish(false);
                return;
            }
            // PNG is offered in every case, TIFF only if the editor supplied it.
            QList<PasteboardRepresentation> representations{{PasteboardType::png, output.png}};
            if (output.tiff)
                representations.append({PasteboardType::tiff, *output.tiff});
            if (!writeDerivedPreview(representations, ownerID, ClipboardItemType::image)) {
                finish(false);
                return;
            }
            // As with captured images, the hash serves as image id and as content hash, so equal
            // bytes are recognised as equal.
            retainPreviewCopy(derivedItem(ClipboardItemType::image, std::nullopt, hash, hash,
                                          output.png.size(), std::nullopt),
                              *owner, output.png, thumbnail);
            finish(true);
        });
    });
}

// Same course as copyPreviewImage(), without a thumbnail. Empty text is refused before any work is
// queued; text of blanks alone is accepted.
void ClipboardCoordinator::copyPreviewText(const QUuid &ownerID, const TextEditorSnapshot &snapshot,
                                           std::function<bool()> mayProceed, std::function<void(bool)> completion)
{
    const auto finish = [&completion](bool done) {
        if (completion)
            completion(done);
    };
    if (!mayProceed || !mayProceed() || !m_manager || snapshot.text.isEmpty()
        || !authorizedPreviewOwner(ownerID, ClipboardItemType::text)) {
        finish(false);
        return;
    }
    const std::optional<ClipboardItem> owner = m_store->item(ownerID);
    const ClipboardPreviewRequest request =
        ClipboardPreviewRequest::make(*owner, m_manager->hiddenItemSecurityManager(), false);
    const std::weak_ptr<int> alive = m_lifetime;
    // Only the text goes to the worker, not the whole snapshot.
    const QString text = snapshot.text;
    m_previewCopyQueue.async([alive, this, ownerID, text, request, mayProceed = std::move(mayProceed),
                              completion = std::move(completion)]() mutable {
        const QString hash = ClipboardItem::computeTextHash(text);
        const qint64 size = utf8Size(text);
        MainQueue::async([alive, this, ownerID, text, request, hash, size, mayProceed, completion]() {
            const auto finish = [&completion](bool done) {
                if (completion)
                    completion(done);
            };
            if (alive.expired() || !m_manager || !mayProceed()
                || !request.valid(*m_store, m_manager->hiddenItemSecurityManager())) {
                finish(false);
                return;
            }
            // Read before the write, as the save needs it afterwards. Whether it may be used is
            // decided inside writeDerivedPreview().
            const std::optional<ClipboardItem> owner = m_store->item(ownerID);
            if (!owner || !writeDerivedPreview({{PasteboardType::string, text.toUtf8()}}, ownerID,
                                               ClipboardItemType::text)) {
                finish(false);
                return;
            }
            retainPreviewCopy(derivedItem(ClipboardItemType::text, text, std::nullopt, hash, size, std::nullopt),
                              *owner, std::nullopt, std::nullopt);
            finish(true);
        });
    });
}

// Needs no worker, as a colour's text is short, so the result is returned directly. The owner's
// type comes from the caller, since a colour can be picked from more than one kind of preview.
bool ClipboardCoordinator::copySelectedColor(const QUuid &ownerID, ClipboardItemType ownerType,
                                             const PreviewColor &color, PreviewColorFormat format)
{
    const std::optional<ClipboardItem> owner = authorizedPreviewOwner(ownerID, ownerType);
    if (!owner)
        return false;
    const QString text = color.value(format);
    if (!writeDerivedPreview({{PasteboardType::string, text.toUtf8()}}, ownerID, ownerType))
        return false;
    // The clipboard gets the format asked for, while the history always gets the hex form. The
    // same colour copied in two formats therefore has one content hash.
    const QString hex = color.value(PreviewColorFormat::hex);
    retainPreviewCopy(derivedItem(ClipboardItemType::color, hex, std::nullopt, ClipboardItem::computeTextHash(hex),
                                  utf8Size(hex), hex),
                      *owner, std::nullopt, std::nullopt);
    return true;
}

} // namespace vanto
