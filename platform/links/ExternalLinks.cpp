/*
 * Turns the bundled JSON configuration into outside links that may be opened, and assembles the
 * licence texts and component names to show. Parsing happens once, in the constructor behind
 * shared(); the allow-list is applied to a link only when url() is asked for it. Each of the two
 * JSON entries falls back to built-in values on its own, so a bad host list does not discard the
 * links. Resources have to be registered before a ":/" path is opened, which is why shared() and
 * thirdPartyComponents() call ensureLinkResources() first.
 */
#include "platform/links/ExternalLinks.h"

#include "platform/links/ThirdPartyNotices.h"
#include "platform/updates/UpdateBuildConstants.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

// Resources of a static library are only linked in when initialised by name.
static void initLinkResources()
{
    // The macro declares the function it calls, so it must be expanded outside any namespace;
    // inside vanto the linker would look for a name that does not exist.
    Q_INIT_RESOURCE(links);
    Q_INIT_RESOURCE(licenses);
}

namespace vanto {

void ensureLinkResources()
{
    // The static's initialiser runs the registration on the first call only, however often and
    // from whichever thread this is called.
    static const bool done = (initLinkResources(), true);
    (void)done;
}

const ExternalLinksConfiguration &ExternalLinksConfiguration::shared()
{
    ensureLinkResources();
    static const ExternalLinksConfiguration configuration = [] {
        QFile file(QStringLiteral(":/AppConfig.json"));
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        return ExternalLinksConfiguration(data);
    }();
    return configuration;
}

// Text that is not a JSON object parses to an empty root, which leaves no configured links and the
// built-in hosts.
ExternalLinksConfiguration::ExternalLinksConfiguration(const QByteArray &configJson)
{
    const QJsonObject root = QJsonDocument::fromJson(configJson).object();
    const QJsonValue links = root.value(QStringLiteral("externalLinks"));
    if (links.isObject()) {
        const QJsonObject object = links.toObject();
        // All values are checked before the first insert, so a bad one cannot leave half the links
        // behind: one string and one number give no links at all.
        bool allStrings = true;
        for (auto it = object.begin(); it != object.end(); ++it)
            allStrings = allStrings && it.value().isString();
        // Like a dictionary of string to string: one value of another type voids the whole entry.
        if (allStrings) {
            for (auto it = object.begin(); it != object.end(); ++it)
                m_links.insert(it.key(), it.value().toString());
        }
    }
    const QJsonValue hosts = root.value(QStringLiteral("allowedExternalHosts"));
    // Cleared only by an array made up entirely of strings. An empty array qualifies too: the host
    // set is then empty, every configured link is refused and url() returns the fallbacks.
    bool useBuiltIn = true;
    if (hosts.isArray()) {
        const QJsonArray array = hosts.toArray();
        bool allStrings = true;
        for (const QJsonValue &host : array)
            allStrings = allStrings && host.isString();
        if (allStrings) {
            useBuiltIn = false;
            for (const QJsonValue &host : array)
                m_allowedHosts.insert(host.toString().toLower());
        }
    }
    if (useBuiltIn)
        m_allowedHosts = builtInHosts();
}

QString ExternalLinksConfiguration::key(Link link)
{
    switch (link) {
    case Link::Website: return QStringLiteral("website");
    case Link::Contact: return QStringLiteral("contact");
    case Link::Coffee: return QStringLiteral("coffee");
    case Link::Terms: return QStringLiteral("terms");
    case Link::Privacy: return QStringLiteral("privacy");
    }
    return {};
}

// These come from build constants and are not put through isAllowed(), so url() has an answer
// whatever the host list holds.
QUrl ExternalLinksConfiguration::fallback(Link link)
{
    switch (link) {
    case Link::Website: return QUrl(QLatin1String(build::websiteUrl));
    case Link::Contact: return QUrl(QLatin1String(build::contactUrl));
    case Link::Coffee: return QUrl(QLatin1String(build::coffeeUrl));
    case Link::Terms: return QUrl(QLatin1String(build::termsUrl));
    case Link::Privacy: return QUrl(QLatin1String(build::privacyUrl));
    }
    return QUrl(QLatin1String(build::websiteUrl));
}

QSet<QString> ExternalLinksConfiguration::builtInHosts()
{
    return {QLatin1String(build::websiteHost), QLatin1String(build::donationHost)};
}

bool ExternalLinksConfiguration::isAllowed(const QString &address, const QSet<QString> &hosts)
{
    // Strict parsing refuses malformed addresses instead of repairing them, so what is checked is
    // what was written.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    // The host must match an entry exactly: a subdomain of a listed host is refused unless it is
    // listed itself.
    if (url.host().isEmpty() || !hosts.contains(url.host().toLower()))
        return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    // QUrl gives -1 when the address names no port, which for https means 443.
    return url.port() == -1 || url.port() == 443;
}

bool ExternalLinksConfiguration::isAllowed(const QUrl &url) const
{
    return isAllowed(url.toString(QUrl::FullyEncoded), m_allowedHosts);
}

QUrl ExternalLinksConfiguration::url(Link link) const
{
    const auto found = m_links.constFind(key(link));
    // The stored text is tested at each call, and a link that is absent and one that is refused
    // end alike in the fallback.
    if (found != m_links.cend() && isAllowed(*found, m_allowedHosts)) {
        const QUrl url(*found, QUrl::StrictMode);
        if (url.isValid())
            return url;
    }
    return fallback(link);
}

QString thirdPartyLicenseText(const QString &folder, const QStringList &names)
{
    QStringList texts;
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".txt"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8);
        // decode() returns a lazy result, and converting it to QString does the decoding. The
        // error flag is therefore meaningful only after this line.
        const QString text = decoder.decode(file.readAll());
        if (decoder.hasError())
            continue;
        texts.append(text);
    }
    if (texts.isEmpty())
        return QStringLiteral("Qt — https://www.qt.io/");
    return texts.join(QStringLiteral("\n\n"));
}

QStringList thirdPartyComponents()
{
    ensureLinkResources();
    QStringList names = {QStringLiteral("Qt")};
    for (const ThirdPartyNotice &notice : ThirdPartyNotice::listed(QStringLiteral(":/ThirdPartyLicenses")))
        names.append(notice.name);
    return names;
}

} // namespace vanto
