/*
 * Finds the icon file of an application's desktop entry and decodes it at the size asked for, with
 * caches between the steps. icon() looks up the entry, checks its file stamp against the
 * remembered result and calls resolve() only when that differs; resolve() turns the entry's icon
 * value into candidate files, which byPreference() orders and decode() tries in turn. Theme
 * folders are read once into an index and read again only when a name is missing and a folder's
 * stamp has changed. Decoded images, failures included, are kept per entry and size.
 */
#include "core/Views/Row/AppIconHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <sys/stat.h>

namespace vanto {

namespace {

QStringList applicationFolders(const QStringList &dataDirectories)
{
    QStringList folders;
    for (const QString &directory : dataDirectories)
        folders << QDir(directory).filePath(QStringLiteral("applications"));
    return folders;
}

// Desktop entries larger than this are not read.
constexpr qint64 maximumEntrySize = 256 * 1024;

// How large an icon in a theme folder is, from the folder names on its path ("48x48", "48",
// "48x48@2"); 0 when they do not say.
int folderSize(const QString &relativePath)
{
    // A folder name has to match as a whole: "apps/48x48" gives 48, "48x48@2/apps" gives 48 * 2 =
    // 96, and "scalable/apps" gives 0.
    static const QRegularExpression size(QStringLiteral("(?:^|/)(\\d{1,4})(?:x\\d+)?(?:@(\\d{1,2})x?)?(?:/|$)"));
    const QRegularExpressionMatch match = size.match(relativePath);
    if (!match.hasMatch())
        return 0;
    const int scale = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    return match.captured(1).toInt() * std::max(scale, 1);
}

// The icon name a theme file stands for, or an empty text for files that are no icons.
QString iconName(const QString &fileName)
{
    // The match is case-sensitive and needs the whole suffix: "mail.svg" gives "mail", while
    // "mail.svgz" and "index.theme" give an empty text.
    for (const QLatin1String suffix : {QLatin1String(".png"), QLatin1String(".svg"), QLatin1String(".xpm")}) {
        if (fileName.endsWith(suffix))
            return fileName.chopped(suffix.size());
    }
    return {};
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
    return QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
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

QImage AppIconHelper::icon(const std::optional<QString> &bundleId, int pixelSize)
{
    if (!bundleId)
        return {};
    const QString key = bundleId->trimmed();
    if (key.isEmpty())
        return {};
    const std::optional<WorkspaceDesktopEntries::Entry> entry = m_entries.entry(key);
    // The entry file is checked on every call, so a changed or deleted one is noticed even when
    // its images are cached.
    const std::optional<FileStamp> entryStamp = entry ? stampOf(entry->path) : std::nullopt;
    if (!entryStamp) {
        m_resolved.remove(key);
        return {};
    }
    auto resolved = m_resolved.find(key);
    // The path is compared too, since the same identifier may now lead to another file. Replacing
    // the record drops its images of every size.
    if (resolved == m_resolved.end() || resolved->entryPath != entry->path || resolved->entryStamp != *entryStamp)
        resolved = m_resolved.insert(key, resolve(entry->path, *entryStamp, key));
    if (resolved->files.isEmpty())
        return {};
    // Negative sizes become 0 and sizes above 1024 become 1024, which also bounds the number of
    // cached sizes.
    pixelSize = std::clamp(pixelSize, 0, 4 * scalableSize);
    if (const auto image = resolved->images.constFind(pixelSize); image != resolved->images.cend())
        return *image;
    // A file that went since the folder was read gives way to the next best.
    QImage image;
    for (const IconFile &file : byPreference(resolved->files, pixelSize)) {
        image = decode(file.path, pixelSize);
        if (!image.isNull())
            break;
    }
    // A null image is stored as well, so files that fail to decode are not tried again at this
    // size while the entry stays the same.
    resolved->images.insert(pixelSize, image);
    return image;
}

bool AppIconHelper::isCached(const QString &bundleId) const
{
    const auto resolved = m_resolved.constFind(bundleId);
    if (resolved == m_resolved.cend())
        return false;
    return std::any_of(resolved->images.cbegin(), resolved->images.cend(),
                       [](const QImage &image) { return !image.isNull(); });
}

std::optional<AppIconHelper::FileStamp> AppIconHelper::stampOf(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_size)};
}

AppIconHelper::Resolved AppIconHelper::resolve(const QString &entryPath, const FileStamp &entryStamp, const QString &id)
{
    Resolved resolved;
    resolved.entryPath = entryPath;
    resolved.entryStamp = entryStamp;
    // The entry is read again here: the list of entries may hold an older version of it.
    QFile file(entryPath);
    // On each early return the path and stamp are already set, so icon() remembers the miss
    // instead of reading the entry on every paint.
    if (entryStamp.size > maximumEntrySize || !file.open(QIODevice::ReadOnly))
        return resolved;
    const std::optional<WorkspaceDesktopEntries::Entry> entry =
        WorkspaceDesktopEntries::parse(file.read(maximumEntrySize), id);
    if (!entry)
        return resolved;
    const QString value = entry->icon.trimmed();
    if (QDir::isAbsolutePath(value))
        resolved.files = {IconFile{value}};
    else if (!value.isEmpty())
        resolved.files = iconFiles(value);
    return resolved;
}

QList<AppIconHelper::IconFile> AppIconHelper::iconFiles(const QString &value)
{
    // A name is one file name without folders; some entries add the extension.
    if (value.contains(QLatin1Char('/')) || value.startsWith(QLatin1Char('.')))
        return {};
    // Only a known image suffix is taken off; a dotted name such as "org.example.Mail" stays
    // whole.
    QString name = iconName(value);
    if (name.isEmpty())
        name = value;

    QStringList themes;
    if (!QIcon::themeName().isEmpty())
        themes << QIcon::themeName();
    if (!themes.contains(QLatin1String("hicolor")))
        themes << QStringLiteral("hicolor");
    // The theme is the outer loop: the current theme in any data folder comes before hicolor in
    // the first. The first folder that has the name supplies all candidates; sizes from several
    // folders are not merged.
    for (const QString &theme : std::as_const(themes)) {
        for (const QString &directory : m_dataDirectories) {
            // An earlier data folder wins.
            if (const QList<IconFile> *files = themeFiles(QDir(directory).filePath(QStringLiteral("icons/") + theme), name))
                return *files;
        }
    }
    for (const QString &directory : m_dataDirectories) {
        for (const QLatin1String suffix : {QLatin1String(".png"), QLatin1String(".svg"), QLatin1String(".xpm")}) {
            const QString path = QDir(directory).filePath(QStringLiteral("pixmaps/") + name + suffix);
            if (QFileInfo(path).isFile())
                return {IconFile{path}};
        }
    }
    return {};
}

// The pointer leads into m_themes and holds only until that index is read again or the hash
// changes, so iconFiles() copies the list at once.
const QList<AppIconHelper::IconFile> *AppIconHelper::themeFiles(const QString &themeFolder, const QString &name)
{
    auto index = m_themes.find(themeFolder);
    if (index == m_themes.end())
        index = m_themes.insert(themeFolder, readTheme(themeFolder));
    auto files = index->files.constFind(name);
    // Stamps are compared only when the name is missing, which keeps hits free of file access; a
    // file deleted since is left to icon(), which tries the next candidate.
    if (files == index->files.cend() && !isCurrent(*index)) {
        *index = readTheme(themeFolder);
        files = index->files.constFind(name);
    }
    return files == index->files.cend() ? nullptr : &*files;
}

AppIconHelper::ThemeIndex AppIconHelper::readTheme(const QString &themeFolder) const
{
    ThemeIndex index;
    const QDir root(themeFolder);
    // The list is both the queue of the walk and the record for isCurrent(). Each folder is
    // stamped before it is listed, so a change during the listing leaves an old stamp and leads to
    // a new read later.
    index.folders.append({themeFolder, stampOf(themeFolder)});
    // Folders that are links are not followed, so a theme cannot lead the walk in circles.
    for (qsizetype next = 0; next < index.folders.size(); ++next) {
        // A copy, because appending below may move the list's elements.
        const QString folder = index.folders.at(next).first;
        const QString relative = root.relativeFilePath(folder);
        const int size = folderSize(relative);
        const bool scalable = relative.contains(QLatin1String("scalable"));
        const QFileInfoList entries = m_listFolder(folder);
        for (const QFileInfo &info : entries) {
            if (info.isDir()) {
                if (!info.isSymLink())
                    index.folders.append({info.filePath(), stampOf(info.filePath())});
                continue;
            }
            const QString name = iconName(info.fileName());
            if (!name.isEmpty())
                index.files[name].append(IconFile{info.filePath(), size, scalable});
        }
    }
    return index;
}

// Adding a file or sub-folder changes the stamp of the folder that holds it. A folder that was
// missing has no stamp, and still compares equal until it appears.
bool AppIconHelper::isCurrent(const ThemeIndex &index)
{
    return std::all_of(index.folders.cbegin(), index.folders.cend(),
                       [](const auto &folder) { return stampOf(folder.first) == folder.second; });
}

QList<AppIconHelper::IconFile> AppIconHelper::byPreference(QList<IconFile> files, int pixelSize)
{
    // Without a size: scalable first, then the largest. With one: the nearest size (scalable
    // ones are any size), a raster before a scalable one, then the larger; unknown sizes last.
    const auto distance = [pixelSize](const IconFile &file) {
        if (file.scalable)
            return 0;
        return file.size > 0 ? std::abs(file.size - pixelSize) : std::numeric_limits<int>::max();
    };
    // For 40 pixels, a scalable file has distance 0 and comes first; 32 and 48 are both 8 away, so
    // the larger 48 goes before 32. For 48 pixels, the raster 48 ties with the scalable file and
    // wins. Equal files keep the order of the walk.
    std::stable_sort(files.begin(), files.end(), [&](const IconFile &a, const IconFile &b) {
        if (pixelSize == 0) {
            if (a.scalable != b.scalable)
                return a.scalable;
            return a.size > b.size;
        }
        if (distance(a) != distance(b))
            return distance(a) < distance(b);
        if (a.scalable != b.scalable)
            return !a.scalable;
        return a.size > b.size;
    });
    return files;
}

QImage AppIconHelper::decode(const QString &path, int pixelSize)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maximumFileSize)
        return {};
    QImageReader reader(path);
    QSize size = reader.size();
    const bool scalable = reader.format() == "svg" || reader.format() == "svgz";
    if (scalable) {
        const int side = pixelSize > 0 ? pixelSize : scalableSize;
        // A 100 x 50 drawing at side 48 becomes 48 x 24, and the limit below then applies to this
        // size, not to the file's own.
        size = size.isValid() ? size.scaled(side, side, Qt::KeepAspectRatio) : QSize(side, side);
        reader.setScaledSize(size);
    }
    // A raster whose reader cannot tell its size beforehand is refused too. 4096 x 4096 x 4 bytes
    // is exactly the limit and passes.
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > maximumImageBytes)
        return {};
    QImage image = reader.read();
    // Scaled once here rather than on every paint.
    if (!scalable && pixelSize > 0 && (image.width() > pixelSize || image.height() > pixelSize))
        image = image.scaled(pixelSize, pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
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
    // Kept when the icon lists no sizes of its own.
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
