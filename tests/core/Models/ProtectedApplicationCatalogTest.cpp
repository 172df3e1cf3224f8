/*
 * Guards the fixed catalogue of password managers against accidental edits: its size, order,
 * unique identifiers and exact spelling. It also checks that userExclusions() removes the
 * catalogue's identifiers from a list and leaves the rest as it was.
 */
#include "core/Models/ProtectedApplicationCatalog.h"

#include <gtest/gtest.h>

using vanto::ProtectedApplicationCatalog;

TEST(ProtectedApplicationCatalogTest, KeepsItsApplicationsInOrderWithUniqueIds)
{
    const auto &apps = ProtectedApplicationCatalog::applications();
    // Stops the test before front() and back() could touch an empty list. Adding or removing an
    // application means changing this number.
    ASSERT_EQ(apps.size(), 14u);
    EXPECT_EQ(apps.front().name, "1Password");
    EXPECT_EQ(apps.front().id(), "com.agilebits.onepassword7");
    EXPECT_EQ(apps.back().name, "Apple Keychain");

    QSet<QString> ids;
    qsizetype flattened = 0;
    for (const auto &app : apps) {
        ASSERT_FALSE(app.bundleIDs.isEmpty()) << app.name.toStdString();
        EXPECT_FALSE(ids.contains(app.id())) << app.id().toStdString();
        ids.insert(app.id());
        // Summed per application, to be compared with the size of the merged collection below.
        flattened += app.bundleIDs.size();
    }
    // No identifier belongs to two applications.
    EXPECT_EQ(ProtectedApplicationCatalog::bundleIDs().size(), flattened);
}

TEST(ProtectedApplicationCatalogTest, HoldsTheDesignedAndTheLinuxIdentifiers)
{
    const auto &ids = ProtectedApplicationCatalog::bundleIDs();
    // Reverse-domain names and bare ones such as "bitwarden" stand side by side, and KeePassXC
    // appears in two spellings because matching is exact.
    for (const char *id : {"com.apple.Passwords", "com.1password.1password", "org.keepassxc.keepassxc",
                           "com.hicknhacksoftware.MacPass", "org.keepassxc.KeePassXC", "com.bitwarden.desktop",
                           "1password", "bitwarden", "keepassxc"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << id;
    // Case-sensitive: a different spelling is a different identifier.
    EXPECT_FALSE(ids.contains("com.apple.passwords"));
}

TEST(ProtectedApplicationCatalogTest, UserExclusionsDropOnlyCatalogueEntries)
{
    EXPECT_TRUE(ProtectedApplicationCatalog::userExclusions({}).isEmpty());
    EXPECT_EQ(ProtectedApplicationCatalog::userExclusions({"com.1password.1password", "org.example.Notes"}),
              QStringList{"org.example.Notes"});
    // Only "bitwarden" goes. The upper-case spelling matches no entry and stays, and so do both
    // copies of the repeated identifier, in their places.
    EXPECT_EQ(ProtectedApplicationCatalog::userExclusions(
                  {"org.gnome.Terminal", "COM.1PASSWORD.1PASSWORD", "bitwarden", "org.gnome.Terminal"}),
              (QStringList{"org.gnome.Terminal", "COM.1PASSWORD.1PASSWORD", "org.gnome.Terminal"}));
}
