/*
 * Copies, saves and updates the content edited in the preview window. The asynchronous operations
 * refuse to start while the window is busy, then set it busy and remember the lifecycle token and
 * the content's revision. Their callbacks test the alive marker and the token before they touch
 * the controller, since it may be gone or may show other content by then. Image data comes from
 * the session's export, while text is prepared on the coordinator's copy queue and handed back to
 * the main queue. Both kinds of save end in finishSave.
 */
#include "app/PreviewWindow/PreviewWindowController.h"
#include "core/TextEditor/TextEditorSession.h"

#include "app/Models/EditorLocalization.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/MainQueue.h"
#include "core/TextEditor/CodeLanguage.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "core/Preview/PreviewFileOperations.h"
#include "core/RichText/PreviewTextContent.h"
#include "platform/dialogs/FileDialogs.h"

#include <QMessageBox>
#include <QMimeDatabase>

namespace vanto {

namespace {

// Completions are optional, and calling an empty std::function would throw. Going through here
// lets each exit path report its outcome without a test of its own.
void answer(const std::function<void(bool)> &completion, bool done)
{
    if (completion)
        completion(done);
}

// An item without text gives an empty plain string, and one without stored formats leaves the rich
// fields at their defaults.
PreviewTextContent originalContent(const ClipboardItem &item)
{
    PreviewTextContent content;
    content.plain = item.textContent().value_or(QString());
    if (const std::optional<ClipboardTextFormats> &formats = item.textFormats()) {
        content.rtfd = formats->rtfd;
        content.rtf = formats->rtf;
        content.html = formats->html;
    }
    return content;
}

// The type of a text file with this extension, when it is a kind of plain text.
QString textContentType(const QString &extension)
{
    // The file name is made up, and MatchExtension makes Qt judge by the name alone, so no such
    // file has to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    // An extension may be registered for something that is not text, as "ts" is for a video
    // stream. Such a type is replaced by text/plain, because the data written is text.
    if (type.isValid() && type.inherits(QStringLiteral("text/plain")))
        return type.name();
    return QStringLiteral("text/plain");
}

} // namespace

// Builds a check that can be called again at later stages of an operation. It holds only while the
// controller exists, the lifecycle is unchanged, valid(external) agrees and the same session is
// still at the given revision. One edit after the operation began is therefore enough to make it
// false.
std::function<bool()> PreviewWindowController::mayProceed(bool external, const QUuid &revision)
{
    const std::weak_ptr<int> alive = m_alive;
    const QUuid token = m_lifecycle;
    // Kept as a plain address for comparison and never dereferenced, so it may outlast the
    // session. With no session it is null, and the check then returns false.
    const void *session = m_editor ? static_cast<const void *>(m_editor.get())
                                   : static_cast<const void *>(m_textEditor.get());
    PreviewWindowController *self = this;
    return [alive, self, token, session, external, revision] {
        // The alive test must stay first: self is a bare pointer, and the short circuit keeps it
        // from being read after the controller is gone.
        if (alive.expired() || self->m_lifecycle != token || !self->valid(external))
            return false;
        if (self->m_editor && self->m_editor.get() == session)
            return self->m_editor->revision() == revision;
        if (self->m_textEditor && self->m_textEditor.get() == session)
            return self->m_textEditor->revision() == revision;
        return false;
    };
}

// saveDocument, when set, replaces the system file dialog and receives the same arguments. The
// callers store the returned widget in m_savePanel, which makes decideKey ignore most keys until
// finishSave clears it.
QWidget *PreviewWindowController::openSavePanel(const PreviewExport &exported, const QString &name,
                                                std::function<bool()> permitted, SaveCompletion completion)
{
    if (saveDocument)
        return saveDocument(m_window.get(), exported, name, std::move(permitted), std::move(completion));
    return PreviewFileOperations::save(FileDialogs::system(), exported, name, m_window.get(), std::move(permitted),
                                       std::move(completion));
}

// Last step of both kinds of save. The result can be an error, a success without a URL, or a
// success with one. Only the last, with permission still given, marks the content as exported and
// answers true. If the content was edited in the meantime, the answer is false, no message appears
// and the edits stay unexported.
void PreviewWindowController::finishSave(const QUuid &token,
                                         const Result<std::optional<QUrl>, PreviewSaveError> &result,
                                         const std::function<bool()> &permitted,
                                         const std::function<void()> &markExported,
                                         const std::function<void(bool)> &completion)
{
    // After a lifecycle change the panel pointer and the modal and busy states belong to the new
    // content, so they are left alone.
    if (m_lifecycle != token) {
        answer(completion, false);
        return;
    }
    // The window state is released before the outcome is handled, so a failure message can set
    // modal again and the completion can start another operation.
    m_savePanel = nullptr;
    setModal(false);
    setBusy(false);
    if (result && result.value() && permitted()) {
        markExported();
        announce();
        answer(completion, true);
        return;
    }
    // A cancelled panel is no failure and stays silent. renderFailed selects the general "could
    // not be saved" text in showFailure.
    if (!result && !result.error().isUserCancelled())
        showFailure(ImageEditorFailure::renderFailed);
    answer(completion, false);
}

// --- Image ---------------------------------------------------------------------------------------

void PreviewWindowController::copyImage(bool selection, std::function<void(bool)> completion)
{
    if (m_isBusy || !valid(false) || !m_editor || m_editor->isLoading() || m_editor->failure()) {
        answer(completion, false);
        return;
    }
    setBusy(true);
    const QUuid token = m_lifecycle;
    const QUuid revision = m_editor->revision();
    ImageEditorSession *session = m_editor.get();
    const std::weak_ptr<int> alive = m_alive;
    session->exportImage(selection, [this, alive, token, revision, session, selection,
                                     completion](ImageEditorSession::ExportResult result) {
        // The alive marker is read before m_lifecycle, because this may no longer exist. The busy
        // state is not reset here, since after a lifecycle change it is no longer this operation's
        // to clear.
        if (alive.expired() || m_lifecycle != token) {
            answer(completion, false);
            return;
        }
        // The address is compared before session->revision() is called, so the captured pointer is
        // used only while the controller still owns that session. The lifecycle is the same at
        // this point, so the busy state must be released on this and the later exits.
        if (m_editor.get() != session || !valid(false) || session->revision() != revision || !m_ownerID
            || !m_manager) {
            setBusy(false);
            answer(completion, false);
            return;
        }
        if (!result) {
            setBusy(false);
            showFailure(result.error());
            answer(completion, false);
            return;
        }
        // The export may be followed by more waiting, so the coordinator gets a check of its own
        // for the revision that was exported.
        m_manager->coordinator().copyPreviewImage(
            *m_ownerID, result.value(), mayProceed(false, revision),
            [this, alive, token, revision, selection, completion](bool copied) {
                if (alive.expired() || m_lifecycle != token) {
                    answer(completion, false);
                    return;
                }
                // A selection is new content of its own: the edits stay unexported.
                if (copied && !selection && m_editor)
                    m_editor->markExported(revision);
                setBusy(false);
                answer(completion, copied);
            });
    });
}

// Exports the whole image, even when there is a selection, and then opens the save panel. The busy
// state lasts from the start of the export until finishSave, so no second copy or save can begin
// in between.
void PreviewWindowController::saveImage(std::function<void(bool)> completion)
{
    if (m_isBusy || !valid(true) || !m_editor || m_editor->isLoading() || m_editor->failure() || !m_window) {
        answer(completion, false);
        return;
    }
    setBusy(true);
    const QUuid token = m_lifecycle;
    const QUuid revision = m_editor->revision();
    ImageEditorSession *session = m_editor.get();
    const std::weak_ptr<int> alive = m_alive;
    // One check serves three stages: after the export, inside the save panel and in finishSave. It
    // carries the revision from the start, so an edit at any stage stops the save from counting.
    const std::function<bool()> permitted = mayProceed(true, revision);
    session->exportImage(false, [this, alive, token, revision, session, permitted,
                                 completion](ImageEditorSession::ExportResult result) {
        if (alive.expired() || m_lifecycle != token) {
            answer(completion, false);
            return;
        }
        if (m_editor.get() != session || !permitted()) {
            setBusy(false);
            answer(completion, false);
            return;
        }
        if (!result) {
            setBusy(false);
            showFailure(result.error());
            answer(completion, false);
            return;
        }
        const PreviewExport exported{result.value().png, QStringLiteral("image/png"), QStringLiteral("png")};
        setModal(true);
        // The completion is expected after this call has returned. finishSave clears m_savePanel,
        // and an earlier run would have that overwritten by this assignment.
        m_savePanel = openSavePanel(
            exported, L10n(QStringLiteral("preview.export_image_name"), QStringLiteral("Clipboard image")), permitted,
            [this, alive, token, revision, permitted, completion](const Result<std::optional<QUrl>, PreviewSaveError> &saved) {
                // Only the alive marker is tested here, because finishSave is a member function
                // and needs a living controller. The token is compared there.
                if (alive.expired()) {
                    answer(completion, false);
                    return;
                }
                finishSave(
                    token, saved, permitted,
                    [this, revision] {
                        if (m_editor)
                            m_editor->markExported(revision);
                    },
                    completion);
            });
    });
}

// Copies a colour only while the sample is locked and still equals the one passed in. The work is
// synchronous, so the busy state is tested but not set.
void PreviewWindowController::copyColor(const PreviewColor &color, PreviewColorFormat format,
                                        std::function<void(bool)> completion)
{
    if (m_isBusy || !valid(false) || !m_ownerID || !m_editor || !m_editor->isSampleLocked() || !m_editor->sample()
        || !m_manager) {
        answer(completion, false);
        return;
    }
    const PreviewColor sampled = m_editor->sample()->color;
    // All four components must match. If the sample moved on after the caller took its colour,
    // even a different alpha alone refuses the copy.
    if (sampled.red != color.red || sampled.green != color.green || sampled.blue != color.blue
        || sampled.alpha != color.alpha) {
        answer(completion, false);
        return;
    }
    answer(completion,
           m_manager->coordinator().copySelectedColor(*m_ownerID, ClipboardItemType::image, color, format));
}

void PreviewWindowController::showFailure(ImageEditorFailure failure)
{
    // A cancelled export needs no message, and without a window there is nothing to attach one to.
    if (failure == ImageEditorFailure::cancelled || !m_window || !m_ownerID)
        return;
    const QString message = failure == ImageEditorFailure::exportTooLarge
        ? L10n(QStringLiteral("editor.export_large"),
               QStringLiteral("This image is too large to export. Select or crop a smaller area."))
        : L10n(QStringLiteral("preview.export_failed"), QStringLiteral("The item could not be saved."));
    // The window is the parent, so Qt deletes the box with it at the latest.
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, m_window.get());
    setModal(true);
    const QUuid token = m_lifecycle;
    // The sheet may close after the window has turned to other content, whose modal state must not
    // be cleared by an old message.
    showSheet(box, [this, token](int) {
        if (m_lifecycle == token)
            setModal(false);
    });
}

