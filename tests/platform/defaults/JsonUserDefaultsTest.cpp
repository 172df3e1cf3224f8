/*
 * Exercises a settings store kept in one JSON file, from the outside: values go in through the
 * typed setters, then are read back by a second store on the same path or straight from the raw
 * file. A store reads the file when it is constructed and tries to write it at each change. The
 * tests about failing writes share one routine that turns a fault on and off around the changes,
 * and they run it with a size limit, a folder in the file's place and a full tmpfs. Tests that
 * need a mount start this same program again in its own namespace, with an environment variable
 * telling the child to do the real work.
 */
#include "platform/defaults/JsonUserDefaults.h"

#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vanto;

namespace {

// Gives each test a temporary folder of its own, which QTemporaryDir removes with the fixture, so
// nothing stored by one test is seen by the next.
class JsonUserDefaultsTest : public ::testing::Test {
protected:
    // The subfolder does not exist at first. Tests that open a store without calling writeFile()
    // therefore also rely on the store to create the folder at its first write.
    QString path() const { return m_dir.filePath("com.nimbra.vanto/defaults.json"); }

    // A failed assertion returns from this helper only, and the calling test goes on. The bytes
    // are complete on disk once the QFile is closed at the end of the scope.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An empty argument means the store's own file. A file that cannot be opened gives empty
    // bytes, the same as an empty file.
    QByteArray readFile(const QString &which = {}) const
    {
        QFile file(which.isEmpty() ? path() : which);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Parses the file without the store, so that a check on disk contents does not depend on the
    // code under test. A missing or unparsable file also gives an empty object, so emptiness alone
    // does not prove that the file is there.
    QJsonObject storedEntries() const
    {
        return QJsonDocument::fromJson(readFile()).object().value("values").toObject();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(JsonUserDefaultsTest, EveryKindRoundTripsThroughTheFile)
{
    // A leap day, milliseconds and an offset that is not a whole hour: in UTC this is 18:29:58.125
    // on the same day.
    const QDateTime when = QDateTime::fromString("2024-02-29T23:59:58.125+05:30", Qt::ISODateWithMs);
    const QVariantMap nested{{"flag", false},
                             {"count", qlonglong(3)},
                             {"names", QStringList{"a", "b"}},
                             {"mixed", QVariantList{qlonglong(1), "x", true}},
                             {"inner", QVariantMap{{"at", when.toUTC()}}}};
    {
        // The inner scope destroys the writing store before the file is read again, so what is
        // found below must come from disk.
        JsonUserDefaults defaults(path());
        defaults.setBool("bool", true);
        defaults.setInteger("one", 1);
        // The extremes of qint64 need more than the 53 bits of precision a double has, so they
        // come back exact only if they never pass through one.
        defaults.setInteger("max", std::numeric_limits<qint64>::max());
        defaults.setInteger("min", std::numeric_limits<qint64>::min());
        defaults.setDouble("double", 0.1);
        // 2.0 and 2 are the same number in JSON. The kind is checked after rereading, to see that
        // the stored type and not the look of the number decides.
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
    // The reverse of the check above: an integer 1 must not pass for a stored true.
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
    // QDateTime compares instants, so the equality above holds whatever the offset. This line pins
    // the form: the date comes back in UTC and the +05:30 is not kept.
    EXPECT_EQ(reread.date("date")->timeSpec(), Qt::UTC);
    // One entry for each of the eleven setter calls, so the empty list counts as a stored value
    // and not as an absent one.
    EXPECT_EQ(reread.persistentValues().size(), 11);
}

TEST_F(JsonUserDefaultsTest, MissingFileGivesRegisteredDefaultsAndIsCreatedOnlyByAWrite)
{
    JsonUserDefaults defaults(path());
    // Registering alone must not touch the disk; the check for the file follows before anything is
    // set.
    defaults.registerDefaults({{"registered", true}});
    EXPECT_TRUE(defaults.loadedCleanly());
    EXPECT_EQ(defaults.storedBool("registered"), true);
    EXPECT_FALSE(QFile::exists(path()));

    defaults.setBool("registered", false);
    EXPECT_TRUE(QFile::exists(path()));
    // Registered defaults are never written.
    EXPECT_EQ(storedEntries().keys(), QStringList{"registered"});
    // Removing the stored false uncovers the registered true again, and no entry for the key
    // remains on disk.
    defaults.removeObject("registered");
    EXPECT_EQ(defaults.storedBool("registered"), true);
    EXPECT_TRUE(storedEntries().isEmpty());
}

TEST_F(JsonUserDefaultsTest, CorruptFileGivesDefaultsAndStaysUntilAWrite)
{
    // The text around the padding adds 14 bytes, so the whole is just over the store's own limit.
    const QByteArray tooLarge = "{\"values\":{}," + QByteArray(JsonUserDefaults::maxFileBytes, ' ') + "}";
    // The garbage case passes its length of 11 explicitly, because its first byte is zero and
    // would otherwise end the string at once.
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
        // Removing a key that is not there changes nothing, so it must not count as the first
        // write: the damaged bytes are still in place on the next line.
        defaults.removeObject("absent");
        EXPECT_EQ(readFile(), c.bytes);

        // The first write keeps the damaged file aside, replacing an older one; later writes
        // leave it alone.
        {
            // The inner scope closes this file before the store has to replace it.
            QFile older(defaults.damagedFilePath());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("an older damaged file");
        }
        defaults.setInteger("key", 8);
        EXPECT_EQ(storedEntries().value("key").toObject().value("value").toInteger(), 8);
        // A new store on the same path shows that the file is readable again, not just that the
        // old store remembers the value.
        EXPECT_EQ(JsonUserDefaults(path()).storedInteger("key"), 8);
        EXPECT_EQ(readFile(defaults.damagedFilePath()), c.bytes);
        defaults.setInteger("key", 9);
        // By now the main file is a good one. Setting it aside again at this second write would
        // lose the damaged bytes.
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
    // Static, because a Qt message handler is a plain function pointer: the lambda can convert to
    // one only if it captures nothing.
    static int warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtWarningMsg)
            ++warnings;
    });
    // Each case puts something else at the path. The device is reached through a symbolic link,
    // and reading /dev/zero to its end would never finish.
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
        // Takes away what the former case put at the path, together with its folder.
        QDir(QFileInfo(path()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(path()).absolutePath());
        ASSERT_TRUE(c.make(path()));
        const QFileInfo before(path());
        // The handler counts every Qt warning, whoever logs it, so the count starts again right
        // before the store is opened.
        warnings = 0;

        // Opened on a thread of its own, so that a store that waits on the path cannot hang the test.
        QThread *testThread = QThread::currentThread();
        auto opened = std::async(std::launch::async, [&] {
            auto store = std::make_unique<JsonUserDefaults>(path());
            // A QObject belongs to the thread that creates it and can only be pushed to another
            // from there. Moved here, the store and its children belong to the test's thread,
            // which goes on using it.
            store->moveToThread(testThread);
            return store;
        });
        // The future of std::async waits for its task when destroyed, so returning with the reader
        // still blocked on the FIFO would hang after all. Opening the other end lets the reader go
        // on.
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
        // One warning covers the opening and both changes that could not be written.
        EXPECT_EQ(warnings, 1);

        // A write that replaced the path by renaming a new file over it would show here as a
        // change of kind: the FIFO or the link would have become a regular file.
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
    // Apart from the two usable entries, \"good\" and \"integralDouble\", each one breaks in its
    // own way: a value that does not fit its type, a number out of range, a bad member inside a
    // container, a type the store does not know, or no entry object at all.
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
    // Unusable entries do not make the load unclean; that is kept for a file which cannot be used
    // as a whole.
    JsonUserDefaults defaults(path());
    defaults.registerDefaults({{"boolAsText", true}, {"huge", qlonglong(128)}});
    EXPECT_TRUE(defaults.loadedCleanly());
    EXPECT_EQ(defaults.storedBool("good"), true);
    // 64.0 has no fraction and is accepted as an integer, while 1.5 under the same type is
    // skipped.
    EXPECT_EQ(defaults.storedInteger("integralDouble"), 64);
    // Skipped entries read the registered default, or nothing.
    EXPECT_EQ(defaults.storedBool("boolAsText"), true);
    EXPECT_EQ(defaults.storedInteger("huge"), 128);
    // These keys have no registered default, so a skipped entry leaves them absent.
    for (const char *key : {"fraction", "hugeLiteral", "badDate", "listWithNumber", "dictWithBadMember",
                            "unknownType", "notAnEntry"}) {
        EXPECT_FALSE(defaults.objectExists(key)) << key;
    }

    const QJsonObject before = storedEntries();
    // Writes over one of the skipped entries. That one is replaced by a proper bool, while the
    // skipped entries compared below must keep the JSON they had.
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
    // Opened before the second write and read after it. The descriptor stays with the old inode,
    // so the read gives the first contents only if the store puts a new file in place and does not
    // rewrite the old one.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    defaults.setString("text", "second");
    EXPECT_EQ(reader.readAll(), first);
    EXPECT_EQ(JsonUserDefaults(path()).string("text"), QString("second"));
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files), QStringList{"defaults.json"});
}

// --- Writes the disk does not take ---------------------------------------------------------

namespace {

// The store's warnings about writing the file, while it lives.
class WriteWarnings {
public:
    // The counter and the former handler are static, since the handler is a plain function. Only
    // one object may live at a time: a second would overwrite the remembered handler and reset the
    // count.
    WriteWarnings() { s_previous = qInstallMessageHandler(&WriteWarnings::handle); s_count = 0; }
    ~WriteWarnings() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    // Counts only messages with the store's prefix for failed writes. Other messages are dropped
    // while this handler is installed, not passed on.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg && message.startsWith(QStringLiteral("Cannot write the settings file")))
            ++s_count;
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_count = 0;
};

// What the path names: its inode and, for a file, its bytes.
struct PathState {
    // A file replaced by another with the same bytes still differs in its inode, so an unwanted
    // rewrite shows too.
    ino_t inode = 0;
    bool isDirectory = false;
    QByteArray bytes;
    friend bool operator==(const PathState &, const PathState &) = default;
};

// Uses lstat, so a link is described by its own inode and not by its target's. Where nothing
// exists the default state is returned, and two such states compare equal.
PathState stateOf(const QString &path)
{
    PathState state;
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return state;
    state.inode = status.st_ino;
    state.isDirectory = S_ISDIR(status.st_mode);
    QFile file(path);
    if (!state.isDirectory && file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    return state;
}

// An exit() before the event loop runs has no effect, so it is queued and takes place once exec()
// has started. Leaving exec() emits aboutToQuit, as at a real end of the program.
void quitApplication()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A fault starts and ends around the writes: what was on disk stays as it was, nothing is left
// beside it, each failure is logged, and the next change or the quit writes every value.
void expectFailedWritesKeepWhatIsOnDisk(const QString &path, const std::function<void()> &startFault,
                                        const std::function<void()> &endFault)
{
    {
        // Puts a good file on disk first, so that there is something a failed write could damage.
        JsonUserDefaults first(path);
        first.setString("kept", "written before the fault");
        ASSERT_TRUE(first.lastWriteSucceeded());
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    JsonUserDefaults defaults(path);
    // Made after the seeding, so the counts below cover only the store under test.
    WriteWarnings warnings;

    startFault();
    // Taken after the fault has started, because starting it may itself change the path, as when a
    // folder takes the file's place.
    const PathState before = stateOf(path);
    defaults.setBool("flag", true);
    EXPECT_FALSE(defaults.lastWriteSucceeded());
    EXPECT_EQ(defaults.storedBool("flag"), true);
    EXPECT_TRUE(stateOf(path) == before);
    // Lists hidden entries and folders too, so that a leftover temporary file is found whatever
    // its name, and a folder at the path still counts as the one entry.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"defaults.json"});
    EXPECT_EQ(warnings.count(), 1);
    endFault();

    // Tried again at the next change.
    defaults.setInteger("count", 2);
    // One successful write brings the whole set to disk: the value from before the fault, the one
    // that failed, and the new one.
    EXPECT_TRUE(defaults.lastWriteSucceeded());
    {
        JsonUserDefaults reread(path);
        EXPECT_EQ(reread.string("kept"), QString("written before the fault"));
        EXPECT_EQ(reread.storedBool("flag"), true);
        EXPECT_EQ(reread.storedInteger("count"), 2);
    }

    // And at quit.
    startFault();
    const PathState again = stateOf(path);
    // No further change follows this one, so the value 3 can only reach the file by a later try of
    // the store itself.
    defaults.setInteger("count", 3);
    EXPECT_FALSE(defaults.lastWriteSucceeded());
    EXPECT_TRUE(stateOf(path) == again);
    EXPECT_EQ(warnings.count(), 2);
    endFault();
    quitApplication();
    EXPECT_TRUE(defaults.lastWriteSucceeded());
    EXPECT_EQ(JsonUserDefaults(path).storedInteger("count"), 3);
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"defaults.json"});
    // Still the two warnings of the two failures: the write at quit succeeds without adding one.
    EXPECT_EQ(warnings.count(), 2);
}

// Writes until the file system has no room left.
void fillUp(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const QByteArray block(1024, 'x');
    // On a nearly full file system a write may take part of the block and return a smaller count.
    // The loop goes on until a write takes nothing or fails.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // Kept before close(), which may change errno. Checking for ENOSPC tells a full file system
    // from another reason to stop.
    const int error = errno;
    ::close(fd);
    EXPECT_EQ(error, ENOSPC) << std::strerror(error);
}

// These variables do two jobs: being set marks the process as the child inside the namespace, and
// the value is the folder to mount on.
constexpr char fullTmpfsVariable[] = "VANTO_TEST_FULL_TMPFS";
constexpr char readOnlyTmpfsVariable[] = "VANTO_TEST_READ_ONLY_TMPFS";

// Runs one test of this program again in a user and mount namespace of its own, with `variable`
// naming a folder it may mount on; skips where the system allows no such namespace.
void runAgainInANamespace(const char *variable, const QString &folder, const char *testName)
{
    QProcess probe;
    // Tries the same unshare options with a command that does nothing, so that a system which
    // forbids them leads to a skip and not to a failure of the child.
    probe.start(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount", "true"});
    if (!test::waitForExit(probe, 30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no user and mount namespace here: " << probe.readAllStandardError().toStdString();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {"--user", "--map-root-user", "--mount", "--", QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=JsonUserDefaultsTest.") + QString::fromLatin1(testName)});
    ASSERT_TRUE(test::waitForExit(child, 120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the filter matches no test or the test is skipped. This line of
    // output shows that the one test really ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

// The file's size limit cuts the write short, as a full disk does, without any privilege.
TEST_F(JsonUserDefaultsTest, AWriteCutShortKeepsTheOldFile)
{
    struct rlimit original = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error the store can handle.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    expectFailedWritesKeepWhatIsOnDisk(
        path(),
        [&] {
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again without privilege.
            struct rlimit limited = original;
            limited.rlim_cur = 16;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        },
        [&] { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0); });
    ::setrlimit(RLIMIT_FSIZE, &original);
    // The default handling returns only after the limit is lifted, which is done once more above
    // in case the routine returned early with the fault still on.
    std::signal(SIGXFSZ, previousHandler);
}

TEST_F(JsonUserDefaultsTest, AFolderPutInTheFilesPlaceStaysAndTheValuesWait)
{
    expectFailedWritesKeepWhatIsOnDisk(
        path(),
        [&] {
            ASSERT_TRUE(QFile::remove(path()));
            // Ending the fault uses rmdir, which works only on an empty folder, so it also shows
            // that the store put nothing inside. The path is then free, and the next write must
            // bring back even the older value from memory.
            ASSERT_TRUE(QDir().mkdir(path()));
        },
        [&] { ASSERT_TRUE(QDir().rmdir(path())); });
}

// A tmpfs of a few KB, filled up, in a user and mount namespace of the test's own: the test
// runs itself again there. Skipped where the system allows no such namespace.
TEST_F(JsonUserDefaultsTest, AFullFileSystemKeepsTheOldFile)
{
    const QString mountPoint = qEnvironmentVariable(fullTmpfsVariable);
    if (!mountPoint.isEmpty()) {
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=16k"), 0)
            << std::strerror(errno);
        // The filler lies beside the store's folder and not in it, so the listing there still
        // expects a single entry.
        const QString filler = mountPoint + QStringLiteral("/filler");
        expectFailedWritesKeepWhatIsOnDisk(
            mountPoint + QStringLiteral("/com.nimbra.vanto/defaults.json"), [&] { fillUp(filler); },
            [&] { ASSERT_TRUE(QFile::remove(filler)); });
        // The child stops here; going on would make it start itself again.
        return;
    }

    runAgainInANamespace(fullTmpfsVariable, m_dir.path(), "AFullFileSystemKeepsTheOldFile");
}

// A read-only file system binds root too: a tmpfs of the test's own, in a user and mount namespace,
// made read-only and writable again; the test runs itself again there. Skipped where the system
// allows no such namespace.
TEST_F(JsonUserDefaultsTest, AReadOnlyFileSystemIsToldAndWrittenOnceWritable)
{
    const QString mountPoint = qEnvironmentVariable(readOnlyTmpfsVariable);
    if (!mountPoint.isEmpty()) {
        const QByteArray at = QFile::encodeName(mountPoint);
        ASSERT_EQ(::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
        const QString file = mountPoint + QStringLiteral("/com.nimbra.vanto/defaults.json");
        JsonUserDefaults defaults(file);
        // Short waits, so that the store's own retry comes soon after the file system is writable
        // again.
        defaults.setRetryDelays(20, 80);
        defaults.setString("kept", "before");
        ASSERT_TRUE(defaults.changesSaved());
        ASSERT_EQ(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
        defaults.setBool("flag", true);
        EXPECT_FALSE(defaults.changesSaved());
        EXPECT_FALSE(defaults.saveFailure().isEmpty());
        // A new store sees only what is on disk, where the change has not arrived, although the
        // first store holds it in memory.
        EXPECT_EQ(JsonUserDefaults(file).storedBool("flag"), std::nullopt);
        ASSERT_EQ(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
        // No setter is called after the remount, so the write must come from the store's retry,
        // which runs while waitUntil lets events through.
        EXPECT_TRUE(test::waitUntil([&] { return defaults.changesSaved(); }));
        EXPECT_EQ(JsonUserDefaults(file).storedBool("flag"), true);
        EXPECT_EQ(JsonUserDefaults(file).string("kept"), QString("before"));
        return;
    }

    runAgainInANamespace(readOnlyTmpfsVariable, m_dir.path(), "AReadOnlyFileSystemIsToldAndWrittenOnceWritable");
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

// A change the disk does not take is reported unsaved, with a reason, once; it is written by a
// later try, without another change, as soon as the fault ends, and reported saved.
TEST_F(JsonUserDefaultsTest, UnsavedChangesAreToldAndWrittenOnceTheDiskTakesThem)
{
    const QString folder = QFileInfo(path()).absolutePath();
    // beforeOpening chooses whether the store meets the fault while loading or only after a good
    // first write. Only in the second kind is there an earlier value to find again at the end.
    const struct {
        const char *name;
        bool beforeOpening;
        std::function<void()> start;
        std::function<void()> end;
    } cases[] = {
        {"a folder in the file's place from the start", true, [&] { QDir().mkpath(path()); },
         [&] { QDir().rmdir(path()); }},
        {"a folder put in the file's place", false,
         [&] {
             QFile::remove(path());
             QDir().mkpath(path());
         },
         [&] { QDir().rmdir(path()); }},
        {"a folder that cannot be written", false,
         [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner); },
         [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.beforeOpening)
            c.start();
        JsonUserDefaults defaults(path());
        defaults.setRetryDelays(20, 80);
        QList<bool> told;
        QObject::connect(&defaults, &UserDefaults::changesSavedChanged, [&](bool saved) { told << saved; });
        if (!c.beforeOpening) {
            defaults.setString("kept", "before the fault");
            ASSERT_TRUE(defaults.changesSaved());
            c.start();
        }
        // A regular file in a writable folder means the permissions had no effect. The cases with
        // a folder at the path do not match, as the path is then no regular file, so they run for
        // root too.
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0 && QFileInfo(path()).isFile()) {
            // Permissions do not bind this user (root): nothing to see.
            c.end();
            continue;
        }
        defaults.setBool("flag", true);
        defaults.setInteger("count", 2);
        EXPECT_FALSE(defaults.changesSaved());
        EXPECT_FALSE(defaults.saveFailure().isEmpty());
        // Two changes failed, but the state went from saved to unsaved once, and only that step is
        // signalled.
        EXPECT_EQ(told, QList<bool>{false});
        EXPECT_EQ(defaults.storedBool("flag"), true);

        c.end();
        EXPECT_TRUE(test::waitUntil([&] { return defaults.changesSaved(); }));
        EXPECT_EQ(told, (QList<bool>{false, true}));
        EXPECT_TRUE(defaults.saveFailure().isEmpty());
        // Zero stands for no wait: the delay is cleared once the write has succeeded.
        EXPECT_EQ(defaults.retryDelay(), 0);
        JsonUserDefaults reread(path());
        EXPECT_EQ(reread.storedBool("flag"), true);
        EXPECT_EQ(reread.storedInteger("count"), 2);
        if (!c.beforeOpening)
            EXPECT_EQ(reread.string("kept"), QString("before the fault"));
    }
}

// While the fault lasts, each failed try waits twice as long as the one before, up to a limit;
// the store is told unsaved once, however many tries fail.
TEST_F(JsonUserDefaultsTest, TriesOfAFailedWriteWaitLongerEachTime)
{
    QDir().mkpath(path());
    JsonUserDefaults defaults(path());
    defaults.setRetryDelays(10, 40);
    int told = 0;
    QObject::connect(&defaults, &UserDefaults::changesSavedChanged, [&] { ++told; });
    EXPECT_EQ(defaults.retryDelay(), 0);
    defaults.setBool("flag", true);
    // Finds the retry timer as a child object of the store. A timer held in another way would not
    // be found here.
    auto *timer = defaults.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    // Read as each try ends: the store's own handler ran first.
    QList<int> delays{defaults.retryDelay()};
    // Qt calls directly connected slots in the order they were connected, so the delay read here
    // is the one the store has just set for its next try.
    QObject::connect(timer, &QTimer::timeout, [&] { delays << defaults.retryDelay(); });
    ASSERT_TRUE(test::waitUntil([&] { return delays.size() >= 4; }));
    // The first value was read before any retry. Then 10 doubles to 20 and 20 to 40, and the next
    // doubling to 80 is held at the limit of 40.
    EXPECT_EQ(delays.mid(0, 4), (QList<int>{10, 20, 40, 40}));
    EXPECT_FALSE(defaults.changesSaved());
    EXPECT_EQ(told, 1);
    // A change tries at once and keeps the wait.
    defaults.setBool("flag", false);
    // The fault still lasts, so this write fails as well; it neither starts the wait again at 10
    // nor lengthens it.
    EXPECT_EQ(defaults.retryDelay(), 40);
}

TEST(UserDefaultsPlainJson, ParsesPlainJsonIntoStoreKinds)
{
    // The kind follows from the value alone, as plain JSON carries no type names: 64 becomes an
    // integer and 0.5 a double, and an array is a string list only if it holds nothing but
    // strings. The same rule applies inside the nested object.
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
    // A null has no kind in the store, and one such member makes the whole document fail instead
    // of being left out.
    EXPECT_FALSE(UserDefaults::parsePlainJson(R"({"n":null})"));
}
