#include "core/Preview/PreviewFileOperations.h"

#include "platform/dialogs/FileDialogs.h"

namespace vanto::PreviewFileOperations {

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
    return dialogs.saveFile(request, [exported, mayProceed = std::move(mayProceed),
                                      completion = std::move(completion)](std::optional<QString> path) {
        if (!path || path->isEmpty()) {
            completion(SaveResult::success(std::nullopt));
            return;
        }
        const auto written = exported.write(*path, mayProceed);
        if (written)
            completion(SaveResult::success(QUrl::fromLocalFile(*path)));
        else
            completion(SaveResult::failure(written.error()));
    });
}

} // namespace vanto::PreviewFileOperations