// --- Text ----------------------------------------------------------------------------------------

void PreviewWindowController::copyText(const TextEditorSnapshot &snapshot, std::function<void(bool)> completion)
{
    // The snapshot comes from the caller, so it is compared with the current revision. A snapshot
    // taken before the latest edit is refused.
    if (m_isBusy || !valid(false) || !m_textEditor || !m_ownerID || !m_manager
        || snapshot.revision != m_textEditor->revision()) {
        answer(completion, false);
        return;
    }
    m_textEditor->cancelProcessing();
    setBusy(true);
    const QUuid token = m_lifecycle;
    const std::weak_ptr<int> alive = m_alive;
    m_manager->coordinator().copyPreviewText(
        *m_ownerID, snapshot, mayProceed(false, snapshot.revision),
        [this, alive, token, snapshot, completion](bool copied) {
            if (alive.expired() || m_lifecycle != token) {
                answer(completion, false);
                return;
            }
            setBusy(false);
            // The snapshot itself is passed on, so what counts as exported is the text that was
            // copied, not what the editor holds by now.
            if (copied && m_textEditor)
                m_textEditor->markExported(snapshot);
            answer(completion, copied);
        });
}

// Only reads the text from the monitor's pasteboard; inserting it is up to the caller. An empty
// optional also stands for a refusal, for instance while the window is busy.
std::optional<QString> PreviewWindowController::pasteText()
{
    if (m_isBusy || !valid(false) || !m_textEditor || !m_manager)
        return std::nullopt;
    return m_manager->monitor().pasteboard().string(PasteboardType::string);
}

