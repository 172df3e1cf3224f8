#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Services/history/ClipboardPreviewRequest.h"
#include "core/Preview/PreviewAction.h"
#include "core/Preview/PreviewActionDescriptor.h"
#include "core/Preview/PreviewColor.h"
#include "core/Preview/PreviewExport.h"
#include "core/Preview/PreviewKind.h"
#include "base/Result.h"
#include "base/SerialQueue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class ClipboardManager;

// Carries out the actions offered on a history item: which actions an item offers, and the
// state of the one external operation (open, open with, save) that may run at a time. Each
// external operation gets an identifier; every later step re-checks it and stops silently once
// the operation was superseded or cancelled. Deleting, hiding or clearing stops the running
// operation of an item through cancel().
//
// Main thread only; save data is prepared on the serial queue "com.nimbra.vanto.preview-export".
class ClipboardPreviewActions {
public:
    // A failed save: the platform's user-cancelled code also reports a refused permission check.
    using SaveError = PreviewSaveError;
    // The saved file, none when the user cancelled, or the error.
    using SaveCompletion = std::function<void(Result<std::optional<QUrl>, SaveError>)>;
    // Shows a save dialog for the export with the proposed base name; `mayProceed` is asked
    // again before the file is written. Returns the dialog, or none when none was shown.
    using SaveExport = std::function<QWidget *(const PreviewExport &exported, const QString &name,
                                               std::function<bool()> mayProceed, SaveCompletion completion)>;
    // Opens the URL, with the given application (a desktop entry) or its default one, and
    // reports whether that worked.
    using OpenFile = std::function<void(const QUrl &url, const std::optional<QUrl> &application,
                                        std::function<void(bool)> completion)>;

    static inline const QString preparationQueueLabel = QStringLiteral("com.nimbra.vanto.preview-export");

    // Holds the facade weakly; every operation stops once it is gone.
    explicit ClipboardPreviewActions(ClipboardManager *manager);
    ~ClipboardPreviewActions();

    ClipboardPreviewActions(const ClipboardPreviewActions &) = delete;
    ClipboardPreviewActions &operator=(const ClipboardPreviewActions &) = delete;

    // The actions an item of this type offers, in order: in the inspector (`menu` false) or in a
    // row's actions menu (`menu` true).
    static QList<PreviewAction> offeredActions(ClipboardItemType type, bool menu);
    // How many files of a list are asked whether they can be read, at most, on the way to the
    // first readable one: each question may wait on a slow disk, and a list can be long.
    static constexpr int fileCheckLimit = 16;
    // The first readable file among the first fileCheckLimit of `urls`, else the first file.
    static std::optional<QUrl> firstAvailableFile(const QList<QUrl> &urls);

    // The offered actions with their titles and, for disabled ones, the reason. `selectedFile`
    // is the file selected in a file item's list, if any. Reads the file system (a bounded number
    // of files, see fileCheckLimit) and the hidden-item session.
    QList<PreviewActionDescriptor> descriptors(const ClipboardItem &item, const std::optional<QUrl> &selectedFile,
                                               bool menu) const;

    // Carries out an offered action on the item: re-reads it, refuses what a hidden item may not
    // do (after revealing it where that is allowed), then shows, reveals or starts the external
    // operation. Failures show toasts; superseded or cancelled operations stop silently.
    // Copy Selected Color copies `color` (none: nothing happens) written in `format`.
    void perform(PreviewAction action, const QUuid &itemID, const std::optional<QUrl> &selectedFile = std::nullopt,
                 const std::optional<PreviewColor> &color = std::nullopt,
                 PreviewColorFormat format = PreviewColorFormat::hex);

    // Stops the running external operation when it belongs to the item (none: whatever runs) and
    // closes its dialog: a dialog attached as a sheet is ended as cancelled first.
    void cancel(const std::optional<QUuid> &ownerID);

    // The external operation. Starting one supersedes the running one: its pending steps fail
    // isCurrentOperation(). Only cancel() clears the identifiers.
    QUuid beginExternalOperation(const QUuid &ownerID);
    bool isCurrentOperation(const QUuid &operationID) const { return m_operationID == operationID; }
    const std::optional<QUuid> &operationID() const { return m_operationID; }
    const std::optional<QUuid> &operationOwnerID() const { return m_operationOwnerID; }
    // The save dialog or application chooser of the running operation while it is open.
    QWidget *panel() const { return m_panel.data(); }
    void setPanel(QWidget *panel) { m_panel = panel; }

    ClipboardManager *manager() const { return m_manager.data(); }
    SerialQueue &preparation() { return m_preparation; }

    // Replaceable in tests; by default the preview engine's save dialog and opening.
    SaveExport saveExport;
    OpenFile openFile;
    // Shows the item's files in the file manager; none: nothing happens.
    std::function<bool(const ClipboardItem &)> revealInFinder;

    // The default of saveExport: the desktop's save dialog, then the file written whole.
    static QWidget *saveWithDialog(const PreviewExport &exported, const QString &name, std::function<bool()> mayProceed,
                                   SaveCompletion completion);
    // The default of openFile: the desktop's default application, or a desktop entry's.
    static void openWithDesktop(const QUrl &url, const std::optional<QUrl> &application,
                                std::function<void(bool)> completion);

private:
    bool mayProceed(const QUuid &operationID, const ClipboardPreviewRequest &request) const;
    void startExternal(PreviewAction action, const ClipboardItem &item, const std::optional<QUrl> &selectedFile,
                       const ClipboardPreviewRequest &request);
    void prepareAndSave(const ClipboardItem &item, std::function<bool()> permitted);
    void open(const QUrl &url, const std::optional<QUrl> &application, const std::function<bool()> &permitted);
    void toast(const QString &text) const;

    // Lets queued steps find out whether this object still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QPointer<ClipboardManager> m_manager;
    std::optional<QUuid> m_operationID;
    std::optional<QUuid> m_operationOwnerID;
    QPointer<QWidget> m_panel;
    // Declared last: drained and joined first.
    SerialQueue m_preparation{preparationQueueLabel.toStdString()};
};

} // namespace vanto
