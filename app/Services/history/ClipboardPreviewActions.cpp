/*
 * Decides which preview actions an item offers and whether each is enabled, and carries them out:
 * showing the preview window, revealing files, copying a colour, opening links and files, and
 * exporting text or images. The perform method checks access, the offered set and the hidden
 * state, then makes a request that later steps test again. Opening and saving run as one external
 * operation at a time, known by its identifier; a newer one or a cancel makes the pending steps of
 * the older one stop. Replies that arrive later hold a weak pointer to m_alive and do nothing once
 * this object is gone.
 */
#include "app/Services/history/ClipboardPreviewActions.h"

#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewLabels.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CaptureToastCenter.h"
#include "core/Models/FileReferenceAvailability.h"
#include "core/Preview/PreviewFileOperations.h"
#include "core/Preview/PreviewLink.h"
#include "platform/dialogs/FileDialogs.h"

#include <QApplication>
#include <QMetaObject>
#include <QDialog>

#include <algorithm>

namespace vanto {

namespace {

// Used both as the reason of a disabled action and as the toast of a failed one, so the two read
// alike.
QString filesUnavailable()
{
    return L10n(QStringLiteral("files.unavailable"), QStringLiteral("Missing or inaccessible"));
}

// The first readable file among the first few of the list.
std::optional<QUrl> firstReadableFile(const QList<QUrl> &urls)
{
    // A readable file beyond the limit counts as not found; in exchange a very long list costs no
    // more file checks than the limit.
    const qsizetype checked = std::min<qsizetype>(urls.size(), ClipboardPreviewActions::fileCheckLimit);
    for (qsizetype i = 0; i < checked; ++i) {
        if (FileReferenceAvailability::isReadable(urls.at(i)))
            return urls.at(i);
    }
    return std::nullopt;
}

} // namespace

// The save and open steps are held as functions with these defaults. Both are tested before use,
// because calling an empty std::function throws; revealInFinder gets no default here and is tested
// likewise.
ClipboardPreviewActions::ClipboardPreviewActions(ClipboardManager *manager)
    : saveExport(&ClipboardPreviewActions::saveWithDialog)
    , openFile(&ClipboardPreviewActions::openWithDesktop)
    , m_manager(manager)
{
}

ClipboardPreviewActions::~ClipboardPreviewActions() = default;

// The `menu` flag matters only for colours, whose menu holds the palette alone in place of the
// toolbar. The empty list at the end covers a value outside the enumeration.
QList<PreviewAction> ClipboardPreviewActions::offeredActions(ClipboardItemType type, bool menu)
{
    switch (type) {
    case ClipboardItemType::text:
    case ClipboardItemType::image:
        // A fixed pair, not the preview engine's toolbars for these kinds.
        return {PreviewAction::quickView, PreviewAction::saveImage};
    case ClipboardItemType::file:
        return PreviewActions::toolbar(PreviewKind::file);
    case ClipboardItemType::link:
        return PreviewActions::toolbar(PreviewKind::link);
    case ClipboardItemType::color:
        if (menu)
            return {PreviewAction::palette};
        return PreviewActions::toolbar(PreviewKind::color);
    }
    return {};
}

// Falls back to the first entry when none of the checked files is readable, so a result does not
// prove that the file can be read. With a missing and b readable the answer is b; with both
// missing it is a. The caller has to test the file itself before opening it.
std::optional<QUrl> ClipboardPreviewActions::firstAvailableFile(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return std::nullopt;
    return firstReadableFile(urls).value_or(urls.constFirst());
}

// The hidden state is tested first, so a hidden item names unhiding or revealing as its reason and
// not a bad link or a missing file. The result describes only this moment, which is why performing
// an action tests these conditions again.
QList<PreviewActionDescriptor> ClipboardPreviewActions::descriptors(const ClipboardItem &item,
                                                                    const std::optional<QUrl> &selectedFile,
                                                                    bool menu) const
{
    // The kind serves only the titles; an item type without a matching kind takes those of text.
    const PreviewKind kind = PreviewKinds::fromRawValue(rawValue(item.type())).value_or(PreviewKind::text);
    const bool unlocked = item.isHidden() && m_manager
        && m_manager->hiddenItemSecurityManager().isItemUnlockedInSession(item.id());

    // File checks are made once per call, only for visible file items, and only of the first
    // files of a long list.
    const QList<QUrl> files = item.type() == ClipboardItemType::file && !item.isHidden() ? item.fileURLs()
                                                                                        : QList<QUrl>();
    // Unset means that nothing has been checked yet, false that the check found no readable file.
    // Items whose actions do not ask cost no file access.
    std::optional<bool> anyReadable;
    auto anyFileReadable = [&] {
        if (!anyReadable)
            anyReadable = firstReadableFile(files).has_value();
        return *anyReadable;
    };
    // The selected file, else the first readable one.
    auto candidateReadable = [&] {
        return selectedFile ? FileReferenceAvailability::isReadable(*selectedFile) : anyFileReadable();
    };

    QList<PreviewActionDescriptor> result;
    for (const PreviewAction action : offeredActions(item.type(), menu)) {
        // Having no reason is what enables the action: the descriptor's flag is the negation of
        // this value, so a disabled action comes with its explanation.
        std::optional<QString> reason;
        if (item.isHidden()) {
            // Quick view and palette get no reason here even while the item is locked, because
            // performing them asks for the reveal first.
            if (PreviewActions::isExternal(action))
                reason = ClipboardPreviewLabels::unhideRequired();
            else if (action == PreviewAction::copyColor && !unlocked)
                reason = ClipboardPreviewLabels::revealRequired();
        } else if (action == PreviewAction::open && item.type() == ClipboardItemType::link) {
            if (!PreviewLink::url(item.textContent().value_or(QString()))) {
                reason = L10n(QStringLiteral("preview.invalid_link"),
                              QStringLiteral("This link cannot be opened. Only HTTP and HTTPS links are supported."));
            }
        } else if (item.type() == ClipboardItemType::file) {
            // Revealing needs just one readable file among those checked, while the other actions
            // depend on the file they would act on. If the selected file is missing and another
            // one exists, revealing stays enabled and opening does not.
            const bool readable = action == PreviewAction::revealInFinder ? anyFileReadable() : candidateReadable();
            if (!readable)
                reason = filesUnavailable();
        }
        PreviewActionDescriptor descriptor{action, ClipboardPreviewLabels::title(action, kind), !reason, reason};
        result.append(descriptor);
    }
    return result;
}

void ClipboardPreviewActions::cancel(const std::optional<QUuid> &ownerID)
{
    // With an owner given and no operation recorded, the two differ as well, so the call ends
    // here.
    if (ownerID && ownerID != m_operationOwnerID)
        return;
    // Every pending step of the operation now fails its check.
    m_operationID.reset();
    m_operationOwnerID.reset();

    // The panel is taken out of the member first, because ending it can run its completion, which
    // comes back into this object. The local guarded pointer turns null if the widget is deleted
    // on the way, hence the second test before close().
    const QPointer<QWidget> panel = m_panel;
    m_panel = nullptr;
    if (!panel)
        return;
    // A sheet is ended as cancelled, so that its completion runs as a cancellation.
    auto *dialog = qobject_cast<QDialog *>(panel.data());
    if (dialog && dialog->parentWidget() && dialog->windowModality() == Qt::WindowModal)
        dialog->done(QDialog::Rejected);
    if (panel)
        panel->close();
}

// The new identifier replaces the one before it, so steps still pending for an earlier operation
// no longer count as current.
QUuid ClipboardPreviewActions::beginExternalOperation(const QUuid &ownerID)
{
    const QUuid id = QUuid::createUuid();
    m_operationID = id;
    m_operationOwnerID = ownerID;
    return id;
}

void ClipboardPreviewActions::toast(const QString &text) const
{
    if (m_manager)
        m_manager->coordinator().toasts().show(text);
}

// Works on the item as the store holds it now, found by identifier, and not on a copy kept by a
// view. A locked item asked for quick view takes two passes: the first prompts for the reveal, the
// second finds the item unlocked and shows the window. Refusals before the switch are silent,
// except for the two that tell the user to unhide or reveal the item.
void ClipboardPreviewActions::perform(PreviewAction action, const QUuid &itemID, const std::optional<QUrl> &selectedFile,
                                      const std::optional<PreviewColor> &color, PreviewColorFormat format)
{
    if (!m_manager || !m_manager->previewAccess())
        return;
    const std::optional<ClipboardItem> item = m_manager->store().item(itemID);
    if (!item)
        return;
    // Keeps an action that does not belong to the item's type from running, whatever the caller
    // passes. The toolbar set is asked for here, so the palette, which the colour menu offers, is
    // let through separately.
    const bool offered = offeredActions(item->type(), false).contains(action)
        || (item->type() == ClipboardItemType::color && action == PreviewAction::palette);
    if (!offered)
        return;

    HiddenItemSecurityManager &security = m_manager->hiddenItemSecurityManager();
    if (item->isHidden()) {
        const bool unlocked = security.isItemUnlockedInSession(item->id());
        if (PreviewActions::isExternal(action)) {
            toast(ClipboardPreviewLabels::unhideRequired());
            return;
        }
        if (action == PreviewAction::copyColor && !unlocked) {
            toast(ClipboardPreviewLabels::revealRequired());
            return;
        }
        if ((action == PreviewAction::quickView || action == PreviewAction::palette) && !unlocked) {
            // Made before the prompt, so that the reply can tell whether it still holds for the
            // store and the session as they are by then.
            const ClipboardPreviewRequest request = ClipboardPreviewRequest::make(*item, security, false);
            const std::weak_ptr<int> alive = m_alive;
            m_manager->revealHiddenContent(*item, [this, alive, request, action, itemID,
                                                   selectedFile, color, format](const ClipboardManager::RevealResult &result) {
                // The expiry test must stand before m_manager, which is a member and may be read
                // only while this object exists.
                if (!result || alive.expired() || !m_manager
                    || !request.valid(m_manager->store(), m_manager->hiddenItemSecurityManager())) {
                    return;
                }
                // Starts over with the same arguments, so access, item and offer are checked again
                // after the time the prompt took.
                perform(action, itemID, selectedFile, color, format);
            });
            return;
        }
    }

    const ClipboardPreviewRequest request =
        ClipboardPreviewRequest::make(*item, security, PreviewActions::isExternal(action));
    if (!request.valid(m_manager->store(), security))
        return;
    switch (action) {
    case PreviewAction::quickView:
    case PreviewAction::palette:
        if (PreviewWindowControlling *window = m_manager->ensurePreviewWindow())
            window->present(item->id());
        return;
    case PreviewAction::revealInFinder:
        if (revealInFinder)
            revealInFinder(*item);
        return;
    case PreviewAction::open:
    case PreviewAction::openWith:
    case PreviewAction::saveImage:
        startExternal(action, *item, selectedFile, request);
        return;
    case PreviewAction::copyColor:
        // The colour preview passes the colour it shows; the copy is new content of its own.
        if (color)
            m_manager->coordinator().copySelectedColor(item->id(), item->type(), *color, format);
        return;
    default:
        return;
    }
}

// The gate that the later steps of an external operation pass: access still allowed, the operation
// neither replaced nor cancelled, and the request still valid. The manager is tested first because
// the other tests use it.
bool ClipboardPreviewActions::mayProceed(const QUuid &operationID, const ClipboardPreviewRequest &request) const
{
    return m_manager && m_manager->previewAccess() && isCurrentOperation(operationID)
        && request.valid(m_manager->store(), m_manager->hiddenItemSecurityManager());
}

// Starts a new operation, which supersedes the one before, and then takes one of three ways:
// exporting text or an image, opening a link directly, or opening a file, for open-with after an
// application has been chosen.
void ClipboardPreviewActions::startExternal(PreviewAction action, const ClipboardItem &item,
                                            const std::optional<QUrl> &selectedFile,
                                            const ClipboardPreviewRequest &request)
{
    if (!m_manager)
        return;
    const QUuid operationID = beginExternalOperation(item.id());
    const std::weak_ptr<int> alive = m_alive;
    // The identifier and the request are captured by value, so a step that runs late tests the
    // operation it belongs to and not whichever is current. The expiry test comes first, as
    // mayProceed needs a live object.
    const std::function<bool()> permitted = [this, alive, operationID, request] {
        return !alive.expired() && mayProceed(operationID, request);
    };

    if (action == PreviewAction::saveImage) {
        prepareAndSave(item, permitted);
        return;
    }
    if (item.type() == ClipboardItemType::link) {
        const std::optional<QUrl> url = PreviewLink::url(item.textContent().value_or(QString()));
        if (!url) {
            toast(L10n(QStringLiteral("preview.invalid_link"), QStringLiteral("This link cannot be opened. Only HTTP and HTTPS links are supported.")));
            return;
        }
        open(*url, std::nullopt, permitted);
        return;
    }
    if (item.type() != ClipboardItemType::file)
        return;

    const QList<QUrl> files = item.fileURLs();
    // Shared by open and open-with; the permission is tested inside because a chooser may have
    // been up in between. A selected file wins over the first available one, but it has to be in
    // the item's own list, so a selection left from another item is refused. The readability test
    // also catches the fallback of firstAvailableFile, which may name a missing file.
    auto openTarget = [this, alive, files, selectedFile, permitted](const std::optional<QUrl> &application) {
        if (alive.expired() || !permitted())
            return;
        const std::optional<QUrl> candidate = selectedFile ? selectedFile : firstAvailableFile(files);
        if (!candidate || !files.contains(*candidate) || !FileReferenceAvailability::isReadable(*candidate)) {
            toast(filesUnavailable());
            return;
        }
        open(*candidate, application, permitted);
    };
    if (action == PreviewAction::open) {
        openTarget(std::nullopt);
        return;
    }
    // Set before the chooser appears and cleared in its completion, so the history counts as modal
    // while the user chooses.
    m_manager->setModalPresented(true);
    QWidget *chooser = PreviewFileOperations::chooseApplication(
        FileDialogs::system(), QApplication::activeWindow(), permitted,
        [this, alive, openTarget](std::optional<QUrl> application) {
            if (alive.expired())
                return;
            // The chooser is finished, so a later cancel must not try to close it. No application
            // means that the user chose none, and nothing is opened.
            m_panel = nullptr;
            if (m_manager)
                m_manager->setModalPresented(false);
            if (application)
                openTarget(application);
        });
    // The object may have gone away while the chooser was being shown, so the member is written
    // only after the expiry test.
    if (chooser && !alive.expired())
        m_panel = chooser;
}

void ClipboardPreviewActions::open(const QUrl &url, const std::optional<QUrl> &application,
                                   const std::function<bool()> &permitted)
{
    // Tested once more right before the hand-over, since nothing can call the opening back
    // afterwards.
    if (!permitted() || !openFile)
        return;
    const std::weak_ptr<int> alive = m_alive;
    openFile(url, application, [this, alive](bool opened) {
        if (!opened && !alive.expired())
            toast(L10n(QStringLiteral("preview.open_failed"), QStringLiteral("The item could not be opened.")));
    });
}

// Works in three steps: copy what the item contributes, convert it in the preparation job, and
// return to the application's thread for the dialog. The copies keep the job independent of the
// store and of the caller's item, both of which may change while it runs.
void ClipboardPreviewActions::prepareAndSave(const ClipboardItem &item, std::function<bool()> permitted)
{
    if (!m_manager || !permitted())
        return;
    const bool isImage = item.type() == ClipboardItemType::image;
    std::optional<QByteArray> imageBytes;
    if (item.imageID())
        imageBytes = m_manager->store().imageData(*item.imageID());
    PreviewTextContent content;
    // An item without text contributes an empty string, and one without stored formats is exported
    // from its plain text alone.
    content.plain = item.textContent().value_or(QString());
    if (const auto &formats = item.textFormats()) {
        content.rtf = formats->rtf;
        content.html = formats->html;
        content.rtfd = formats->rtfd;
    }
    const std::weak_ptr<int> alive = m_alive;
    m_preparation.async([this, alive, isImage, imageBytes, content, permitted] {
        // Stays empty when an image has no bytes in the store or the conversion yields nothing;
        // the posted step then shows the failure toast and opens no dialog.
        std::optional<PreviewExport> exported;
        if (isImage)
            exported = imageBytes ? PreviewExport::image(*imageBytes) : std::nullopt;
        else
            exported = PreviewExport::text(content);
        // Queued to the application object, so the rest runs in the event loop of its thread,
        // where widgets may be used. The item may have been hidden or the operation cancelled
        // during the conversion, so permission is tested before anything is shown.
        QMetaObject::invokeMethod(qApp, [this, alive, isImage, exported, permitted] {
            if (alive.expired() || !m_manager || !permitted())
                return;
            if (!exported) {
                toast(L10n(QStringLiteral("preview.export_failed"), QStringLiteral("The item could not be saved.")));
                return;
            }
            if (!saveExport)
                return;
            const QString name = isImage ? L10n(QStringLiteral("preview.export_image_name"), QStringLiteral("Clipboard image"))
                                         : L10n(QStringLiteral("preview.export_text_name"), QStringLiteral("Clipboard text"));
            m_manager->setModalPresented(true);
            // The permission goes along to the save step, so that it can be asked again while the
            // dialog is open.
            QWidget *dialog = saveExport(*exported, name, permitted, [this, alive](const auto &result) {
                if (alive.expired())
                    return;
                m_panel = nullptr;
                if (m_manager)
                    m_manager->setModalPresented(false);
                // A cancelled save is no failure and stays silent, also when it was cancel() that
                // ended the dialog. The error is read only when there is no result.
                if (!result && !result.error().isUserCancelled())
                    toast(L10n(QStringLiteral("preview.export_failed"), QStringLiteral("The item could not be saved.")));
            });
            if (dialog && !alive.expired())
                m_panel = dialog;
        }, Qt::QueuedConnection);
    });
}

QWidget *ClipboardPreviewActions::saveWithDialog(const PreviewExport &exported, const QString &name,
                                                std::function<bool()> mayProceed, SaveCompletion completion)
{
    // Window-modal over the window the action came from, when there is one.
    return PreviewFileOperations::save(FileDialogs::system(), exported, name, QApplication::activeWindow(),
                                       std::move(mayProceed), std::move(completion));
}

// Stands as the default of openFile; the completion is passed straight on, so the caller's failure
// toast depends on what the opening reports.
void ClipboardPreviewActions::openWithDesktop(const QUrl &url, const std::optional<QUrl> &application,
                                              std::function<void(bool)> completion)
{
    PreviewFileOperations::open(url, application, std::move(completion));
}

} // namespace vanto
