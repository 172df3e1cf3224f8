#include "core/Models/ProtectedApplicationCatalog.h"

namespace vanto {

// Besides the identifiers these products use elsewhere, each entry carries the identifiers
// under which the same product appears on a Linux desktop, where it exists there: its
// desktop-entry ids (distribution package, Flatpak, Snap) and its window class, which is what
// an application without a matching desktop entry is known by.
const std::vector<ProtectedApplicationCatalog::Application> &ProtectedApplicationCatalog::applications()
{
    static const std::vector<Application> list = {
        {QStringLiteral("1Password"),
         {QStringLiteral("com.agilebits.onepassword7"), QStringLiteral("com.1password.1password"),
          QStringLiteral("com.agilebits.onepassword"), QStringLiteral("com.1password.safari"),
          QStringLiteral("1password"), QStringLiteral("1Password"),
          QStringLiteral("com.onepassword.OnePassword")}},
        {QStringLiteral("Bitwarden"),
         {QStringLiteral("com.bitwarden.desktop"), QStringLiteral("bitwarden"),
          QStringLiteral("bitwarden_bitwarden"), QStringLiteral("Bitwarden")}},
        {QStringLiteral("KeePassXC"),
         {QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("org.keepassxc.KeePassXC"),
          QStringLiteral("keepassxc"), QStringLiteral("keepassxc_keepassxc"),
          QStringLiteral("KeePassXC")}},
        {QStringLiteral("Dashlane"),
         {QStringLiteral("com.dashlane.dashlane"), QStringLiteral("com.dashlane.dashlanephonefinal")}},
        {QStringLiteral("Strongbox"),
         {QStringLiteral("com.strongbox.mac"), QStringLiteral("com.markmcguill.strongbox"),
          QStringLiteral("com.markmcguill.strongbox.pro"),
          QStringLiteral("com.markmcguill.strongbox.mac")}},
        {QStringLiteral("Enpass"),
         {QStringLiteral("com.enpass.enpass-mac"), QStringLiteral("in.sinew.Enpass-Desktop"),
          QStringLiteral("enpass"), QStringLiteral("Enpass")}},
        {QStringLiteral("LastPass"),
         {QStringLiteral("com.lastpass.LastPass"), QStringLiteral("com.lastpass.lastpassforsafari")}},
        {QStringLiteral("Proton Pass"),
         {QStringLiteral("me.proton.pass.electron"), QStringLiteral("me.proton.pass.catalyst"),
          QStringLiteral("proton-pass"), QStringLiteral("me.proton.Pass"),
          QStringLiteral("Proton Pass")}},
        {QStringLiteral("NordPass"),
         {QStringLiteral("com.nordsec.nordpass"),
          QStringLiteral("com.nordpass.safari.app.password.manager"), QStringLiteral("nordpass"),
          QStringLiteral("nordpass_nordpass"), QStringLiteral("NordPass")}},
        {QStringLiteral("Keeper"),
         {QStringLiteral("com.keepersecurity.passwordmanager"),
          QStringLiteral("com.callpod.keepermac.lite"),
          QStringLiteral("com.keepersecurity.safari.keeperfill"),
          QStringLiteral("keeperpasswordmanager")}},
        {QStringLiteral("RoboForm"), {QStringLiteral("com.sibersystems.RoboFormMac")}},
        {QStringLiteral("Secrets"),
         {QStringLiteral("com.outercorner.Secrets"), QStringLiteral("com.outercorner.Secrets-safari")}},
        {QStringLiteral("MacPass"), {QStringLiteral("com.hicknhacksoftware.MacPass")}},
        {QStringLiteral("Apple Keychain"),
         {QStringLiteral("com.apple.keychainaccess"), QStringLiteral("com.apple.Passwords")}},
    };
    return list;
}

const QSet<QString> &ProtectedApplicationCatalog::bundleIDs()
{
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
    for (const auto &id : stored)
        if (!protectedIDs.contains(id))
            result.append(id);
    return result;
}

} // namespace vanto
