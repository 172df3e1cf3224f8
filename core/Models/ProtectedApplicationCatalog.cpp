/*
 * Builds a fixed table of applications and derives from it a flat set of identifiers, which
 * filters a user's stored list. Table and set are function-local statics: the first call builds
 * each, the set pulls in the table on demand, and later calls return the same objects. The filter
 * looks up each stored identifier in the set, so an edit to the table reaches it without a second
 * list to maintain.
 */
#include "core/Models/ProtectedApplicationCatalog.h"

#include <initializer_list>

namespace vanto {

namespace {

// The identifiers the product uses elsewhere, then those it uses on a Linux desktop.
ProtectedApplicationCatalog::Application protectedApplication(const char *name, std::initializer_list<const char *> elsewhere,
                                                              std::initializer_list<const char *> onLinux)
{
    ProtectedApplicationCatalog::Application application;
    application.name = QString::fromUtf8(name);
    // These go in first because id() returns the front of bundleIDs. The first identifier given
    // here thus becomes the application's id, and putting another one before it changes that id.
    for (const char *id : elsewhere)
        application.bundleIDs.append(QString::fromLatin1(id));
    for (const char *id : onLinux) {
        const QString text = QString::fromLatin1(id);
        // An identifier may stand in both lists but enters bundleIDs once, while linuxIDs takes it
        // regardless. With one identifier elsewhere and four for Linux, one of them shared, both
        // lists end up with four entries.
        if (!application.bundleIDs.contains(text))
            application.bundleIDs.append(text);
        application.linuxIDs.append(text);
    }
    return application;
}

} // namespace

// The Linux identifiers of a product, where it exists there: its desktop-entry ids
// (distribution package, Flatpak, Snap) and its window class, which is what an application
// without a matching desktop entry is known by.
const std::vector<ProtectedApplicationCatalog::Application> &ProtectedApplicationCatalog::applications()
{
    static const std::vector<Application> list = {
        protectedApplication("1Password",
                             {"com.agilebits.onepassword7", "com.1password.1password", "com.agilebits.onepassword",
                              "com.1password.safari"},
                             {"1password", "com.onepassword.OnePassword", "1Password"}),
        protectedApplication("Bitwarden", {"com.bitwarden.desktop"},
                             {"bitwarden", "com.bitwarden.desktop", "bitwarden_bitwarden", "Bitwarden"}),
        protectedApplication("KeePassXC", {"org.keepassxc.keepassxc"},
                             {"org.keepassxc.KeePassXC", "keepassxc", "keepassxc_keepassxc", "KeePassXC"}),
        protectedApplication("Dashlane", {"com.dashlane.dashlane", "com.dashlane.dashlanephonefinal"}, {}),
        protectedApplication("Strongbox",
                             {"com.strongbox.mac", "com.markmcguill.strongbox", "com.markmcguill.strongbox.pro",
                              "com.markmcguill.strongbox.mac"},
                             {}),
        protectedApplication("Enpass", {"com.enpass.enpass-mac", "in.sinew.Enpass-Desktop"}, {"enpass", "Enpass"}),
        protectedApplication("LastPass", {"com.lastpass.LastPass", "com.lastpass.lastpassforsafari"}, {}),
        protectedApplication("Proton Pass", {"me.proton.pass.electron", "me.proton.pass.catalyst"},
                             {"proton-pass", "me.proton.Pass", "Proton Pass"}),
        protectedApplication("NordPass", {"com.nordsec.nordpass", "com.nordpass.safari.app.password.manager"},
                             {"nordpass", "nordpass_nordpass", "NordPass"}),
        protectedApplication("Keeper",
                             {"com.keepersecurity.passwordmanager", "com.callpod.keepermac.lite",
                              "com.keepersecurity.safari.keeperfill"},
                             {"keeperpasswordmanager"}),
        protectedApplication("RoboForm", {"com.sibersystems.RoboFormMac"}, {}),
        protectedApplication("Secrets", {"com.outercorner.Secrets", "com.outercorner.Secrets-safari"}, {}),
        protectedApplication("MacPass", {"com.hicknhacksoftware.MacPass"}, {}),
        protectedApplication("Apple Keychain", {"com.apple.keychainaccess", "com.apple.Passwords"}, {}),
    };
    return list;
}

const QSet<QString> &ProtectedApplicationCatalog::bundleIDs()
{
    // Flattens the table once, so that later lookups cost one hash probe instead of a walk through
    // every application.
    static const QSet<QString> ids = [] {
        QSet<QString> all;
        for (const auto &application : applications())
            for (const auto &id : application.bundleIDs)
                all.insert(id);
        return all;
    }();
    return ids;
}

QStringList ProtectedApplicationCatalog::userExclusions(const QStringList &stored)
{
    QStringList result;
    const auto &protectedIDs = bundleIDs();
    // Keeps what the set does not hold, letter case included: if only "b" is in the set, the
    // stored list a, b, B, a becomes a, B, a.
    for (const auto &id : stored)
        if (!protectedIDs.contains(id))
            result.append(id);
    return result;
}

} // namespace vanto
