#include "core/Services/CapturePauseController.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/FakeTime.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestTray.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vanto;

namespace {

// A timed pause of 300 s saved by an earlier run, which ran out 100 s ago.
void saveExpiredPause(const QString &defaultsFile)
{
    JsonUserDefaults defaults(defaultsFile);
    test::FakeTime time(QDateTime::currentDateTimeUtc().addSecs(-400));
    CapturePauseController earlier(defaults, [] {}, [] {}, time, time);
    earlier.restoreAtLaunch();
    earlier.pause(300);
}

// Whether the settings file holds a timed pause of 300 s that still has most of its time;
// read only, the program may write the file meanwhile.
bool holdsRunningPause(const QString &defaultsFile)
{
    const JsonUserDefaults defaults(defaultsFile);
    const QVariantMap pause = defaults.dictionary(CapturePauseController::defaultsKey).value_or(QVariantMap());
    const QDateTime deadline = pause.value(QStringLiteral("deadline")).toDateTime();
    return pause.value(QStringLiteral("mode")).toString() == QStringLiteral("timed")
        && pause.value(QStringLiteral("repeatDuration")).toDouble() == 300.0
        && deadline > QDateTime::currentDateTimeUtc().addSecs(200);
}

QString runClient(const QString &program, const QStringList &arguments)
{
    QByteArray output;
    test::testDisplay()->run(program, arguments, {}, &output);
    return QString::fromLocal8Bit(output);
}

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A window of that process lies inside the tray's (trayer's) windows.
bool embeddedInTray(qint64 pid)
{
    QStringList ours;
    for (const QString &id : lines(runClient(QStringLiteral("xdotool"),
                                             {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)})))
        ours << QStringLiteral("0x%1 ").arg(id.trimmed().toULongLong(), 0, 16);
    if (ours.isEmpty())
        return false;
    for (const QString &tray : lines(runClient(
             QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")}))) {
        const QString subtree =
            runClient(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), tray.trimmed()});
        // The first line names the tray window itself; its descendants follow.
        const QString descendants = subtree.section(QStringLiteral("child"), 1);
        for (const QString &id : std::as_const(ours)) {
            if (descendants.contains(id))
                return true;
        }
    }
    return false;
}

bool sanitizerSpoke(const QByteArray &errors)
{
    return errors.contains("Sanitizer") || errors.contains("runtime error") || errors.contains("==ERROR");
}

// A pipe for a program's error output, both ends kept by the test.
struct ErrorPipe {
    int readFd = -1;
    int writeFd = -1;
    ErrorPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            readFd = fds[0];
            writeFd = fds[1];
            ::fcntl(readFd, F_SETFL, O_NONBLOCK);
        }
    }
    ~ErrorPipe()
    {
        ::close(readFd);
        ::close(writeFd);
    }
    ErrorPipe(const ErrorPipe &) = delete;
    ErrorPipe &operator=(const ErrorPipe &) = delete;

    QByteArray readAvailable() const
    {
        QByteArray text;
        char buffer[4096];
        for (ssize_t count; (count = ::read(readFd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, count);
        return text;
    }
    // Fills the pipe to the last byte through a write end of its own, so that the program's end
    // stays blocking; the program's next write to it then waits for a reader.
    bool fill() const
    {
        const int own = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(writeFd)).constData(),
                               O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (own < 0)
            return false;
        const QByteArray page(4096, 'x');
        while (::write(own, page.constData(), page.size()) > 0) {
        }
        while (::write(own, "x", 1) > 0) {
        }
        const bool full = errno == EAGAIN;
        ::close(own);
        return full;
    }
};

// Whether the thread is inside a write to its error output (fd 2).
bool writingToErrorOutput(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return false;
    const int call = fields.at(0).toInt();
    return (call == SYS_write || call == SYS_writev) && fields.at(1) == "0x2";
}

} // namespace