// Saves either the working text or, with original set, the content of the stored item. The data is
// built on the copy queue, and the panel is opened back on the main queue.
void PreviewWindowController::saveText(bool original, std::function<void(bool)> completion)
{
    // The working text is not there to save while the editor still reads it.
    if (m_isBusy || !valid(true) || !m_textEditor || !m_window || !m_manager || !m_ownerID
        || (!original && m_textEditor->isReading())) {
        answer(completion, false);
        return;
    }
    // The item supplies the data only for an original save, but a missing item also stops a save
    // of the working text.
    const std::optional<ClipboardItem> item = m_manager->store().item(*m_ownerID);
    if (!item) {
        answer(completion, false);
        return;
    }
    m_textEditor->cancelProcessing();
    const TextEditorSnapshot snapshot = m_textEditor->documentSnapshot();
    const QUuid token = m_lifecycle;
    const QString language = m_textEditor->languageID();
    const std::optional<PreviewTextFormat> shown = m_textEditor->originalFormat();
    setBusy(true);
    const std::function<bool()> permitted = mayProceed(true, snapshot.revision);
    const std::weak_ptr<int> alive = m_alive;
    const ClipboardItem owner = *item;
    // The work on this queue uses captured values alone and reads no member of the controller. The
    // alive test can therefore wait until the main queue.
    m_manager->coordinator().previewCopyQueue().async([this, alive, token, snapshot, language, shown, original,
                                                       owner, permitted, completion] {
        PreviewExport exported;
        if (original) {
            const PreviewTextContent content = originalContent(owner);
            // With an original format on show, the export is narrowed to that format; otherwise it
            // starts from the full content.
            exported = PreviewExport::text(shown ? content.selecting(*shown) : content);
        } else {
            exported.fileExtension = CodeLanguage::fileExtension(language);
            exported.data = snapshot.text.toUtf8();
            exported.contentType = textContentType(exported.fileExtension);
        }
        MainQueue::async([this, alive, token, snapshot, original, permitted, completion, exported] {
            if (alive.expired() || m_lifecycle != token) {
                answer(completion, false);
                return;
            }
            // An edit made while the data was being built changes the revision, so no panel opens
            // for outdated text.
            if (!permitted()) {
                setBusy(false);
                answer(completion, false);
                return;
            }
            setModal(true);
            m_savePanel = openSavePanel(
                exported, TextEditorLocalization::text(QStringLiteral("file_name")), permitted,
                [this, alive, token, snapshot, original, permitted,
                 completion](const Result<std::optional<QUrl>, PreviewSaveError> &saved) {
                    if (alive.expired()) {
                        answer(completion, false);
                        return;
                    }
                    finishSave(
                        token, saved, permitted,
                        [this, snapshot, original] {
                            // Saving the original content exports none of the edits.
                            if (!original && m_textEditor)
                                m_textEditor->markExported(snapshot);
                        },
                        completion);
                });
        });
    });
}

