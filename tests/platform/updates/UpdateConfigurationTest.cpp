/*
 * Tests the rules by which a bundle's feed address, key and environment decide whether updating is
 * on, which launch flags count and which URL is used for the feed. A BundleInfo built here goes to
 * a free function such as hasUpdateConfiguration, environmentOf or feedUrlString. The URL cases
 * also need an in-memory defaults store, because the installation identifier is read from there
 * and added as the query. The store is checked again afterwards, to show that the stored value was
 * left alone.
 */
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/updates/UpdateBuildConstants.h"
#include "platform/updates/UpdateConfiguration.h"

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::updates;

namespace {

// 31, 32 and 33 bytes all encode to 44 base64 characters, so the length of the text could not tell
// these keys apart; the decoded length must be 32.
const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());
const QString key31 = QString::fromLatin1(QByteArray(31, 'k').toBase64());
const QString key33 = QString::fromLatin1(QByteArray(33, 'k').toBase64());
const QString official = QStringLiteral("https://%1/vanto/appcast.xml")
                             .arg(QLatin1String(build::officialUpdateHost));
const QString devFeed = QStringLiteral("http://127.0.0.1:8766/appcast.xml");
// The capitals matter: the URL must carry the identifier in lower case while the stored text stays
// as it is.
const QString storedId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

BundleInfo info(const QString &feed, const QString &key, const char *environment = nullptr)
{
    BundleInfo result{feed, key, std::nullopt};
    // A null environment stays nullopt, which counts as production just as "prod" does.
    if (environment)
        result.environment = QString::fromLatin1(environment);
    return result;
}

} // namespace

