#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vanto {

// Opens files with the application of a desktop entry: its Exec line, expanded for the files,
// started as a detached process (never through a shell).
namespace DesktopEntryLauncher {

// Entries above this size are not read.
constexpr qint64 maxEntryBytes = 256 * 1024;

// The command an entry's contents run for the URLs: the program first. None when the contents
// are over the size bound, not UTF-8, not a visible application entry, or their Exec is
// missing, malformed or empty.
std::optional<QStringList> command(const QByteArray &contents, const QList<QUrl> &urls);

// Reads the entry file and starts its command; false when the entry cannot be read or the
// program cannot be started.
bool launch(const QString &entryPath, const QList<QUrl> &urls);

} // namespace DesktopEntryLauncher

} // namespace vanto
