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

} // namespace PreviewFileOperations

} // namespace vanto
