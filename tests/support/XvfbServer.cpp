/*
 * Runs Xvfb, and openbox when asked, as child processes and starts clients against that display.
 * start() comes first: it stores the display name that environment() hands to the clients.
 * Short-lived clients go through run() and lasting ones through startClient(), and both pass their
 * input to feed(). The clipboard and window queries are built on these.
 */
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vanto::test {

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(QString *error, const QStringList &extraArguments)
{
    int fds[2];
    if (pipe(fds) != 0) {
        if (error)
            *error = QStringLiteral("pipe failed");
        return false;
    }
    // The child gets a copy of both pipe ends; this flag closes its copy of the read end on exec.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int writeFd = fds[1];
    // The write end must survive exec in the child only.
    m_server->setChildProcessModifier([writeFd] { fcntl(writeFd, F_SETFD, 0); });
    m_server->start(QStringLiteral("Xvfb"),
                    QStringList{QStringLiteral("-displayfd"), QString::number(writeFd), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp"), QStringLiteral("-noreset")}
                        + extraArguments);
    // The child has its own copy by now. If ours stayed open, read() would not see the end of the
    // pipe when Xvfb dies, and the loop below would run its full 10 seconds.
    close(writeFd);
    if (!m_server->waitForStarted(5000)) {
        close(fds[0]);
        if (error)
            *error = QStringLiteral("Xvfb did not start: ") + m_server->errorString();
        return false;
    }
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    QElapsedTimer timer;
    timer.start();
    // The number can arrive in pieces and only the newline shows that it is whole: "1" may be the
    // start of "12". Polling in steps of 100 ms lets the time limit be checked while nothing
    // comes.
    while (!number.endsWith('\n') && timer.elapsed() < 10000) {
        if (poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, n);
        }
    }
    close(fds[0]);
    if (!number.endsWith('\n')) {
        if (error)
            *error = QStringLiteral("Xvfb did not report a display");
        stop();
        return false;
    }
    // "12\n" becomes ":12".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

void XvfbServer::stop()
{
    // The window manager goes first, while the server it is connected to still runs. Each process
    // gets 3 seconds to end by itself before it is killed. One that was never made or has already
    // ended is passed over, so the destructor can follow an explicit stop().
    for (auto *process : {m_windowManager.get(), m_server.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
    }
    m_windowManager.reset();
    m_server.reset();
    m_display.clear();
}

QProcessEnvironment XvfbServer::environment() const
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Our own sanitizer settings are not meant for the real clients we start.
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

bool XvfbServer::startWindowManager(QString *error)
{
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager->waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("openbox did not start");
        return false;
    }
    // openbox sets _NET_SUPPORTING_WM_CHECK on the root window once it manages the screen.
    QElapsedTimer timer;
    timer.start();
    // A started process does not yet manage the screen, so the root window is asked every 50 ms.
    // Each xprop gets 2 seconds of its own, which keeps a hanging one from using up the whole
    // wait.
    while (timer.elapsed() < 10000) {
        QByteArray out;
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, {},
            &out, 2000);
        if (out.contains("window id"))
            return true;
        QThread::msleep(50);
    }
    if (error)
        *error = QStringLiteral("openbox did not take the screen");
    return false;
}

// Returns the program's exit code, or a negative number when there is none: -1 if it did not
// start, -2 if it was killed at the time-out, -3 if it crashed. With -1 and -2 `output` keeps its
// old value. The time-out counts from after the input was fed, so a call can last longer than
// `timeoutMs`.
int XvfbServer::run(const QString &program, const QStringList &arguments, const QByteArray &input,
                    QByteArray *output, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return -1;
    feed(process, input);
    // Serve our own event loop while the client runs: it may be asking this very process for
    // the clipboard, and large input only drains while events are handled.
    const bool finished = QCoreApplication::instance()
        ? QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)
        : process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        return -2;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

// Without an application object there is no event loop to serve, so the write blocks instead. The
// other wait also stops when the process ends, since the rest of the input would then never drain.
void XvfbServer::feed(QProcess &process, const QByteArray &input)
{
    if (!input.isEmpty()) {
        process.write(input);
        if (!QCoreApplication::instance())
            process.waitForBytesWritten(10000);
        else
            (void)QTest::qWaitFor([&] { return process.bytesToWrite() == 0 || process.state() == QProcess::NotRunning; },
                        10000);
    }
    // Done for empty input too: a client that reads to the end of its input would otherwise wait
    // forever.
    process.closeWriteChannel();
}

// The caller owns the process and must keep the pointer, because destroying a QProcess kills its
// program. Null when the program did not start within 5 seconds.
std::unique_ptr<QProcess> XvfbServer::startClient(const QString &program, const QStringList &arguments,
                                                  const QByteArray &input) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return nullptr;
    feed(*process, input);
    return process;
}

// Each try of the wait runs a second xclip that reads the selection back and compares all the
// bytes. If they do not match in 10 seconds, `owner` is destroyed on return and its xclip ends
// with it.
std::unique_ptr<QProcess> XvfbServer::copyWithXclip(const QByteArray &data, const QString &target) const
{
    auto owner = startClient(QStringLiteral("xclip"),
                             {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                              QStringLiteral("-t"), target, QStringLiteral("-i")},
                             data);
    if (!owner)
        return nullptr;
    // xclip owns the selection once it serves our data; the target list alone can match the
    // previous owner's.
    if (!QTest::qWaitFor([&] { return readClipboard(target) == data; }, 10000))
        return nullptr;
    return owner;
}

std::optional<QByteArray> XvfbServer::readClipboard(const QString &target) const
{
    QStringList arguments{QStringLiteral("-selection"), QStringLiteral("clipboard")};
    if (!target.isEmpty())
        arguments << QStringLiteral("-t") << target;
    arguments << QStringLiteral("-o");
    QByteArray output;
    // Covers run()'s negative codes as well as a failing xclip. A successful read of no bytes
    // gives an empty array, not nullopt.
    if (run(QStringLiteral("xclip"), arguments, {}, &output, 5000) != 0)
        return std::nullopt;
    return output;
}

std::optional<QRect> XvfbServer::visibleWindowOf(qint64 pid) const
{
    QByteArray windows;
    if (run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)}, {},
            &windows)
        != 0)
        return std::nullopt;
    // Splitting empty output still gives one empty element, so last() is valid and the check below
    // catches it.
    const QList<QByteArray> ids = windows.trimmed().split('\n');
    QByteArray shell;
    if (ids.last().isEmpty()
        || run(QStringLiteral("xdotool"),
               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(ids.last())}, {},
               &shell)
            != 0)
        return std::nullopt;
    // The output has one NAME=number pair to a line: X=10, Y=20, WIDTH=300 and HEIGHT=200 give
    // QRect(10, 20, 300, 200). A name that is not there counts as 0.
    QHash<QByteArray, int> values;
    for (const QByteArray &line : shell.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() == 2)
            values.insert(pair[0], pair[1].toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

} // namespace vanto::test
