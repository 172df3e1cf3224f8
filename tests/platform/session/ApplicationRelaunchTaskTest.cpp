#include "platform/session/ApplicationRelaunchTask.h"

#include "tests/support/Wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The process is gone, or a zombie waiting for its parent: it runs no more.
bool hasEnded(qint64 pid)
{
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // blanks or parentheses, so the last ")" is searched for. In "42 (sleep) Z 1" it is at index 9
    // and the state at 11. Text without a ")" comes from a process that vanished while being read
    // and counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype afterName = fields.lastIndexOf(')');
    return afterName < 0 || fields.mid(afterName + 2, 1) == "Z";
}

// A copy of the stand-in program under `directory`, as `name`.
QString installStandIn(const QString &directory, const QString &name)
{
    QDir().mkpath(directory);
    const QString path = directory + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so a former copy has to go first. Removing a file that is
    // not there does no harm.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(VANTO_RELAUNCH_STAND_IN), path))
        return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// One line is written per start. A missing file gives an empty list, which the tests read as
// nothing started yet.
QStringList recordedStarts(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A process to play the old instance, running until it is killed.
std::unique_ptr<QProcess> startOldInstance()
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    // The process id is valid only once the process has started; before that it is 0, which the
    // task refuses.
    process->waitForStarted();
    return process;
}

} // namespace

TEST(ApplicationRelaunchTaskTest, PassesEveryValueAsAPositionalArgumentOfAConstantScript)
{
    const QString path = QStringLiteral("/opt/my apps/it's \"vanto\"; rm -rf ~/$(id)");
    const QStringList arguments = ApplicationRelaunchTask::arguments(path, 4321, 300);
    // After "-c" and the script, the shell takes the next argument as $0, so the process id is $1,
    // the path $2 and the number of checks $3. The script's text below depends on exactly this
    // order.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments[0], QStringLiteral("-c"));
    EXPECT_EQ(arguments[1], ApplicationRelaunchTask::script());
    EXPECT_EQ(arguments[2], QStringLiteral("nimbra-relaunch"));
    EXPECT_EQ(arguments[3], QStringLiteral("4321"));
    EXPECT_EQ(arguments[4], path);
    EXPECT_EQ(arguments[5], QStringLiteral("300"));

    // The script is the same whatever the values: nothing is pasted into it, and it ends
    // by replacing itself with the executable.
    EXPECT_EQ(ApplicationRelaunchTask::arguments(QStringLiteral("/bin/true"), 1, 1)[1], arguments[1]);
    EXPECT_FALSE(arguments[1].contains(path));
    EXPECT_TRUE(arguments[1].endsWith(QStringLiteral("exec \"$2\"")));
    // Signal 0 is not delivered; the call only tells whether the process still exists.
    EXPECT_TRUE(arguments[1].contains(QStringLiteral("kill -0 \"$1\"")));
    EXPECT_TRUE(arguments[1].contains(QStringLiteral("[ \"$checks\" -ge \"$3\" ] && exit 1")));
}

TEST(ApplicationRelaunchTaskTest, RefusesInvalidArgumentsBeforeStartingAnything)
{
    ApplicationRelaunchTask task;
    QTemporaryDir folder;
    const QString standIn = installStandIn(folder.path(), QStringLiteral("vanto"));
    ASSERT_FALSE(standIn.isEmpty());
    // Created without an execute bit and left that way, so it exists but cannot be run.
    QFile plain(folder.filePath(QStringLiteral("not-executable")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Case {
        const char *name;
        QString path;
        qint64 pid;
        int checks;
    };
    // Every case has one bad value and is otherwise valid. For kill, 0 and negative numbers mean
    // process groups instead of one process, so such an id could never tell when the old instance
    // ended. All cases share one error value, including those where the path is fine.
    const Case cases[] = {
        {"process id 0", standIn, 0, 300},
        {"negative process id", standIn, -5, 300},
        {"no wait checks", standIn, 4321, 0},
        {"missing executable", folder.filePath(QStringLiteral("missing")), 4321, 300},
        {"not executable", plain.fileName(), 4321, 300},
        {"relative path", QStringLiteral("vanto"), 4321, 300},
        {"empty path", QString(), 4321, 300},
    };
    for (const Case &c : cases) {
        const auto result = task.start(c.path, c.pid, c.checks);
        ASSERT_FALSE(result.hasValue()) << c.name;
        EXPECT_EQ(result.error(), RelaunchError::executableNotLoadable) << c.name;
    }
}

TEST(ApplicationRelaunchTaskTest, StartsTheExecutableOnlyAfterTheOldProcessEnded)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("starts.txt"));
    // Blanks, quotes and shell characters in the path reach exec unharmed.
    const QString standIn = installStandIn(folder.filePath(QStringLiteral("my apps/it's \"here\" $(x)")),
                                           QStringLiteral("Nimbra Vanto"));
    ASSERT_FALSE(standIn.isEmpty());
    qputenv("VANTO_RELAUNCH_RECORD", record.toLocal8Bit());

    auto old = startOldInstance();
    ASSERT_EQ(old->state(), QProcess::Running);
    ApplicationRelaunchTask task;
    // With checks 0.1 s apart, 300 of them last about 30 s, far longer than this test keeps the
    // old process alive.
    const auto started = task.start(standIn, old->processId(), 300);
    ASSERT_TRUE(started.hasValue());
    EXPECT_GT(started.value(), 0);

    EXPECT_FALSE(test::waitUntil([&] { return !recordedStarts(record).isEmpty(); }, 500))
        << "started while the old process still ran";

    old->kill();
    // The old process is a child of this test and stays a zombie until it is waited for. `kill -0`
    // still finds a zombie, so the helper would go on waiting without this step.
    ASSERT_TRUE(test::waitForExit(*old, 5000));
    const qint64 ended = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(test::waitUntil([&] { return !recordedStarts(record).isEmpty(); }, 5000));
    const QStringList starts = recordedStarts(record);
    ASSERT_EQ(starts.size(), 1);
    const QStringList fields = starts.first().split(QLatin1Char(' '));
    ASSERT_EQ(fields.size(), 2);
    // The stand-in replaced the helper (exec), so it has the helper's process id.
    EXPECT_EQ(fields[0].toLongLong(), started.value());
    // The helper can notice the end slightly before this test takes its time, hence 50 ms of
    // tolerance. With an end at 1000, a recorded start at 960 passes and one at 940 fails.
    EXPECT_GE(fields[1].toLongLong() + 50, ended);
    qunsetenv("VANTO_RELAUNCH_RECORD");
}

TEST(ApplicationRelaunchTaskTest, GivesUpWithoutStartingWhenTheOldProcessOutlivesTheWait)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("starts.txt"));
    const QString standIn = installStandIn(folder.path(), QStringLiteral("vanto"));
    qputenv("VANTO_RELAUNCH_RECORD", record.toLocal8Bit());

    auto old = startOldInstance();
    ApplicationRelaunchTask task;
    const auto helper = task.start(standIn, old->processId(), 2);
    ASSERT_TRUE(helper.hasValue());
    // Two checks 0.1 s apart, then the helper gives up and ends.
    ASSERT_TRUE(test::waitUntil([&] { return hasEnded(helper.value()); }, 10000));
    old->kill();
    old->waitForFinished(5000);
    EXPECT_TRUE(recordedStarts(record).isEmpty());
    qunsetenv("VANTO_RELAUNCH_RECORD");
}
