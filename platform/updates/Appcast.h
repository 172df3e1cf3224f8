// platform/updates: reading an update feed and comparing versions. The feed is untrusted:
// anything unexpected gives an error, never a crash.

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vanto::updates {

struct Release {
    QString version;
    QUrl link;
};

struct AppcastResult {
    std::optional<Release> newest; // set when the feed was read
    QString error; // set otherwise
};

// Reads an RSS feed whose items carry a version ("version" or "shortVersionString" element, in
// any namespace) and a "link". The newest version wins; an item whose version does not parse
// makes the whole feed bad.
AppcastResult parseAppcast(const QByteArray &xml);

// Dotted numbers, 1 to 4 parts, each at most 9 digits; nothing otherwise.
std::optional<QList<int>> parseVersion(const QString &text);
// <0, 0, >0; missing parts count as 0. Both must parse.
int compareVersions(const QList<int> &a, const QList<int> &b);

} // namespace vanto::updates