TEST(UpdateConfigurationTest, AcceptsOnlyTheFeedsAndKeysTheRulesAllow)
{
    const QString officialHost = QLatin1String(build::officialUpdateHost);
    struct Case {
        const char *what;
        BundleInfo info;
        bool valid;
    };
    // Most refused rows change one thing in an accepted row, so a failure points to one rule. The
    // official host is held to its own path, /vanto/appcast.xml, while another https host is not;
    // its name is in capitals there, so the refusal must not depend on case. Development turns the
    // choice round: the loopback feed passes and even the official https feed is refused.
    const Case cases[] = {
        {"the official feed", info(official, key32), true},
        {"another https host", info(QStringLiteral("https://feeds.example.org/x.xml"), key32), true},
        {"a 31-byte key", info(official, key31), false},
        {"a 33-byte key", info(official, key33), false},
        {"a key that is not base64", info(official, QStringLiteral("not*base64!")), false},
        {"no key", BundleInfo{official, std::nullopt, std::nullopt}, false},
        {"no feed", BundleInfo{std::nullopt, key32, std::nullopt}, false},
        {"/appcast.xml on the official host",
         info(QStringLiteral("https://%1/appcast.xml").arg(officialHost.toUpper()), key32), false},
        {"plain http in production", info(QStringLiteral("http://feeds.example.org/a.xml"), key32),
         false},
        {"no host", info(QStringLiteral("https:///appcast.xml"), key32), false},
        {"the loopback feed in production", info(devFeed, key32), false},
        {"the loopback feed in development", info(devFeed, key32, "dev"), true},
        {"https in development", info(official, key32, "dev"), false},
        {"another port in development",
         info(QStringLiteral("http://127.0.0.1:8767/appcast.xml"), key32, "dev"), false},
        {"another path in development",
         info(QStringLiteral("http://127.0.0.1:8766/feed.xml"), key32, "dev"), false},
        {"localhost in development",
         info(QStringLiteral("http://localhost:8766/appcast.xml"), key32, "dev"), false},
        {"a user in development",
         info(QStringLiteral("http://me@127.0.0.1:8766/appcast.xml"), key32, "dev"), false},
        {"\"prod\" is production", info(devFeed, key32, "prod"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasUpdateConfiguration(c.info), c.valid) << c.what;
}

TEST(UpdateConfigurationTest, DevelopmentFlagsCountOnlyInDevelopment)
{
    const QStringList both{QStringLiteral("vanto"), QStringLiteral("--nimbravanto-dev-check-update"),
                           QStringLiteral("--nimbravanto-dev-baseline")};
    const auto dev = launchFlags(Environment::Development, both);
    EXPECT_TRUE(dev.checkAtLaunch);
    EXPECT_TRUE(dev.baseline);
    // The same arguments yield nothing in production: the environment decides, not the command
    // line.
    const auto prod = launchFlags(Environment::Production, both);
    EXPECT_FALSE(prod.checkAtLaunch);
    EXPECT_FALSE(prod.baseline);
    // A flag must match the whole argument; with "=1" appended it does not count.
    const auto partial = launchFlags(Environment::Development,
                                     {QStringLiteral("--nimbravanto-dev-baseline=1")});
    EXPECT_FALSE(partial.baseline);
    EXPECT_EQ(environmentOf(info(devFeed, key32, "dev")), Environment::Development);
    EXPECT_EQ(environmentOf(info(devFeed, key32)), Environment::Production);
}

TEST(UpdateConfigurationTest, TheIdentifierGoesOnlyOnTheExactOfficialFeedInProduction)
{
    struct Case {
        const char *what;
        BundleInfo info;
        bool identify;
        QString expected;
    };
    const QString lower = storedId.toLower();
    // Port 443 is the https default, so that row names the same server, yet its URL goes out
    // unchanged, as do those with a query or fragment: the feed must match exactly. The
    // development row shows that the environment alone is enough to withhold the identifier.
    const Case cases[] = {
        {"official, identified", info(official, key32), true, official + QLatin1Char('?') + lower},
        {"official, not identified", info(official, key32), false, official},
        {"official with a port", info(QStringLiteral("https://%1:443/vanto/appcast.xml")
                                          .arg(QLatin1String(build::officialUpdateHost)),
                                      key32),
         true,
         QStringLiteral("https://%1:443/vanto/appcast.xml")
             .arg(QLatin1String(build::officialUpdateHost))},
        {"official with a query", info(official + QStringLiteral("?a=1"), key32), true,
         official + QStringLiteral("?a=1")},
        {"official with a fragment", info(official + QStringLiteral("#f"), key32), true,
         official + QStringLiteral("#f")},
        {"another host", info(QStringLiteral("https://feeds.example.org/vanto/appcast.xml"), key32),
         true, QStringLiteral("https://feeds.example.org/vanto/appcast.xml")},
        {"development", info(official, key32, "dev"), true, official},
    };
    for (const Case &c : cases) {
        // A new store for each row, so nothing one row writes can affect the next.
        MemoryUserDefaults defaults;
        defaults.setString(InstallationIdentity::key, storedId);
        EXPECT_EQ(feedUrlString(c.info, c.identify, defaults), c.expected) << c.what;
        EXPECT_EQ(defaults.string(InstallationIdentity::key), storedId) << c.what;
    }
}

TEST(UpdateConfigurationTest, AMalformedIdentifierIsNeitherSentNorReplaced)
{
    // Three ways to be malformed: free text, a UUID whose version digit is 3 where storedId has 4
    // (369f against 469F), and a number instead of a string.
    for (const QVariant &stored : {QVariant(QStringLiteral("not-an-id")),
                                   QVariant(QStringLiteral("0f8fad5b-d9cb-369f-a165-70867728950e")),
                                   QVariant(qlonglong(7))}) {
        MemoryUserDefaults defaults;
        defaults.setObject(InstallationIdentity::key, stored);
        EXPECT_EQ(feedUrlString(info(official, key32), true, defaults), official) << stored.toString().toStdString();
        EXPECT_EQ(defaults.object(InstallationIdentity::key), stored);
    }
}

TEST(UpdateConfigurationTest, AMissingIdentifierIsCreatedOnceAndKept)
{
    MemoryUserDefaults defaults;
    InstallationIdentity identity(defaults);
    // The store is still empty, so this call must create the identifier and save it; the second
    // call below must return the same one.
    const auto first = identity.value();
    // Stops the test on failure, because the next lines dereference the value.
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(InstallationIdentity::isWellFormed(*first));
    EXPECT_EQ(*first, first->toLower());
    EXPECT_EQ(identity.value(), first);
    EXPECT_EQ(defaults.string(InstallationIdentity::key), first);
}

TEST(UpdateConfigurationTest, TheBuildWithoutAFeedHasNoUpdateChannel)
{
    // The test build sets no feed: updating stays off.
    EXPECT_FALSE(hasUpdateConfiguration(buildBundleInfo()));
}
