#pragma once

#include "app/Models/ClipboardItem.h"
#include "core/Preview/PreviewAction.h"
#include "core/Preview/PreviewActionDescriptor.h"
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
    // The offered actions with their titles and, for disabled ones, the reason. `selectedFile`
    // is the file selected in a file item's list, if any. Reads the file system and the
    // hidden-item session.
    QList<PreviewActionDescriptor> descriptors(const ClipboardItem &item, const std::optional<QUrl> &selectedFile,
                                               bool menu) const;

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

    // The default of saveExport: the desktop's save dialog, then the file written whole.
    static QWidget *saveWithDialog(const PreviewExport &exported, const QString &name, std::function<bool()> mayProceed,
                                   SaveCompletion completion);
    // The default of openFile: the desktop's default application, or a desktop entry's.
    static void openWithDesktop(const QUrl &url, const std::optional<QUrl> &application,
                                std::function<void(bool)> completion);

private:
    QPointer<ClipboardManager> m_manager;
    std::optional<QUuid> m_operationID;
    std::optional<QUuid> m_operationOwnerID;
    QPointer<QWidget> m_panel;
    // Declared last: drained and joined first.
    SerialQueue m_preparation{preparationQueueLabel.toStdString()};
};

} // namespace vanto
