#include "platform/defaults/JsonUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>

#include <sys/stat.h>

using namespace vanto;

namespace {

class JsonUserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("com.nimbra.vanto/defaults.json"); }

    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readFile(const QString &which = {}) const
    {
        QFile file(which.isEmpty() ? path() : which);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    QJsonObject storedEntries() const
    {
        return QJsonDocument::fromJson(readFile()).object().value("values").toObject();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(JsonUserDefaultsTest, EveryKindRoundTripsThroughTheFile)
{
    const QDateTime when = QDateTime::fromString("2024-02-29T23:59:58.125+05:30", Qt::ISODateWithMs);
    const QVariantMap nested{{"flag", false},
                             {"count", qlonglong(3)},
                             {"names", QStringList{"a", "b"}},
                             {"mixed", QVariantList{qlonglong(1), "x", true}},
                             {"inner", QVariantMap{{"at", when.toUTC()}}}};
    {
        JsonUserDefaults defaults(path());
        defaults.setBool("bool", true);
        defaults.setInteger("one", 1);
        defaults.setInteger("max", std::numeric_limits<qint64>::max());
        defaults.setInteger("min", std::numeric_limits<qint64>::min());
        defaults.setDouble("double", 0.1);
        defaults.setDouble("wholeDouble", 2.0);
        defaults.setString("text", QString::fromUtf8("h\u00e9llo \"\n\u2318"));
        defaults.setStringList("list", {"x", "", "z"});
        defaults.setStringList("emptyList", {});
        defaults.setDictionary("dict", nested);
        defaults.setDate("date", when);
        EXPECT_TRUE(defaults.lastWriteSucceeded());
    }

    JsonUserDefaults reread(path());
    EXPECT_TRUE(reread.loadedCleanly());
    EXPECT_TRUE(reread.isStoredBool("bool"));
    EXPECT_EQ(reread.storedBool("bool"), true);
    EXPECT_FALSE(reread.isStoredBool("one"));
    EXPECT_EQ(reread.storedInteger("one"), 1);
    EXPECT_EQ(reread.storedInteger("max"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reread.storedInteger("min"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reread.storedDouble("double"), 0.1);
    EXPECT_EQ(reread.kind("wholeDouble"), UserDefaults::Kind::Double);
    EXPECT_EQ(reread.string("text"), QString::fromUtf8("h\u00e9llo \"\n\u2318"));
    EXPECT_EQ(reread.stringList("list"), QStringList({"x", "", "z"}));
    EXPECT_EQ(reread.stringList("emptyList"), QStringList());
    EXPECT_EQ(reread.dictionary("dict"), nested);
    EXPECT_EQ(reread.date("date"), when);
    EXPECT_EQ(reread.date("date")->timeSpec(), Qt::UTC);
    EXPECT_EQ(reread.persistentValues().size(), 11);
}

TEST_F(JsonUserDefaultsTest, MissingFileGivesRegisteredDefaultsAndIsCreatedOnlyByAWrite)
{
    JsonUserDefaults defaults(path());
    defaults.registerDefaults({{"registered", true}});
    EXPECT_TRUE(defaults.loadedCleanly());
    EXPECT_EQ(defaults.storedBool("registered"), true);
    EXPECT_FALSE(QFile::exists(path()));

    defaults.setBool("registered", false);
    EXPECT_TRUE(QFile::exists(path()));
    // Registered defaults are never written.
    EXPECT_EQ(storedEntries().keys(), QStringList{"registered"});
    defaults.removeObject("registered");
    EXPECT_EQ(defaults.storedBool("registered"), true);
    EXPECT_TRUE(storedEntries().isEmpty());
}

TEST_F(JsonUserDefaultsTest, CorruptFileGivesDefaultsAndStaysUntilAWrite)
{
    const QByteArray tooLarge = "{\"values\":{}," + QByteArray(JsonUserDefaults::maxFileBytes, ' ') + "}";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("\x00\xff{not json", 11)},
        {"truncated", R"({"version":1,"values":{"a":{"type":"bool","value":tr)"},
        {"array root", R"([1,2,3])"},
        {"values not an object", R"({"version":1,"values":[]})"},
        {"no values", R"({"hotKeyKeyCode":5})"},
        {"too large", tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        JsonUserDefaults defaults(path());
        defaults.registerDefaults({{"key", qlonglong(7)}});
        EXPECT_FALSE(defaults.loadedCleanly());
        EXPECT_EQ(defaults.storedInteger("key"), 7);
        EXPECT_TRUE(defaults.persistentValues().isEmpty());
        defaults.removeObject("absent");
        EXPECT_EQ(readFile(), c.bytes);

        // The first write keeps the damaged file aside, replacing an older one; later writes
        // leave it alone.
        {
            QFile older(defaults.damagedFilePath());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("an older damaged file");
        }
        defaults.setInteger("key", 8);
        EXPECT_EQ(storedEntries().value("key").toObject().value("value").toInteger(), 8);
        EXPECT_EQ(JsonUserDefaults(path()).storedInteger("key"), 8);
        EXPECT_EQ(readFile(defaults.damagedFilePath()), c.bytes);
        defaults.setInteger("key", 9);
        EXPECT_EQ(readFile(defaults.damagedFilePath()), c.bytes);
        QFile::remove(defaults.damagedFilePath());
    }
}

TEST_F(JsonUserDefaultsTest, AStoreReadCleanlyKeepsNoDamagedCopy)
{
    writeFile(R"({"version":1,"values":{"key":{"type":"integer","value":1}}})");
    JsonUserDefaults defaults(path());
    ASSERT_TRUE(defaults.loadedCleanly());
    defaults.setInteger("key", 2);
    EXPECT_FALSE(QFile::exists(defaults.damagedFilePath()));
}

// A FIFO used to stop the start for good (and a device was written through): anything but a
// regular file is neither read nor written, and the log says so once.
TEST_F(JsonUserDefaultsTest, APathThatIsNotARegularFileIsNeitherReadNorWritten)
{
    static int warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtWarningMsg)
            ++warnings;
    });
    const struct {
        const char *name;
        std::function<bool(const QString &)> make;
    } cases[] = {
        {"fifo", [](const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"folder", [](const QString &at) { return QDir().mkpath(at); }},
        {"device", [](const QString &at) { return QFile::link(QStringLiteral("/dev/zero"), at); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(path()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(path()).absolutePath());
        ASSERT_TRUE(c.make(path()));
        const QFileInfo before(path());
        warnings = 0;

        // Opened on a thread of its own, so that a store that waits on the path cannot hang the test.
        QThread *testThread = QThread::currentThread();
        auto opened = std::async(std::launch::async, [&] {
            auto store = std::make_unique<JsonUserDefaults>(path());
            store->moveToThread(testThread);
            return store;
        });
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Free the blocked reader before failing.
            QFile writer(path());
            (void)writer.open(QIODevice::WriteOnly);
            FAIL() << "opening the store waited on the path";
        }
        const std::unique_ptr<JsonUserDefaults> defaults = opened.get();
        EXPECT_FALSE(defaults->loadedCleanly());
        EXPECT_FALSE(defaults->isWritable());
        defaults->setBool("kept", true);
        defaults->setInteger("also", 3);
        EXPECT_EQ(defaults->storedBool("kept"), true);
        EXPECT_FALSE(defaults->lastWriteSucceeded());
        EXPECT_EQ(warnings, 1);

        const QFileInfo after(path());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_FALSE(QFile::exists(defaults->damagedFilePath()));
    }
    qInstallMessageHandler(previous);
}

TEST_F(JsonUserDefaultsTest, MalformedEntriesFallBackPerKeyAndSurviveWrites)
{
    writeFile(R"({"version":1,"values":{
        "good": {"type":"bool","value":true},
        "boolAsText": {"type":"bool","value":"yes"},
        "fraction": {"type":"integer","value":1.5},
        "huge": {"type":"integer","value":1e300},
        "hugeLiteral": {"type":"integer","value":100000000000000000000000000000},
        "badDate": {"type":"date","value":"yesterday"},
        "listWithNumber": {"type":"textList","value":["a",1]},
        "dictWithBadMember": {"type":"dictionary","value":{"a":{"type":"bool","value":1}}},
        "unknownType": {"type":"data","value":"AAEC"},
        "notAnEntry": 5,
        "integralDouble": {"type":"integer","value":64.0}
    }})");
    JsonUserDefaults defaults(path());
    defaults.registerDefaults({{"boolAsText", true}, {"huge", qlonglong(128)}});
    EXPECT_TRUE(defaults.loadedCleanly());
    EXPECT_EQ(defaults.storedBool("good"), true);
    EXPECT_EQ(defaults.storedInteger("integralDouble"), 64);
    // Skipped entries read the registered default, or nothing.
    EXPECT_EQ(defaults.storedBool("boolAsText"), true);
    EXPECT_EQ(defaults.storedInteger("huge"), 128);
    for (const char *key : {"fraction", "hugeLiteral", "badDate", "listWithNumber", "dictWithBadMember",
                            "unknownType", "notAnEntry"}) {
        EXPECT_FALSE(defaults.objectExists(key)) << key;
    }

    const QJsonObject before = storedEntries();
    defaults.setBool("fraction", true);
    const QJsonObject after = storedEntries();
    EXPECT_EQ(after.value("unknownType"), before.value("unknownType"));
    EXPECT_EQ(after.value("notAnEntry"), before.value("notAnEntry"));
    EXPECT_EQ(after.value("fraction").toObject().value("type").toString(), "bool");
}

