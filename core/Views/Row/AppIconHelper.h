#pragma once

#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <QCache>
#include <QFileInfoList>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vanto {

// Icons of applications by bundle identifier (their desktop-entry id), and the program's own.
// An entry's Icon= is an absolute image path or an icon-theme name (the current theme, then
// "hicolor", then the "pixmaps" folders); images are decoded under a size limit, and nothing of
// an entry is ever run. Found icons are cached by trimmed identifier; an application whose
// entry is gone loses its cache entry. Main thread only.
class AppIconHelper {
public:
    // Largest file read and largest decoded image (bytes) for one icon.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    static constexpr qint64 maximumImageBytes = 64 * 1024 * 1024;
    // Scalable icons are drawn at this size.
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
    // readable icon.
    QImage icon(const std::optional<QString> &bundleId);
    bool isCached(const QString &bundleId) const { return m_cache.contains(bundleId); }

    // ":/AppLogo.png", then ":/AppIcon", then the application's window icon, else a null image.
    // Looked up afresh on every call.
    static QImage currentAppIcon();

private:
    QString themeIconPath(const QString &name) const;
    static QImage decode(const QString &path);

    QStringList m_dataDirectories;
    FolderLister m_listFolder;
    WorkspaceDesktopEntries m_entries;
    QCache<QString, QImage> m_cache;
};

} // namespace vanto
