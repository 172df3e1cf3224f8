// platform/links: the program's outside links (from ":/AppConfig.json" when they pass the host
// allow-list, else the built-in ones) and the third-party licence notices' text.

#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vanto {

class ExternalLinksConfiguration {
public:
    enum class Link { Website, Contact, Coffee, Terms, Privacy };

    // Reads ":/AppConfig.json"; a missing or bad resource gives the built-in values.
    static const ExternalLinksConfiguration &shared();

    // From the configuration's JSON text ("externalLinks": object of strings,
    // "allowedExternalHosts": array of strings); anything else there is ignored.
    explicit ExternalLinksConfiguration(const QByteArray &configJson);

    // Always an address: the configured one when it passes the allow-list, else the built-in.
    QUrl url(Link link) const;
    // Whether a link address may be opened with these (lower-case) hosts: https, an allowed
    // host, no user or password, no port but 443.
    static bool isAllowed(const QString &address, const QSet<QString> &hosts);
    // Whether a link may be opened at all under this configuration (used for release links).
    bool isAllowed(const QUrl &url) const;

    static QString key(Link link);
    static QUrl fallback(Link link);
    static QSet<QString> builtInHosts();

    QSet<QString> allowedHosts() const { return m_allowedHosts; }

private:
    QHash<QString, QString> m_links;
    QSet<QString> m_allowedHosts;
};

// The licence notices: the texts of `names` read from "<folder>/<name>.txt" as UTF-8, in order,
// joined by an empty line. Unreadable or non-UTF-8 files are skipped; with none left, one built-in
// line.
QString thirdPartyLicenseText(const QString &folder, const QStringList &names);
// Makes ":/AppConfig.json" and ":/ThirdPartyLicenses" available.
void ensureLinkResources();
// The components Vanto ships, as named in ":/ThirdPartyLicenses": Qt's own notice first, then
// every library's.
QStringList thirdPartyComponents();

} // namespace vanto
