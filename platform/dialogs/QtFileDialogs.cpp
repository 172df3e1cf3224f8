#include "platform/dialogs/FileDialogs.h"

#include "platform/dialogs/DialogOwner.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace vanto {

namespace {

// "Applications (*.desktop *.app)" gives *.desktop and *.app; a bare pattern list gives itself.
QStringList dialogFilterPatterns(const QString &filter)
{
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = inParentheses.match(filter);
    const QString list = match.hasMatch() ? match.captured(1) : filter;
    return list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

class QtFileDialogs final : public FileDialogs {
public:
    QWidget *saveFile(const SaveRequest &request, Answer answer) override
    {
        QWidget *window = DialogOwner::windowFor(request.window);
        auto *dialog = new QFileDialog(window);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.mimeType.isEmpty())
            dialog->setMimeTypeFilters({request.mimeType});
        dialog->selectFile(request.proposedName);
        return show(dialog, window, std::move(answer));
    }

    QWidget *openFile(const OpenRequest &request, Answer answer) override
    {
        QWidget *window = DialogOwner::windowFor(request.window);
        auto *dialog = new QFileDialog(window);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!request.nameFilters.isEmpty())
            dialog->setNameFilters(request.nameFilters);
        if (!request.places.isEmpty()) {
            // Only Qt's own dialog shows places of our choosing.
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            QList<QUrl> urls;
            for (const QString &place : request.places) {
                if (QFileInfo(place).isDir())
                    urls.append(QUrl::fromLocalFile(place));
            }
            dialog->setSidebarUrls(urls);
        }
        const QString start =
            request.directory.isEmpty() ? startingPlace(request.places, request.nameFilters) : request.directory;
        if (!start.isEmpty())
            dialog->setDirectory(start);
        return show(dialog, window, std::move(answer));
    }

private:
    static QString startingPlace(const QStringList &places, const QStringList &nameFilters)
    {
        QStringList patterns;
        for (const QString &filter : nameFilters)
            patterns << dialogFilterPatterns(filter);
        QString existing;
        for (const QString &place : places) {
            const QDir folder(place);
            if (!folder.exists())
                continue;
            if (existing.isEmpty())
                existing = place;
            QDirIterator files(place, patterns, QDir::Files | QDir::Readable);
            if (files.hasNext())
                return place;
        }
        return existing;
    }

    static QWidget *show(QFileDialog *dialog, QWidget *window, Answer answer)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (window)
            dialog->setWindowModality(Qt::WindowModal);
        // Answered once: on finishing, or as cancelled when the dialog goes away unfinished.
        auto pending = std::make_shared<Answer>(std::move(answer));
        auto reply = [pending](std::optional<QString> path) {
            if (Answer a = std::exchange(*pending, nullptr))
                a(std::move(path));
        };
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
            const QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty())
                reply(files.first());
            else
                reply(std::nullopt);
        });
        QObject::connect(dialog, &QObject::destroyed, [reply] { reply(std::nullopt); });
        dialog->open();
        return dialog;
    }
};

} // namespace

FileDialogs &FileDialogs::system()
{
    static QtFileDialogs dialogs;
    return dialogs;
}

} // namespace vanto