TEST(VantoProcessTest, RunsInTheTrayTakesShowRequestsAndEndsCleanlyOnSigterm)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    test::TestTray tray;
    ASSERT_TRUE(tray.start());

    QDBusConnection bus = QDBusConnection::sessionBus();
    test::FakeNotificationServer server;
    server.nextId = 41;
    ASSERT_TRUE(bus.registerObject(test::FakeNotificationServer::objectPath, &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(test::FakeNotificationServer::serviceName));

    test::VantoProcess first;
    ASSERT_FALSE(first.executable().isEmpty());
    ASSERT_TRUE(first.isValid());
    saveExpiredPause(first.defaultsFile());
    first.start();
    ASSERT_TRUE(test::waitUntil([&] { return first.said("vanto.app: started") > 0; }, 30000))
        << first.errors().toStdString();
    const qint64 pid = first.processId();

    // The pause that ran out while the program was not running is announced.
    ASSERT_TRUE(test::waitUntil([&] { return !server.shown.isEmpty(); }, 10000));
    EXPECT_EQ(server.shown.first().summary, QStringLiteral("Clipboard capture resumed"));
    EXPECT_EQ(server.shown.first().actions,
              (QStringList{QStringLiteral("capture-pause-again"), QStringLiteral("Pause again")}));

    // The tray item is in the tray.
    EXPECT_TRUE(test::waitUntil([&] { return embeddedInTray(pid); }, 10000));

    // A second start hands "--show" to the running one and leaves.
    {
        QProcess second;
        second.setProcessEnvironment(first.environment());
        second.start(first.executable(), {QStringLiteral("--show")});
        ASSERT_TRUE(test::waitForExit(second, 60000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return first.said("show requested by another start") > 0; }, 10000));
        EXPECT_EQ(first.process().state(), QProcess::Running);
    }

    // "Pause again" in the notification pauses capture for the same 300 s, kept in the settings.
    QDBusMessage action = QDBusMessage::createSignal(test::FakeNotificationServer::objectPath,
                                                     test::FakeNotificationServer::serviceName,
                                                     QStringLiteral("ActionInvoked"));
    action << server.shown.first().id << QStringLiteral("capture-pause-again");
    ASSERT_TRUE(bus.send(action));
    EXPECT_TRUE(test::waitUntil([&] { return holdsRunningPause(first.defaultsFile()); }, 10000));

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(test::waitForExit(first.process(), 30000));
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_GT(first.said("ending on signal 15"), 0);
    EXPECT_FALSE(sanitizerSpoke(first.errors())) << first.errors().toStdString();
    // The pause outlives the program.
    EXPECT_TRUE(holdsRunningPause(first.defaultsFile()));

    bus.unregisterService(test::FakeNotificationServer::serviceName);
}

// Without a session bus one copy still runs per display: another start hands "--show" to it
// through the display and ends, also one that has a bus the running copy is not on; on another
// display a copy of its own runs.
TEST(VantoProcessTest, WithoutASessionBusOneCopyRunsPerDisplay)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
    noBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    test::VantoProcess first;
    ASSERT_TRUE(first.isValid());
    first.start(noBus);
    ASSERT_TRUE(test::waitUntil([&] { return first.said("vanto.app: started") > 0; }, 30000))
        << first.errors().toStdString();

    const struct {
        const char *name;
        QProcessEnvironment base;
    } starts[] = {{"without a bus", noBus}, {"with a bus", QProcessEnvironment::systemEnvironment()}};
    int shows = 0;
    for (const auto &start : starts) {
        SCOPED_TRACE(start.name);
        QProcess again;
        again.setProcessEnvironment(first.environment(start.base));
        again.start(first.executable(), {QStringLiteral("--show")});
        ASSERT_TRUE(test::waitForExit(again, 60000)) << "a second copy runs";
        EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
        ++shows;
        EXPECT_TRUE(test::waitUntil([&] { return first.said("show requested by another start") >= shows; }, 10000));
        EXPECT_EQ(first.process().state(), QProcess::Running);
    }

    test::XvfbServer other;
    QString error;
    ASSERT_TRUE(other.start(&error)) << error.toStdString();
    QProcessEnvironment otherDisplay = noBus;
    otherDisplay.insert(QStringLiteral("DISPLAY"), other.display());
    test::VantoProcess elsewhere;
    elsewhere.start(otherDisplay);
    EXPECT_TRUE(test::waitUntil([&] { return elsewhere.said("vanto.app: started") > 0; }, 30000))
        << elsewhere.errors().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);

    for (test::VantoProcess *program : {&first, &elsewhere}) {
        ASSERT_EQ(::kill(program->processId(), SIGTERM), 0);
        ASSERT_TRUE(test::waitForExit(program->process(), 30000));
        EXPECT_EQ(program->process().exitCode(), 0);
        EXPECT_FALSE(sanitizerSpoke(program->errors())) << program->errors().toStdString();
    }
}

