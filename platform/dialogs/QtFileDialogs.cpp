#include "platform/dialogs/FileDialogs.h"

#include <QFileDialog>

#include <memory>

namespace vanto {

namespace {

class QtFileDialogs final : public FileDialogs {
public:
    QWidget *saveFile(const SaveRequest &request, Answer answer) override
    {
        auto *dialog = new QFileDialog(request.window);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.mimeType.isEmpty())
            dialog->setMimeTypeFilters({request.mimeType});
        dialog->selectFile(request.proposedName);
        return show(dialog, request.window, std::move(answer));
    }

    QWidget *openFile(const OpenRequest &request, Answer answer) override
    {
        auto *dialog = new QFileDialog(request.window);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!request.nameFilters.isEmpty())
            dialog->setNameFilters(request.nameFilters);
        if (!request.directory.isEmpty())
            dialog->setDirectory(request.directory);
        return show(dialog, request.window, std::move(answer));
    }

private:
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
