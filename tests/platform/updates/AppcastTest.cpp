/*
 * Runs the appcast parser on small hand-built feeds and expects either the newest item or an error
 * text. Version parsing and comparison are then tested on their own. feed() supplies the channel
 * around what item() builds, including the namespace that item()'s version element needs.
 */
#include "platform/updates/Appcast.h"

#include <gtest/gtest.h>

using namespace vanto::updates;

namespace {

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:nv=\"http://example.org/nv\"><channel><title>Vanto</title>"
        + items + "</channel></rss>";
}

QByteArray item(const QByteArray &version, const QByteArray &link)
{
    return "<item><title>v</title><nv:shortVersionString>" + version
        + "</nv:shortVersionString><link>" + link + "</link></item>";
}

} // namespace

TEST(AppcastTest, TheNewestItemWinsWhateverItsPlace)
{
    // As numbers 10 is above 9, so 1.10 beats 1.9.9, while a comparison as text would pick 1.9.9.
    // The winner stands in the middle, so taking the first or the last item fails too.
    const auto result = parseAppcast(feed(item("1.2.0", "https://nimbravanto.app/r/120")
                                          + item("1.10", "https://nimbravanto.app/r/110")
                                          + item("1.9.9", "https://nimbravanto.app/r/199")));
    ASSERT_TRUE(result.newest.has_value()) << result.error.toStdString();
    EXPECT_EQ(result.newest->version, QStringLiteral("1.10"));
    EXPECT_EQ(result.newest->link, QUrl(QStringLiteral("https://nimbravanto.app/r/110")));
}

TEST(AppcastTest, BadFeedsAreErrors)
{
    struct Case {
        const char *what;
        QByteArray xml;
    };
    // The cut at 90 bytes falls inside the channel title, before any item. The last three are
    // well-formed XML and fail on the version alone.
    const Case cases[] = {
        {"not XML", "{\"version\": \"9.9\"}"},
        {"cut short", feed(item("2.0", "https://x.example/")).left(90)},
        {"no versions", feed("<item><title>nothing</title></item>")},
        {"empty", ""},
        {"a version that does not parse", feed(item("2.0-beta", "https://x.example/"))},
        {"a version with too many parts", feed(item("1.2.3.4.5", "https://x.example/"))},
        {"a huge number", feed(item("99999999999", "https://x.example/"))},
    };
    for (const Case &c : cases) {
        const auto result = parseAppcast(c.xml);
        EXPECT_FALSE(result.newest.has_value()) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
    }
}

TEST(AppcastTest, VersionsCompareByNumberWithMissingPartsAsZero)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    const Case cases[] = {{"1.0", "1.0.0", 0}, {"1.10", "1.9", 1}, {"2", "10", -1},
                          {"1.0.1", "1.0", 1}, {" 1.2 ", "1.2", 0}};
    for (const Case &c : cases) {
        const auto a = parseVersion(QString::fromLatin1(c.a));
        const auto b = parseVersion(QString::fromLatin1(c.b));
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        const int result = compareVersions(*a, *b);
        // Reduces the result to -1, 0 or 1, so only its sign counts and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
    for (const char *bad : {"", "1..2", "a.b", "1.-2", "+1"})
        EXPECT_FALSE(parseVersion(QString::fromLatin1(bad)).has_value()) << bad;
}
