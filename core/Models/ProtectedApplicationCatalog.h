#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace vanto {

// Password managers (and the system's password tools) whose copies are never captured,
// whatever the user's settings say. Identifiers are compared as exact, case-sensitive text.
class ProtectedApplicationCatalog {
public:
    struct Application {
        QString name;
        // Every identifier of the same product, on any system; the first one is the id.
        QStringList bundleIDs;
        // Those of bundleIDs a Linux desktop knows the product by (desktop-entry ids, Flatpak and
        // Snap ids, window classes), in the order shown; empty when it has no Linux version.
        QStringList linuxIDs;

        const QString &id() const { return bundleIDs.front(); }
    };

    ProtectedApplicationCatalog() = delete;

    // In the order the settings screen shows them.
    static const std::vector<Application> &applications();
    // Every identifier of every application.
    static const QSet<QString> &bundleIDs();
    // The user's stored list without the catalogue's identifiers, order and repetitions kept.
    static QStringList userExclusions(const QStringList &stored);
};

} // namespace vanto
