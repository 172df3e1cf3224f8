#include "platform/dialogs/FileDialogs.h"

#include "platform/dialogs/DialogOwner.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <iterator>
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
        prepare(dialog, window);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.mimeType.isEmpty())
            dialog->setMimeTypeFilters({request.mimeType});
        const QString start = exportFolder(request.mimeType);
        dialog->setSidebarUrls(existingFolders(userPlaces(start)));
        dialog->setDirectory(start);
        dialog->selectFile(request.proposedName);
        return show(dialog, window, std::move(answer));
    }

    QWidget *openFile(const OpenRequest &request, Answer answer) override
    {
        QWidget *window = DialogOwner::windowFor(request.window);
        auto *dialog = new QFileDialog(window);
        prepare(dialog, window);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!request.nameFilters.isEmpty())
            dialog->setNameFilters(request.nameFilters);
        QString start =
            request.directory.isEmpty() ? startingPlace(request.places, request.nameFilters) : request.directory;
        if (start.isEmpty())
            start = QDir::homePath();
        dialog->setSidebarUrls(existingFolders(request.places.isEmpty() ? userPlaces(start) : request.places));
        dialog->setDirectory(start);
        return show(dialog, window, std::move(answer));
    }

private:
    // Qt's own dialog, the only one that takes our folders and places, in the view with columns
    // and at a size that shows them (its own 624 by 412 or so cuts the last ones), within the
    // screen. Every dialog sets its folder and places: Qt's would carry over the last dialog's.
    static void prepare(QFileDialog *dialog, QWidget *window)
    {
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setViewMode(QFileDialog::Detail);
        QSize size(860, 540);
        const QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        dialog->resize(size);
    }

    // The documents folder, or the pictures folder for an image; home where that is missing.
    static QString exportFolder(const QString &mimeType)
    {
        const QString folder = QStandardPaths::writableLocation(
            mimeType.startsWith(QLatin1String("image/")) ? QStandardPaths::PicturesLocation
                                                         : QStandardPaths::DocumentsLocation);
        return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
    }

    // The start folder, then the user's usual ones.
    static QStringList userPlaces(const QString &start)
    {
        QStringList places{start, QDir::homePath()};
        for (QStandardPaths::StandardLocation location :
             {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
              QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation})
            places << QStandardPaths::writableLocation(location);
        return places;
    }

    static QList<QUrl> existingFolders(const QStringList &places)
    {
        QList<QUrl> urls;
        for (const QString &place : places) {
            const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(place));
            if (!place.isEmpty() && QFileInfo(place).isDir() && !urls.contains(url))
                urls.append(url);
        }
        return urls;
    }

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
        fitColumns(dialog);
        return dialog;
    }

    // Qt's list keeps fixed widths that cut a date or a type; each column is made as wide as
    // its title and a typical entry, and the name takes the rest of the list's width.
    static void fitColumns(QFileDialog *dialog)
    {
        auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!files)
            return;
        QHeaderView *header = files->header();
        const QFontMetrics metrics(files->font());
        const QLocale locale = QLocale::system();
        // Size, type and date, as the list writes them.
        const QStringList samples[] = {
            {},
            {locale.formattedDataSize(999'900'000), locale.formattedDataSize(1023 * 1023)},
            {QStringLiteral("desktop File"), QStringLiteral("Folder")},
            {locale.toString(QDateTime(QDate(2026, 12, 28), QTime(22, 59, 59)), QLocale::ShortFormat)},
        };
        constexpr int padding = 24;
        for (int section = 1; section < std::min<int>(header->count(), std::size(samples)); ++section) {
            int width = header->sectionSizeHint(section);
            for (const QString &sample : samples[section])
                width = std::max(width, metrics.horizontalAdvance(sample) + padding);
            header->resizeSection(section, width);
        }
        if (header->count() > 0)
            header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
};

} // namespace

FileDialogs &FileDialogs::system()
{
    static QtFileDialogs dialogs;
    return dialogs;
}

} // namespace vanto
