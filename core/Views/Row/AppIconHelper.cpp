#include "core/Views/Row/AppIconHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace vanto {

namespace {

QStringList applicationFolders(const QStringList &dataDirectories)
{
    QStringList folders;
    for (const QString &directory : dataDirectories)
        folders << QDir(directory).filePath(QStringLiteral("applications"));
    return folders;
}

// How large an icon in a theme folder is, from the folder names on its path ("48x48", "48",
// "48x48@2"); scalable ones count largest.
int sizeRank(const QString &relativePath)
{
    if (relativePath.contains(QLatin1String("scalable")))
        return 1 << 20;
    static const QRegularExpression size(QStringLiteral("(?:^|/)(\\d+)(?:x\\d+)?(?:@(\\d+)x?)?(?:/|$)"));
    const QRegularExpressionMatch match = size.match(relativePath);
    if (!match.hasMatch())
        return 0;
    const int scale = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    return match.captured(1).toInt() * std::max(scale, 1);
}

} // namespace

QStringList AppIconHelper::standardDataDirectories()
{
    QStringList directories;
    for (const QString &applications : WorkspaceDesktopEntries::standardDirectories())
        directories << QFileInfo(applications).path();
    return directories;
}

QFileInfoList AppIconHelper::listFolder(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable);
}

AppIconHelper::AppIconHelper(const QStringList &dataDirectories, FolderLister lister)
    : m_dataDirectories(dataDirectories)
    , m_listFolder(std::move(lister))
    , m_entries(applicationFolders(dataDirectories))
{
}

AppIconHelper &AppIconHelper::shared()
{
    static AppIconHelper helper;
    return helper;
}

QImage AppIconHelper::icon(const std::optional<QString> &bundleId)
{
    if (!bundleId)
        return {};
    const QString key = bundleId->trimmed();
    if (key.isEmpty())
        return {};
    const std::optional<WorkspaceDesktopEntries::Entry> entry = m_entries.entry(key);
    if (!entry || !QFileInfo::exists(entry->path)) {
        m_cache.remove(key);
        return {};
    }
    if (const QImage *cached = m_cache.object(key))
        return *cached;
    const QString value = entry->icon.trimmed();
    QString path;
    if (QDir::isAbsolutePath(value))
        path = value;
    else if (!value.isEmpty())
        path = themeIconPath(value);
    const QImage image = path.isEmpty() ? QImage() : decode(path);
    if (image.isNull())
        return {};
    m_cache.insert(key, new QImage(image));
    return image;
}

QString AppIconHelper::themeIconPath(const QString &value) const
{
    // A name is one file name without folders; some entries add the extension.
    if (value.contains(QLatin1Char('/')) || value.startsWith(QLatin1Char('.')))
        return {};
    QString name = value;
    static const QRegularExpression extension(QStringLiteral("\\.(png|svg|xpm)$"));
    name.remove(extension);
    const QStringList files{name + QLatin1String(".png"), name + QLatin1String(".svg"), name + QLatin1String(".xpm")};

    QStringList themes;
    if (!QIcon::themeName().isEmpty())
        themes << QIcon::themeName();
    if (!themes.contains(QLatin1String("hicolor")))
        themes << QStringLiteral("hicolor");
    for (const QString &theme : std::as_const(themes)) {
        QString best;
        int bestRank = -1;
        for (const QString &directory : m_dataDirectories) {
            const QString themeFolder = QDir(directory).filePath(QStringLiteral("icons/") + theme);
            QStringList folders{themeFolder};
            while (!folders.isEmpty()) {
                for (const QFileInfo &info : m_listFolder(folders.takeFirst())) {
                    if (info.isDir()) {
                        if (!info.isSymLink())
                            folders << info.filePath();
                        continue;
                    }
                    if (!files.contains(info.fileName()))
                        continue;
                    const int rank = sizeRank(QDir(themeFolder).relativeFilePath(info.filePath()));
                    if (rank > bestRank) {
                        best = info.filePath();
                        bestRank = rank;
                    }
                }
            }
            if (!best.isEmpty())
                return best; // an earlier data folder wins
        }
    }
    for (const QString &directory : m_dataDirectories) {
        for (const QString &file : files) {
            const QString path = QDir(directory).filePath(QStringLiteral("pixmaps/") + file);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

QImage AppIconHelper::decode(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maximumFileSize)
        return {};
    QImageReader reader(path);
    QSize size = reader.size();
    if (reader.format() == "svg" || reader.format() == "svgz") {
        size = size.isValid() ? size.scaled(scalableSize, scalableSize, Qt::KeepAspectRatio)
                              : QSize(scalableSize, scalableSize);
        reader.setScaledSize(size);
    }
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > maximumImageBytes)
        return {};
    return reader.read();
}

QImage AppIconHelper::currentAppIcon()
{
    for (const QString &resource : {QStringLiteral(":/AppLogo.png"), QStringLiteral(":/AppIcon")}) {
        QImageReader reader(resource);
        if (reader.format() == "svg")
            reader.setScaledSize(QSize(scalableSize, scalableSize));
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    const QIcon windowIcon = QGuiApplication::windowIcon();
    if (windowIcon.isNull())
        return {};
    QSize largest(scalableSize, scalableSize);
    const QList<QSize> sizes = windowIcon.availableSizes();
    if (!sizes.isEmpty()) {
        largest = *std::max_element(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) {
            return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
        });
    }
    return windowIcon.pixmap(largest).toImage();
}

} // namespace vanto
