/*
 * Checks text lookup and printf-style formatting. A lookup tries the table, then the given
 * default, then returns the key itself; a table that cannot be read acts as an empty one.
 * Formatting is a separate step that fills a template, translated or not, from a list of typed
 * arguments. L10n and L10nFormat are the shortcuts that use the built-in table.
 */
#include "app/Models/LocalizationManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

TEST(LocalizationManager, LooksTextsUpWithDefaults)
{
    const LocalizationManager manager(QHash<QString, QString>{
        {"greeting.hello", "Hi there"},
        {"echo.key", "echo.key"},
    });
    EXPECT_EQ(manager.effectiveLanguageCode(), "en");
    EXPECT_EQ(manager.localized("greeting.hello", QString("Hello")), "Hi there");
    EXPECT_EQ(manager.localized("greeting.hello", std::nullopt), "Hi there");
    EXPECT_EQ(manager.localized("missing.key", QString("Fallback")), "Fallback");
    EXPECT_EQ(manager.localized("missing.key", std::nullopt), "missing.key");
    // An entry that is the key itself counts as missing.
    EXPECT_EQ(manager.localized("echo.key", QString("Echo")), "Echo");
    EXPECT_EQ(manager.localized("echo.key", std::nullopt), "echo.key");
}

TEST(LocalizationManager, TheBuiltInTableIsFound)
{
    // Without a default only the built-in table can supply this text.
    EXPECT_EQ(L10n("settings.privacy_security"), "Privacy & Security");
    EXPECT_EQ(L10n("no.such.key", "Default"), "Default");
    // The default serves as the template here, and the arguments after it fill its placeholders in
    // order.
    EXPECT_EQ(L10nFormat("no.such.key", "%d of %@", 3, "ten"), "3 of ten");
    EXPECT_EQ(L10n("no.such.key"), "no.such.key");
}

TEST(LocalizationManager, MissingOrMalformedTablesLeaveTheDefaults)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.json");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first pair is well formed, but the error after it voids the whole table: a.b must give
    // Default, not x.
    file.write("{\"a.b\": \"x\", oops");
    // Closing flushes the buffered bytes, so the manager reads them from disk.
    file.close();
    for (const QString &path : {broken, dir.filePath("absent.json")}) {
        const LocalizationManager manager(path);
        EXPECT_EQ(manager.localized("a.b", QString("Default")), "Default");
    }
}

TEST(LocalizationManager, FormatsPrintfStyleWithUsConventions)
{
    // Halves round to the even digit: 12.25 becomes 12.2 and 10.5 becomes 10. A placeholder
    // without an argument leaves nothing, and a lone percent sign at the end stays. Widths include
    // the sign, so %+05d turns 42 into +0042 and %08.2f gives the eight characters -0003.14.
    const struct {
        const char *templ;
        QList<LocalizationManager::Argument> args;
        QString expected;
    } cases[] = {
        {"%d files (%@)", {5, QString("a, b")}, "5 files (a, b)"},
        {"%ld of %lu", {qint64(1234567), quint64(9)}, "1234567 of 9"},
        {"%.1f%% done", {12.25}, "12.2% done"},
        {"%.0f", {10.5}, "10"},
        {"%2$@ before %1$@", {QString("one"), QString("two")}, "two before one"},
        {"%@ and %@", {QString("only")}, "only and "},
        {"%5d|%-3@|", {42, QString("x")}, "   42|x  |"},
        {"100%", {}, "100%"},
        {"%s", {"bytes"}, "bytes"},
        {"%@", {7}, "7"},
        {"%@", {2.5}, "2.5"},
        {"%+05d|%03d|%x|%X", {42, -7, 255, 255}, "+0042|-07|ff|FF"},
        {"%08.2f|%e", {-3.14159, 1234.5}, "-0003.14|1.234500e+03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_EQ(LocalizationManager::format(QString::fromLatin1(c.templ), c.args), c.expected);
    }
    EXPECT_EQ(L10nFormat("files.copied_partial", QString("Copied %d of %d files"), 2, 5), "Copied 2 of 5 files");
}

TEST(LocalizationManager, ATranslatedTemplateStillTakesItsArgumentsInOrder)
{
    // The table's template replaces the default but has the same two placeholders, so 2 and 5
    // still land in that order.
    const LocalizationManager manager(QHash<QString, QString>{{"files.copied_partial", "%d/%d copied"}});
    const QString templ = manager.localized("files.copied_partial", QString("Copied %d of %d files"));
    EXPECT_EQ(LocalizationManager::format(templ, {2, 5}), "2/5 copied");
}