// Without a display, or with one that cannot be reached, the program says so in one line and
// exits with 1 (Qt would abort with its own message).
TEST(VantoProcessTest, WithoutAReachableDisplayItSaysSoAndFails)
{
    QTemporaryDir noServer;
    const struct {
        const char *name;
        std::optional<QString> display;
        const char *message;
    } cases[] = {
        {"no display", std::nullopt, "no X11 display"},
        {"unreachable display", noServer.path() + QStringLiteral("/X0"), "cannot reach the X11 display"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), *c.display);
        test::VantoProcess program;
        program.start(env);
        ASSERT_TRUE(test::waitForExit(program.process(), 30000));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 1);
        const QByteArray errors = program.errors();
        EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
        EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    }
}

// With the process limit reached (ulimit -u), no thread can start: the program says so in one
// line and exits with 1 at once, where it waited for ever in D-Bus before. Root is not held to the
// limit, so as root the program runs as "nobody", whose own processes the limit counts.
TEST(VantoProcessTest, WhenNoThreadCanStartItSaysSoAndFails)
{
    QStringList command;
    if (::geteuid() == 0)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                << QStringLiteral("--clear-groups");
    // As another user, only the program and the three threads its limit leaves it; as the user
    // running the tests, whose processes already reach any small limit, none.
    command << QStringLiteral("prlimit") << (::geteuid() == 0 ? QStringLiteral("--nproc=4") : QStringLiteral("--nproc=1"))
            << qEnvironmentVariable("VANTO_EXECUTABLE");
    test::VantoProcess program(command.takeFirst());
    ASSERT_NE(test::testDisplay(), nullptr);
    QProcessEnvironment env = test::testDisplay()->environment();
    // The leak check at exit needs a thread of its own.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    program.start(env, command);
    ASSERT_TRUE(test::waitForExit(program.process(), 30000)) << program.errors().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 1);
    const QByteArray errors = program.errors();
    EXPECT_TRUE(errors.contains("vanto: cannot start its threads")) << errors.toStdString();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
}

// With its log on and its error output a full pipe nobody reads (a log reader that stopped, a
// terminal paused with Control+S), the main thread blocks in its next message; SIGTERM still ends
// the program, within the exit deadline, and nothing in the ending waits for that output.
TEST(VantoProcessTest, SigtermEndsTheProgramWhileItsMainThreadIsBlockedOnAFullErrorOutput)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    ErrorPipe errors;
    ASSERT_GE(errors.readFd, 0);
    test::VantoProcess vanto;
    ASSERT_TRUE(vanto.isValid());
    {
        JsonUserDefaults defaults(vanto.defaultsFile());
        defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
    }
    vanto.setLoggingRules(QStringLiteral("vanto.*.debug=true"));
    const int writeFd = errors.writeFd;
    vanto.process().setChildProcessModifier([writeFd] { ::dup2(writeFd, STDERR_FILENO); });
    vanto.start();
    QByteArray said;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            said += errors.readAvailable();
            return said.contains("vanto.app: started");
        },
        30000))
        << said.toStdString();
    const qint64 pid = vanto.processId();

    // From here on nobody reads. Another start asks for the panel: the main thread says so.
    ASSERT_TRUE(errors.fill());
    QProcess second;
    second.setProcessEnvironment(vanto.environment());
    second.start(vanto.executable(), {QStringLiteral("--show")});
    ASSERT_TRUE(test::waitForExit(second, 60000));
    ASSERT_TRUE(test::waitUntil([&] { return writingToErrorOutput(pid, pid); }, 30000))
        << "the main thread never blocked on its error output";

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Generous for a loaded machine; without the deadline the program never ends.
    ASSERT_TRUE(test::waitForExit(vanto.process(), 30000)) << "still running after SIGTERM";
    const qint64 endedAfterMs = sinceSignal.elapsed();
    RecordProperty("endedAfterMs", int(endedAfterMs));
    EXPECT_EQ(vanto.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vanto.process().exitCode(), 0);
    // The deadline is under a second; a few seconds allow for a machine under load.
    EXPECT_LT(endedAfterMs, 5000);
}
