/*
 * Checks which addresses the program's outgoing links resolve to, and how third-party licence
 * texts are joined. The link tests build a configuration from JSON bytes and compare each resolved
 * link with its built-in fallback, so a refused address shows up as the fallback and not as an
 * error. The shared configuration is held to the same built-in values. The licence test writes
 * small files to a temporary folder first, then reads the texts kept in Qt resources.
 */
#include "platform/links/ExternalLinks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;
using Link = ExternalLinksConfiguration::Link;

namespace {

QByteArray configWithContact(const QByteArray &contact, const QByteArray &hosts)
{
    // The contact is quoted here but hosts is pasted in as raw JSON, so a case can pass an array
    // or a bare string. Empty hosts leaves the key out altogether, which differs from passing
    // "[]".
    return "{\"externalLinks\": {\"contact\": \"" + contact + "\"}"
        + (hosts.isEmpty() ? QByteArray() : ", \"allowedExternalHosts\": " + hosts) + "}";
}

} // namespace

TEST(ExternalLinksTest, AConfiguredLinkIsUsedOnlyWhenItPassesTheAllowList)
{
    const QUrl fallback = ExternalLinksConfiguration::fallback(Link::Contact);
    struct Case {
        const char *what;
        QByteArray contact;
        QByteArray hosts;
        bool used;
    };
    // The two single-string cases belong together: a string in place of the array does not admit
    // the host it names, yet a built-in host still passes, so a malformed list counts as no list.
    const Case cases[] = {
        {"https on an allowed host", "https://help.example.org/c", "[\"help.example.org\"]", true},
        {"http", "http://help.example.org/c", "[\"help.example.org\"]", false},
        {"an upper-case host", "https://HELP.Example.ORG/c", "[\"help.example.org\"]", true},
        {"an upper-case allowed host", "https://help.example.org/c", "[\"HELP.example.org\"]", true},
        {"port 443", "https://help.example.org:443/c", "[\"help.example.org\"]", true},
        {"port 8443", "https://help.example.org:8443/c", "[\"help.example.org\"]", false},
        {"a user name", "https://me@help.example.org/c", "[\"help.example.org\"]", false},
        {"a host outside the list", "https://evil.example.net/c", "[\"help.example.org\"]", false},
        {"an empty list", "https://help.example.org/c", "[]", false},
        {"the hosts as a single string", "https://help.example.org/c", "\"help.example.org\"",
         false},
        {"the built-in hosts as a single string", "https://nimbravanto.app/other/",
         "\"help.example.org\"", true},
        {"no list: the built-in hosts", "https://nimbravanto.app/other/", "", true},
        {"not an address", "https://", "[\"help.example.org\"]", false},
    };
    for (const Case &c : cases) {
        const ExternalLinksConfiguration config(configWithContact(c.contact, c.hosts));
        // QUrl lowercases the host as it parses, so the upper-case case compares equal, while an
        // explicit port 443 stays part of the expected address.
        const QUrl expected = c.used ? QUrl(QString::fromUtf8(c.contact)) : fallback;
        EXPECT_EQ(config.url(Link::Contact), expected) << c.what;
        // The other links were not configured: each is its own fallback.
        EXPECT_EQ(config.url(Link::Terms), ExternalLinksConfiguration::fallback(Link::Terms));
    }
}

TEST(ExternalLinksTest, NoResourceOrABadOneGivesTheBuiltInLinks)
{
    // In the last input the contact is a string on a host accepted without a list, yet its
    // fallback is expected: the number given for website discards the whole configuration.
    for (const QByteArray &json :
         {QByteArray(), QByteArray("not json"), QByteArray("[1, 2]"),
          QByteArray("{\"externalLinks\": {\"website\": 5, \"contact\": \"https://nimbravanto.app/x\"}}")}) {
        const ExternalLinksConfiguration config(json);
        for (Link link : {Link::Website, Link::Contact, Link::Coffee, Link::Terms, Link::Privacy}) {
            EXPECT_EQ(config.url(link), ExternalLinksConfiguration::fallback(link)) << json.data();
            EXPECT_EQ(config.url(link).scheme(), QStringLiteral("https"));
        }
    }
}

TEST(ExternalLinksTest, TheShippedConfigurationIsReadAndAllowed)
{
    const auto &shared = ExternalLinksConfiguration::shared();
    EXPECT_EQ(shared.allowedHosts(), ExternalLinksConfiguration::builtInHosts());
    EXPECT_EQ(shared.url(Link::Coffee), ExternalLinksConfiguration::fallback(Link::Coffee));
}

TEST(ExternalLinksTest, LicenceTextsSkipUnreadableAndNonUtf8Files)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file closes when the lambda returns, so its bytes are on disk before they are read.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name + QStringLiteral(".txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("A"), "Alpha licence \xc3\xa9");
    // A lone 0xe9 followed by a space is not valid UTF-8, whereas 0xc3 0xa9 above encodes one
    // letter.
    write(QStringLiteral("Bad"), "Latin-1 \xe9 text");
    write(QStringLiteral("C"), "Gamma licence");

    // Skipped names leave no gap: four names give two texts with a single blank line between them.
    EXPECT_EQ(thirdPartyLicenseText(dir.path(), {QStringLiteral("A"), QStringLiteral("Bad"),
                                                 QStringLiteral("Missing"), QStringLiteral("C")}),
              QStringLiteral("Alpha licence \u00e9\n\nGamma licence"));
    // With no readable text at all, the result is a built-in notice, the same for a bad file as
    // for a missing one.
    const QString builtIn = thirdPartyLicenseText(dir.path(), {QStringLiteral("Bad")});
    EXPECT_TRUE(builtIn.startsWith(QStringLiteral("Qt \u2014 https://"))) << builtIn.toStdString();
    EXPECT_EQ(thirdPartyLicenseText(dir.path(), {QStringLiteral("Missing")}), builtIn);

    ensureLinkResources();
    const QString shipped =
        thirdPartyLicenseText(QStringLiteral(":/ThirdPartyLicenses"), thirdPartyComponents());
    // Equality would mean that no shipped text could be read.
    EXPECT_NE(shipped, builtIn);
    EXPECT_TRUE(shipped.contains(QStringLiteral("LGPL")));
}
