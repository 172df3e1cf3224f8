#include "app/Services/history/ClipboardPreviewActions.h"

#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewLabels.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "core/Models/FileReferenceAvailability.h"
#include "core/Preview/PreviewFileOperations.h"
#include "core/Preview/PreviewLink.h"
#include "platform/dialogs/FileDialogs.h"

#include <QApplication>
#include <QDialog>

namespace vanto {

namespace {

QString filesUnavailable()
{
    return L10n(QStringLiteral("files.unavailable"), QStringLiteral("Missing or inaccessible"));
}

} // namespace

ClipboardPreviewActions::ClipboardPreviewActions(ClipboardManager *manager)
    : saveExport(&ClipboardPreviewActions::saveWithDialog)
    , openFile(&ClipboardPreviewActions::openWithDesktop)
    , m_manager(manager)
{
}

ClipboardPreviewActions::~ClipboardPreviewActions() = default;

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

QList<PreviewActionDescriptor> ClipboardPreviewActions::descriptors(const ClipboardItem &item,
                                                                    const std::optional<QUrl> &selectedFile,
                                                                    bool menu) const
{
    const PreviewKind kind = PreviewKinds::fromRawValue(rawValue(item.type())).value_or(PreviewKind::text);
    const bool unlocked = item.isHidden() && m_manager
        && m_manager->hiddenItemSecurityManager().isItemUnlockedInSession(item.id());

    // File checks are made once per call, and only for visible file items.
    const QList<QUrl> files = item.type() == ClipboardItemType::file && !item.isHidden() ? item.fileURLs()
                                                                                        : QList<QUrl>();
    auto anyFileReadable = [&files] {
        for (const QUrl &url : files) {
            if (FileReferenceAvailability::isReadable(url))
                return true;
        }
        return false;
    };
    auto candidateReadable = [&files, &selectedFile] {
        std::optional<QUrl> candidate = selectedFile;
        if (!candidate) {
            const FileReferenceAvailability availability(files);
            if (!availability.available().isEmpty())
                candidate = availability.available().constFirst();
            else if (!files.isEmpty())
                candidate = files.constFirst();
        }
        return candidate && FileReferenceAvailability::isReadable(*candidate);
    };

    QList<PreviewActionDescriptor> result;
    for (const PreviewAction action : offeredActions(item.type(), menu)) {
        std::optional<QString> reason;
        if (item.isHidden()) {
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
    if (ownerID && ownerID != m_operationOwnerID)
        return;
    // Every pending step of the operation now fails its check.
    m_operationID.reset();
    m_operationOwnerID.reset();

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

QUuid ClipboardPreviewActions::beginExternalOperation(const QUuid &ownerID)
{
    const QUuid id = QUuid::createUuid();
    m_operationID = id;
    m_operationOwnerID = ownerID;
    return id;
}

QWidget *ClipboardPreviewActions::saveWithDialog(const PreviewExport &exported, const QString &name,
                                                std::function<bool()> mayProceed, SaveCompletion completion)
{
    // Window-modal over the window the action came from, when there is one.
    return PreviewFileOperations::save(FileDialogs::system(), exported, name, QApplication::activeWindow(),
                                       std::move(mayProceed), std::move(completion));
}

void ClipboardPreviewActions::openWithDesktop(const QUrl &url, const std::optional<QUrl> &application,
                                              std::function<void(bool)> completion)
{
    PreviewFileOperations::open(url, application, std::move(completion));
}

} // namespace vanto
