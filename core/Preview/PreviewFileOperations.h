#pragma once

#include "base/Result.h"
#include "core/Preview/PreviewExport.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace vanto {

class FileDialogs;

// Saving exports, choosing an application and opening files. Main thread only. `mayProceed`
// is asked before a dialog is shown and again right before acting, so that the caller can stop
// an operation whose item changed while the dialog was open. Each call completes exactly once.
namespace PreviewFileOperations {

// The saved file, none when the user cancelled, or the error.
using SaveCompletion = std::function<void(Result<std::optional<QUrl>, PreviewSaveError>)>;

// The proposed file name: `name` without "/" and control characters, a full stop and the
// extension (appended even when the name ends in one).
QString proposedFileName(const QString &name, const QString &extension);

// Shows the save dialog for the export and writes it on OK. Returns the dialog, or none when
// `mayProceed` refused at once (completed with the user-cancelled error).
QWidget *save(FileDialogs &dialogs, const PreviewExport &exported, const QString &name, QWidget *window,
              std::function<bool()> mayProceed, SaveCompletion completion);

// Shows a file dialog over desktop entries that offers every applications folder (starting in
// the first that holds one), transient for `window` when given, and
// completes with the chosen entry once `mayProceed` still agrees; none when cancelled, refused
// or when the file is no application entry. Entries that cannot be read safely (too large, not
// UTF-8) are passed on, for open() to report. Returns the dialog, or none when refused at once.
using ApplicationCompletion = std::function<void(std::optional<QUrl> application)>;
QWidget *chooseApplication(FileDialogs &dialogs, QWidget *window, std::function<bool()> mayProceed,
                           ApplicationCompletion completion);

// Opens the URL with the desktop's default application (completing at once; on X11 that is
// true once the opener started), or with the application of a desktop entry (completing later
// on the main thread, true when its program started).
void open(const QUrl &url, const std::optional<QUrl> &application, std::function<void(bool)> completion);

} // namespace PreviewFileOperations

} // namespace vanto
