/*
 * Runs the file actions of a preview: saving an export, picking an application and opening a URL.
 * The two dialog functions ask mayProceed, build a request and return the dialog at once; the rest
 * runs in a callback when the dialog ends, so whatever it needs is captured by value. A picked
 * application comes back as a local file URL that open() accepts as its second argument. Results
 * travel through the completion, which can run before the function itself returns.
 */
#include "core/Preview/PreviewFileOperations.h"

#include "platform/dialogs/FileDialogs.h"
#include "platform/workspace/DesktopEntryLauncher.h"
#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>

namespace vanto::PreviewFileOperations {

// Replaces character by character, so "a/b" with "png" gives "a-b.png". An extension already in
// the name stays: "photo.png" gives "photo.png.png".
QString proposedFileName(const QString &name, const QString &extension)
{
    QString base;
    base.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'/')
            base.append(u'-');
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            base.append(u' ');
        else
            base.append(c);
    }
    // Trimming comes after the replacement, so line breaks at either end vanish too and a name
    // made only of them becomes "Untitled".
    base = base.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Untitled");
    return base + u'.' + extension;
}

QWidget *save(FileDialogs &dialogs, const PreviewExport &exported, const QString &name, QWidget *window,
              std::function<bool()> mayProceed, SaveCompletion completion)
{
    using SaveResult = Result<std::optional<QUrl>, PreviewSaveError>;
    if (mayProceed && !mayProceed()) {
        completion(SaveResult::failure({PreviewSaveError::userCancelled, QString()}));
        return nullptr;
    }
    FileDialogs::SaveRequest request;
    request.window = window;
    request.mimeType = exported.contentType;
    request.proposedName = proposedFileName(name, exported.fileExtension);
    // The callback keeps its own copy of the export, because the caller's reference need not
    // outlive this call.
    return dialogs.saveFile(request, [exported, mayProceed = std::move(mayProceed),
                                      completion = std::move(completion)](std::optional<QString> path) {
        if (!path || path->isEmpty()) {
            completion(SaveResult::success(std::nullopt));
            return;
        }
        // write() asks mayProceed for the second time, so a refusal now arrives as its
        // user-cancelled error.
        const auto written = exported.write(*path, mayProceed);
        if (written)
            completion(SaveResult::success(QUrl::fromLocalFile(*path)));
        else
            completion(SaveResult::failure(written.error()));
    });
}

namespace {

// False for a file that is readable and plainly no application entry.
bool mayBeApplicationEntry(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit is enough to tell a file that is too large from one that just fits,
    // without reading it whole.
    const QByteArray contents = file.read(DesktopEntryLauncher::maxEntryBytes + 1);
    if (contents.size() > DesktopEntryLauncher::maxEntryBytes)
        return true;
    // Stateless makes a character cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so this must come before
    // hasError().
    const QString text = decoder(contents);
    if (decoder.hasError())
        return true;
    return WorkspaceDesktopEntries::parse(contents, QString()).has_value();
}

} // namespace

QWidget *chooseApplication(FileDialogs &dialogs, QWidget *window, std::function<bool()> mayProceed,
                           ApplicationCompletion completion)
{
    if (mayProceed && !mayProceed()) {
        completion(std::nullopt);
        return nullptr;
    }
    FileDialogs::OpenRequest request;
    request.window = window;
    // The user's own folder is usually empty: the system's folders are offered too.
    request.places = WorkspaceDesktopEntries::standardDirectories();
    request.nameFilters = {QStringLiteral("Applications (*.desktop)")};
    return dialogs.openFile(request, [mayProceed = std::move(mayProceed),
                                      completion = std::move(completion)](std::optional<QString> path) {
        // The order matters: the file is read only after a path was chosen and mayProceed agreed.
        if (!path || path->isEmpty() || (mayProceed && !mayProceed()) || !mayBeApplicationEntry(*path)) {
            completion(std::nullopt);
            return;
        }
        completion(QUrl::fromLocalFile(*path));
    });
}

void open(const QUrl &url, const std::optional<QUrl> &application, std::function<void(bool)> completion)
{
    if (!application) {
        const bool opened = QDesktopServices::openUrl(url);
        if (completion)
            completion(opened);
        return;
    }
    const bool started = application->isLocalFile() && DesktopEntryLauncher::launch(application->toLocalFile(), {url});
    // The outcome is already known, but the completion waits for the next turn of the event loop,
    // so here it never runs inside open().
    QTimer::singleShot(0, QCoreApplication::instance(), [completion = std::move(completion), started] {
        if (completion)
            completion(started);
    });
}

} // namespace vanto::PreviewFileOperations
