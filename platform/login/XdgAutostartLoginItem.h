#pragma once

#include "platform/login/LoginItemService.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace vanto {

// The login item as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/com.nimbra.vanto.desktop,
// whose Exec line runs this executable. The path is quoted by the Desktop Entry rules, so that no
// character of an install path (blanks, quotes, "$", "`", "\", "%") changes the command run at
// login. A path with "%" is run as the $0 of the constant script /bin/sh -c 'exec "$0"', because
// desktops built on GLib look the program up before they undo "%%".
//
// Status: enabled when the entry exists, is neither hidden nor switched off by the desktop
// ("Hidden=true", "X-GNOME-Autostart-enabled=false") and runs this executable; not registered
// otherwise (an entry that runs another program is replaced by the next registration); not found
// when there is no executable path or configuration folder to go by.
class XdgAutostartLoginItem : public LoginItemService {
public:
    static inline const QString entryFileName = QStringLiteral("com.nimbra.vanto.desktop");
    // Entries above this size are not read.
    static constexpr qint64 maxEntryBytes = 64 * 1024;

    // Empty arguments mean $XDG_CONFIG_HOME/autostart and this process's executable.
    explicit XdgAutostartLoginItem(const QString &autostartDirectory = {}, const QString &executablePath = {});

    QString entryPath() const;
    QString executablePath() const { return m_executablePath; }

    LoginItemStatus status() const override;
    LoginItemResult registerItem() override;
    LoginItemResult unregisterItem() override;

    // The entry's whole text for this executable, or nothing when the path cannot be written
    // in an Exec line (a relative path, or control characters other than tab and line breaks).
    static std::optional<QString> entryText(const QString &executablePath);

    // One argument quoted for an Exec line, in the file's escaped form; nothing for an
    // argument that cannot be written.
    static std::optional<QString> quoteExecArgument(const QString &argument);
    // The arguments of an Exec value as stored in the file (string escapes, quoting and "%%"
    // undone, other field codes dropped); nothing for a malformed line. See DesktopEntryExec.
    static std::optional<QStringList> parseExecLine(const QString &storedValue);
    // The raw values of the [Desktop Entry] group (comments, other groups and localized keys
    // skipped).
    static QHash<QString, QString> readDesktopEntryGroup(const QString &text);

private:
    QString m_autostartDirectory;
    QString m_executablePath;
};

} // namespace vanto
