// core/Views/Row: application icons for the history rows. May include platform interfaces and
// base.

#pragma once

#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <QFileInfoList>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace vanto {

// Icons of applications by bundle identifier (their desktop-entry id), and the program's own.
// An entry's Icon= is an absolute image path or an icon-theme name (the current theme, then
// "hicolor", then the "pixmaps" folders); images are decoded under a size limit, and nothing of
// an entry is ever run. Rows ask on every paint, so lookups are remembered: what an entry's icon
// came to (a miss included) until the entry file changes, and each theme folder's files from one
// read of it. Found icons are cached by trimmed identifier; an application whose entry is gone
// loses its cache entry. Main thread only.
class AppIconHelper {
public:
    // Largest file read and largest decoded image (bytes) for one icon.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    static constexpr qint64 maximumImageBytes = 64 * 1024 * 1024;
    // Scalable icons are drawn at this size when no size is asked for.
    static constexpr int scalableSize = 256;

    // The XDG data folders (XDG_DATA_HOME, then XDG_DATA_DIRS), read when constructed.
    static QStringList standardDataDirectories();

    // Lists one folder's files and sub-folders; the icon themes are read through it.
    using FolderLister = std::function<QFileInfoList(const QString &folder)>;
    static QFileInfoList listFolder(const QString &folder);

    explicit AppIconHelper(const QStringList &dataDirectories = standardDataDirectories(),
                           FolderLister lister = &AppIconHelper::listFolder);

    // The process-wide helper over the standard folders, created on first use.
    static AppIconHelper &shared();

    // The application's icon, or a null image when there is no identifier, no entry or no
    // readable icon. `pixelSize` is the size it is drawn at: of a theme's sizes the nearest is
    // taken, and a larger image comes scaled down to it; 0 takes the largest.
    QImage icon(const std::optional<QString> &bundleId, int pixelSize = 0);
    // Whether an image of the application is held.
    bool isCached(const QString &bundleId) const;

    // ":/AppLogo.png", then ":/AppIcon", then the application's window icon, else a null image.
    // Looked up afresh on every call.
    static QImage currentAppIcon();

private:
    // One file of an icon; `size` in pixels as its folders name it (0 when they do not).
    struct IconFile {
        QString path;
        int size = 0;
        bool scalable = false;
    };
    // When a file or folder last changed, and its size.
    struct FileStamp {
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        qint64 size = 0;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };
    // One theme folder: its icon files by name, and every folder read with its stamp (none when
    // it was not there), so that an icon installed since is noticed when a name is not found.
    struct ThemeIndex {
        QHash<QString, QList<IconFile>> files;
        QList<std::pair<QString, std::optional<FileStamp>>> folders;
    };
    // What an entry's icon came to; no files is a remembered miss.
    struct Resolved {
        QString entryPath;
        FileStamp entryStamp;
        QList<IconFile> files;
        QHash<int, QImage> images; // by the size asked for; null where no file decoded
    };

    static std::optional<FileStamp> stampOf(const QString &path);
    Resolved resolve(const QString &entryPath, const FileStamp &entryStamp, const QString &id);
    QList<IconFile> iconFiles(const QString &value);
    const QList<IconFile> *themeFiles(const QString &themeFolder, const QString &name);
    ThemeIndex readTheme(const QString &themeFolder) const;
    static bool isCurrent(const ThemeIndex &index);
    static QList<IconFile> byPreference(QList<IconFile> files, int pixelSize);
    static QImage decode(const QString &path, int pixelSize);

    QStringList m_dataDirectories;
    FolderLister m_listFolder;
    WorkspaceDesktopEntries m_entries;
    QHash<QString, Resolved> m_resolved;
    QHash<QString, ThemeIndex> m_themes;
};

} // namespace vanto
