// platform/updates: the update feed's configuration, the installation identifier and the feed
// address a request uses. May include base and platform/defaults.

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vanto {

class UserDefaults;

namespace updates {

// The build's update information (what the build writes into its constants).
struct BundleInfo {
    std::optional<QString> feedUrl;
    std::optional<QString> publicKey; // base64
    std::optional<QString> environment; // "dev" selects development
};

enum class Environment { Development, Production };

// The build's own information, from the build-time constants.
BundleInfo buildBundleInfo();

Environment environmentOf(const BundleInfo &info);

// Whether the feed and key may be used at all.
bool hasUpdateConfiguration(const BundleInfo &info);

// True for exactly https://<official host>/vanto/appcast.xml, with nothing else in it.
bool isOfficialFeed(const QUrl &url);

// Whether this build's update checks can carry the installation identifier: a production build
// whose usable feed is the official one. No other request ever carries it.
bool identifiesInstallation(const BundleInfo &info);

struct LaunchFlags {
    bool checkAtLaunch = false;
    bool baseline = false;
};
// The development command-line flags; production ignores them.
LaunchFlags launchFlags(Environment environment, const QStringList &arguments);

// The random identifier of this installation, kept under "vanto.updates.installationID".
class InstallationIdentity {
public:
    static const QString key;

    explicit InstallationIdentity(UserDefaults &defaults);

    // The stored identifier in lower case; created and stored when nothing is stored; nothing
    // (and the stored value left alone) when what is stored has the wrong form.
    std::optional<QString> value() const;

    static bool isWellFormed(const QString &identifier);
    // The official feed with the identifier as its bare query; any other URL unchanged.
    static QUrl productionFeedUrl(const QUrl &url, const std::optional<QString> &identifier);

private:
    UserDefaults &m_defaults;
};

// The address one request goes to; nothing when there is no usable feed entry.
std::optional<QString> feedUrlString(const BundleInfo &info, bool identifyChecks,
                                     UserDefaults &defaults);

} // namespace updates
} // namespace vanto
