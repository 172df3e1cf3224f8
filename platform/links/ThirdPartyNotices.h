// platform/links: the licence notices of the libraries Vanto loads, shipped as resources.

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vanto {

// One notice: a Debian source package, its binary packages and the library files they give
// Vanto, with the package's copyright text in "<folder>/<name>.txt".
struct ThirdPartyNotice {
    QString name;
    QStringList packages;
    QStringList libraries;

    // Its text as UTF-8 (invalid sequences replaced); empty when the file cannot be read.
    QString text(const QString &folder) const;

    // The notices "<folder>/libraries.tsv" lists, one a line: name, packages and libraries, tab
    // separated, lists comma separated. Malformed lines are skipped.
    static QList<ThirdPartyNotice> listed(const QString &folder);
};

} // namespace vanto
