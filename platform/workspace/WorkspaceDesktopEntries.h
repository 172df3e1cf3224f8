#pragma once

#include "platform/workspace/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vanto {

// The installed desktop entries, and how a window's properties name its application: the
// desktop-entry id from _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE, else an entry whose
// StartupWMClass or id matches WM_CLASS, else the WM_CLASS class itself.
class WorkspaceDesktopEntries {
public:
    struct Entry {
        QString id; // without ".desktop"
        QString name;
        QString startupWMClass;
        QString icon; // the Icon= value: an absolute image path or an icon-theme name
        QString path; // the file the entry was read from (empty for parse())
        // The Exec= value as stored, string escapes included: read it with DesktopEntryExec.
        QString exec;
        QString tryExec;
        QStringList categories;
    };
    // What a window says about its application.
    struct WindowProperties {
        QString gtkApplicationId;
        QString kdeDesktopFile;
        QString instanceName; // WM_CLASS, first part
        QString className;    // WM_CLASS, second part
        qint64 processIdentifier = 0;
        quint64 windowId = 0;
    };

    // The "applications" folders of XDG_DATA_HOME and XDG_DATA_DIRS, most important first.
    static QStringList standardDirectories();

    // The desktop-file id of the entry at `path`: its path below the first of `directories` that
    // holds it, each "/" made "-" (kde/foo.desktop in an applications folder is kde-foo), or its
    // file name when none does; without ".desktop". Empty for a name without that suffix.
    static QString desktopFileId(const QString &path, const QStringList &directories = standardDirectories());

    explicit WorkspaceDesktopEntries(const QStringList &directories = standardDirectories());

    std::optional<Entry> entry(const QString &id);
    std::optional<Entry> entryForWindowClass(const QString &instanceName, const QString &className);
    // An entry whose Exec (or TryExec) program is the file at `path`, links followed on both
    // sides: found through $PATH as the desktop would start it.
    std::optional<Entry> entryForProgram(const QString &path);
    // None when the window carries no identity at all.
    std::optional<RunningApplication> application(const WindowProperties &window);

    // Parses one desktop file; none when it is not a visible application entry.
    static std::optional<Entry> parse(const QByteArray &contents, const QString &id);

private:
    void ensureLoaded(bool afterMiss);
    void load();
    QList<QDateTime> directoryTimes() const;

    QStringList m_directories;
    QList<Entry> m_entries;
    QHash<QString, int> m_byId;
    // The entries' programs, resolved once per load: canonical path to entry.
    QHash<QString, int> m_byProgram;
    bool m_programsResolved = false;
    bool m_loaded = false;
    QList<QDateTime> m_loadedTimes;
};

} // namespace vanto
