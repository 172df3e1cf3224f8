#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vanto {

// The Exec key of a desktop entry, read by the Desktop Entry rules: the string escapes of the
// file, then quoting and the escapes inside quotes, then the field codes. Nothing here runs a
// shell; the result is a program and its arguments.
namespace DesktopEntryExec {

// The arguments of an Exec value as stored in the file, with the field codes expanded for the
// given URLs: %f and %F give local paths, %u and %U URLs (local files as paths), %F and %U on
// their own one argument per URL; "%%" is "%", and %i %c %k and the deprecated codes are
// dropped. When URLs are given and the line has no file code, the first path is appended.
// Codes in the first argument stand for nothing: the program is never a file given to it.
// Nothing for a malformed line (an open quote, an escape not allowed inside quotes).
std::optional<QStringList> expand(const QString &storedValue, const QList<QUrl> &urls = {});

} // namespace DesktopEntryExec

} // namespace vanto