TEST_F(JsonUserDefaultsTest, WritesReplaceTheFileAtomically)
{
    JsonUserDefaults defaults(path());
    defaults.setString("text", "first");
    const QByteArray first = readFile();

    // A reader that opened the file before the write still sees the whole old file.
    QFile reader(path());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    defaults.setString("text", "second");
    EXPECT_EQ(reader.readAll(), first);
    EXPECT_EQ(JsonUserDefaults(path()).string("text"), QString("second"));
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files), QStringList{"defaults.json"});
}

TEST_F(JsonUserDefaultsTest, FailedWriteKeepsTheValueInMemoryAndTheOldFile)
{
    // A directory where the file should be makes every write fail.
    QDir().mkpath(path());
    JsonUserDefaults defaults(path());
    defaults.setBool("flag", true);
    EXPECT_FALSE(defaults.lastWriteSucceeded());
    EXPECT_EQ(defaults.storedBool("flag"), true);
}

TEST(UserDefaultsPlainJson, ParsesPlainJsonIntoStoreKinds)
{
    const auto values = UserDefaults::parsePlainJson(
        R"({"b":true,"i":64,"d":0.5,"t":"x","l":["a","b"],"m":{"n":1},"mixed":[1,"a"]})");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->value("b").typeId(), QMetaType::Bool);
    EXPECT_EQ(values->value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(values->value("d").typeId(), QMetaType::Double);
    EXPECT_EQ(values->value("l").typeId(), QMetaType::QStringList);
    EXPECT_EQ(values->value("m").toMap().value("n").typeId(), QMetaType::LongLong);
    EXPECT_EQ(values->value("mixed").typeId(), QMetaType::QVariantList);

    EXPECT_FALSE(UserDefaults::parsePlainJson("[1]"));
    EXPECT_FALSE(UserDefaults::parsePlainJson("{"));
    EXPECT_FALSE(UserDefaults::parsePlainJson(R"({"n":null})"));
}
