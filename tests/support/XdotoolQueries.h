#pragma once

#include "tests/support/XvfbServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What road tests ask of a private X server through xdotool.
namespace vanto::test {

inline bool pressKeys(const XvfbServer &display, const QString &keys)
{
    return display.run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys.split(u' ')) == 0;
}

inline int visibleWindowCount(const XvfbServer &display, qint64 pid)
{
    QByteArray visible;
    display.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
                {}, &visible);
    return visible.trimmed().isEmpty() ? 0 : int(visible.trimmed().split('\n').size());
}

// The preview window's X window id, when it shows.
inline QString shownPreviewWindow(const XvfbServer &display)
{
    QByteArray found;
    display.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(" Preview$")},
                {}, &found);
    return QString::fromLatin1(found.trimmed().split('\n').value(0));
}

} // namespace vanto::test
