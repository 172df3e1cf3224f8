/*
 * Decides whether the build's feed may be used and which address a check requests. The build's
 * three strings become optionals, the environment is derived from them, and the address is tested
 * by that environment's rules. feedUrlString adds the identifier only for a production build with
 * the official feed and a caller that asks for it; that branch may also create and store the
 * identifier. It does not repeat the checks of hasUpdateConfiguration, so getting an address does
 * not prove that the key is usable.
 */
#include "platform/updates/UpdateConfiguration.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/updates/UpdateBuildConstants.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUuid>

namespace vanto::updates {

namespace {

std::optional<QString> nonEmpty(const char *value)
{
    const QString text = QString::fromUtf8(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool decodesToKey(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns anything outside Latin-1 into '?', which fails the decoding.
    return decoded && decoded.decoded.size() == 32;
}

} // namespace

BundleInfo buildBundleInfo()
{
    return {nonEmpty(VANTO_UPDATE_FEED_URL), nonEmpty(VANTO_UPDATE_PUBLIC_KEY),
            nonEmpty(VANTO_ENVIRONMENT)};
}

Environment environmentOf(const BundleInfo &info)
{
    // A missing or differently spelt environment, "Dev" included, counts as production: the
    // development rules need exactly "dev".
    return info.environment == QStringLiteral("dev") ? Environment::Development
                                                     : Environment::Production;
}

bool hasUpdateConfiguration(const BundleInfo &info)
{
    if (!info.feedUrl || !info.publicKey)
        return false;
    const QUrl url(*info.feedUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (!decodesToKey(*info.publicKey))
        return false;
    // Refused before the environment is looked at, because over https this address would pass the
    // production test below. The official feed has another path.
    if (url.host().toLower() == QLatin1String(build::officialUpdateHost)
        && url.path() == QLatin1String("/appcast.xml"))
        return false;
    if (environmentOf(info) == Environment::Development) {
        // An https address fails here, so a development build cannot use the official feed.
        return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1")
            && url.port() == 8766 && url.path() == QLatin1String("/appcast.xml")
            && url.userName().isEmpty() && url.password().isEmpty();
    }
    return url.scheme() == QLatin1String("https");
}

bool isOfficialFeed(const QUrl &url)
{
    // port() is -1 when no port is written, so an explicit 443 is not official. Barring a query
    // also means that an address already carrying an identifier is not given another.
    return url.isValid() && url.scheme() == QLatin1String("https")
        && url.host().toLower() == QLatin1String(build::officialUpdateHost)
        && url.path() == QLatin1String(build::officialFeedPath) && url.port() == -1
        && url.userName().isEmpty() && url.password().isEmpty() && !url.hasQuery()
        && !url.hasFragment();
}

bool identifiesInstallation(const BundleInfo &info)
{
    // hasUpdateConfiguration comes first because it proves that feedUrl is set before it is
    // dereferenced.
    return hasUpdateConfiguration(info) && environmentOf(info) == Environment::Production
        && isOfficialFeed(QUrl(*info.feedUrl, QUrl::StrictMode));
}

LaunchFlags launchFlags(Environment environment, const QStringList &arguments)
{
    if (environment != Environment::Development)
        return {};
    return {arguments.contains(QStringLiteral("--nimbravanto-dev-check-update")),
            arguments.contains(QStringLiteral("--nimbravanto-dev-baseline"))};
}

const QString InstallationIdentity::key = QStringLiteral("vanto.updates.installationID");

InstallationIdentity::InstallationIdentity(UserDefaults &defaults) : m_defaults(defaults) {}

bool InstallationIdentity::isWellFormed(const QString &identifier)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-4[0-9a-fA-F]{3}-[89aAbB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$"));
    return pattern.match(identifier).hasMatch();
}

std::optional<QString> InstallationIdentity::value() const
{
    if (m_defaults.objectExists(key)) {
        // A stored value that does not come back as a string also ends in nothing, instead of
        // being overwritten.
        const auto stored = m_defaults.string(key);
        if (stored && isWellFormed(*stored))
            return stored->toLower();
        return std::nullopt;
    }
    // createUuid makes a random version 4 UUID, the form isWellFormed demands, so the value stored
    // here is accepted on the next read.
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_defaults.setString(key, created);
    return created;
}

QUrl InstallationIdentity::productionFeedUrl(const QUrl &url,
                                             const std::optional<QString> &identifier)
{
    if (!isOfficialFeed(url) || !identifier || !isWellFormed(*identifier))
        return url;
    QUrl identified = url;
    identified.setQuery(identifier->toLower());
    return identified.isValid() ? identified : url;
}

std::optional<QString> feedUrlString(const BundleInfo &info, bool identifyChecks,
                                     UserDefaults &defaults)
{
    if (!info.feedUrl)
        return std::nullopt;
    const QUrl url(*info.feedUrl, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (environmentOf(info) == Environment::Production && identifyChecks && isOfficialFeed(url)) {
        const InstallationIdentity identity(defaults);
        // When value() gives nothing, productionFeedUrl returns the plain address, so a malformed
        // stored identifier does not stop the check.
        return InstallationIdentity::productionFeedUrl(url, identity.value())
            .toString(QUrl::FullyEncoded);
    }
    return *info.feedUrl;
}

} // namespace vanto::updates