// Writes the edited text back into the stored item under the same ID. A candidate is built on the
// copy queue, then stored on the main queue if the editor is still at the snapshot's revision.
// Store failures leave a message in m_textUpdateMessage, while the earlier refusals only answer
// false.
void PreviewWindowController::updateText(std::function<void(bool)> completion)
{
    if (m_isBusy || !valid(false) || !m_textEditor || !m_textEditor->canReset() || !m_ownerID || !m_manager) {
        answer(completion, false);
        return;
    }
    const std::optional<ClipboardItem> item = m_manager->store().item(*m_ownerID);
    if (!item) {
        answer(completion, false);
        return;
    }
    m_textEditor->cancelProcessing();
    const TextEditorSnapshot snapshot = m_textEditor->documentSnapshot();
    const QUuid token = m_lifecycle;
    // An old failure message goes away only once a new attempt has passed its checks.
    m_textUpdateMessage.reset();
    setBusy(true);
    // The hash from the start goes to the store with the candidate, to identify the content this
    // update was based on.
    const QString expectedHash = item->contentHash();
    const QUuid ownerID = *m_ownerID;
    const QDateTime now = QDateTime::currentDateTime();
    const std::weak_ptr<int> alive = m_alive;
    m_manager->coordinator().previewCopyQueue().async([this, alive, token, snapshot, expectedHash, ownerID, now,
                                                       completion] {
        // The size is counted in UTF-8 bytes, not in QString characters: "é" has length 1 but
        // counts as 2.
        const ClipboardItem candidate(ownerID, ClipboardItemType::text, snapshot.text, std::nullopt,
                                      ClipboardItem::computeTextHash(snapshot.text), now,
                                      snapshot.text.toUtf8().size(), false, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
        MainQueue::async([this, alive, token, snapshot, expectedHash, candidate, completion] {
            if (alive.expired() || m_lifecycle != token) {
                answer(completion, false);
                return;
            }
            if (!m_textEditor || !valid(false) || m_textEditor->revision() != snapshot.revision || !m_manager) {
                setBusy(false);
                answer(completion, false);
                return;
            }
            const Result<ClipboardItem, HistoryCapacityError> updated =
                m_manager->store().updateText(candidate, expectedHash);
            if (!updated) {
                // Only duplicate content has a message of its own; the other errors share the
                // general one.
                m_textUpdateMessage = TextEditorLocalization::text(
                    updated.error() == HistoryCapacityError::duplicateContent ? QStringLiteral("update_duplicate")
                                                                             : QStringLiteral("update_failed"));
                setBusy(false);
                answer(completion, false);
                return;
            }
            // From here on the store's own item is used instead of the candidate, which was built
            // from the text with mostly empty fields. isHidden below thus reflects the stored
            // item.
            const ClipboardItem &item = updated.value();
            HiddenItemSecurityManager &security = m_manager->hiddenItemSecurityManager();
            m_request = ClipboardPreviewRequest::make(item, security, false);
            m_textEditor->acceptUpdatedOriginal(snapshot);
            if (item.isHidden())
                security.markItemUnlockedInSession(item.id(), snapshot.text);
            m_manager->cancelPreviewActions(item.id());
            setBusy(false);
            m_manager->coordinator().reloadItems();
            announce();
            answer(completion, true);
        });
    });
}

} // namespace vanto
