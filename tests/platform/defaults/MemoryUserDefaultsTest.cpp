/*
 * Checks an in-memory settings store from three sides: strict lookups against converting ones,
 * registered defaults beneath set values, and writes that are refused without a signal. Each test
 * builds its own store, so no value carries over from one to the next.
 */
#include "platform/defaults/MemoryUserDefaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;

TEST(MemoryUserDefaults, LookupsTellKindsApart)
{
    MemoryUserDefaults defaults;
    defaults.setBool("flag", true);
    defaults.setInteger("one", 1);
    defaults.setDouble("half", 0.5);
    defaults.setString("text", "true");
    defaults.setStringList("list", {"a", "b"});

    EXPECT_TRUE(defaults.isStoredBool("flag"));
    EXPECT_FALSE(defaults.isStoredBool("one"));
    // A strict lookup gives nullopt when the kind differs, so 1 is not a bool, true is not an
    // integer and 0.5 is not rounded to one.
    EXPECT_EQ(defaults.storedBool("one"), std::nullopt);
    EXPECT_EQ(defaults.storedInteger("flag"), std::nullopt);
    EXPECT_EQ(defaults.storedInteger("one"), 1);
    EXPECT_EQ(defaults.storedInteger("half"), std::nullopt);

    // Converting reads go between numbers but never parse text.
    EXPECT_TRUE(defaults.boolValue("one"));
    // 0.5 counts as true because it is not zero; cutting it down to an integer first would give 0
    // and so false.
    EXPECT_TRUE(defaults.boolValue("half"));
    EXPECT_FALSE(defaults.boolValue("text"));
    EXPECT_FALSE(defaults.boolValue("missing"));
    EXPECT_EQ(defaults.integer("flag"), 1);
    EXPECT_EQ(defaults.integer("text"), 0);
    EXPECT_EQ(defaults.integer("missing"), 0);

    EXPECT_EQ(defaults.string("text"), QString("true"));
    EXPECT_EQ(defaults.string("one"), std::nullopt);
    EXPECT_EQ(defaults.stringList("list"), QStringList({"a", "b"}));
    EXPECT_EQ(defaults.stringList("text"), std::nullopt);
}

TEST(MemoryUserDefaults, RegisteredDefaultsSitUnderUserValues)
{
    MemoryUserDefaults defaults;
    defaults.registerDefaults({{"key", 5}, {"other", "x"}});
    EXPECT_TRUE(defaults.objectExists("key"));
    EXPECT_EQ(defaults.storedInteger("key"), 5);
    // Registered values can be read like set ones but are not part of what would be persisted.
    EXPECT_TRUE(defaults.persistentValues().isEmpty());

    defaults.setInteger("key", 7);
    EXPECT_EQ(defaults.storedInteger("key"), 7);
    defaults.removeObject("key");
    // Removing drops only the 7 that was set, so the registered 5 shows through again.
    EXPECT_EQ(defaults.storedInteger("key"), 5);
}

TEST(MemoryUserDefaults, UnsupportedValuesAreIgnoredAndChangesAreSignalled)
{
    MemoryUserDefaults defaults;
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setObject("bytes", QByteArray("raw"));
    defaults.setObject("nan", std::nan(""));
    // One unsupported value inside is enough to refuse the whole map.
    defaults.setObject("nested", QVariantMap{{"inner", QByteArray("raw")}});
    EXPECT_FALSE(defaults.objectExists("bytes"));
    EXPECT_FALSE(defaults.objectExists("nan"));
    EXPECT_FALSE(defaults.objectExists("nested"));
    // Refused writes must stay silent; the count of 1 below then belongs to setDate alone.
    EXPECT_EQ(spy.count(), 0);

    const QDateTime when = QDateTime::fromString("2024-03-01T10:00:00.123+02:00", Qt::ISODateWithMs);
    defaults.setDate("when", when);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "when");
    EXPECT_EQ(defaults.date("when"), when.toUTC());
    // QDateTime compares instants, so the equality above would also hold for a value kept at
    // +02:00; the time spec needs its own check. Here 10:00:00.123+02:00 reads back as
    // 08:00:00.123 UTC.
    EXPECT_EQ(defaults.date("when")->timeSpec(), Qt::UTC);
}
