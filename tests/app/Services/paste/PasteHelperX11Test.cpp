#include "app/Services/paste/PasteHelper.h"
#include "app/Services/paste/PasteRequestGate.h"

#include "core/Services/PermissionRecoveryController.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "platform/windows/X11ApplicationWindows.h"
#include "platform/workspace/X11Workspace.h"
#include "platform/x11/X11EventConnection.h"

#include "tests/platform/windows/KeyRecorder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vanto;
using vanto::test::KeyRecorder;
using vanto::test::testDisplay;
using vanto::test::waitUntil;

namespace {

// Counts the requests for the clipboard's text that reach this process's Qt connection.
class TextRequestWatcher : public QAbstractNativeEventFilter {
public:
    explicit TextRequestWatcher(QList<quint32> textTargets)
        : m_textTargets(std::move(textTargets))
    {
        qApp->installNativeEventFilter(this);
    }
    ~TextRequestWatcher() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = static_cast<const xcb_selection_request_event_t *>(message);
            if (m_textTargets.contains(request->target))
                ++requests;
        }
        return false; // Qt answers it
    }

    int requests = 0;

private:
    QList<quint32> m_textTargets;
};

// Takes its terminal raw and writes the first bytes it receives, up to a count, to a file as
// they come; the ready file says the terminal is raw.
constexpr char byteRecorder[] = R"(import os, sys, tty
out, count = sys.argv[1], int(sys.argv[2])
tty.setraw(0)
with open(out, "wb") as received:
    open(out + ".ready", "w").close()
    left = count
    while left > 0:
        chunk = os.read(0, left)
        if not chunk:
            break
        received.write(chunk)
        received.flush()
        left -= len(chunk)
)";

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Under openbox, with this process as the program and real clients as the applications the
// user came from.
class PasteHelperX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr);
        connection = std::make_unique<X11EventConnection>();
        ASSERT_TRUE(connection->isValid());
        pasteboard = std::make_unique<X11Pasteboard>(connection.get());
        workspace = std::make_unique<X11Workspace>(connection.get());
        panel.resize(200, 100);
    }

    void TearDown() override
    {
        stopTerminal();
        helper.reset();
        windows.reset();
        workspace.reset();
        pasteboard.reset();
        connection.reset();
    }

    void makeHelper(const QByteArray &keyDisplay)
    {
        windows = std::make_unique<X11ApplicationWindows>(*workspace, keyDisplay);
        X11ApplicationWindows *layer = windows.get();
        auto recovery = std::make_unique<PermissionRecoveryController>([layer] { return layer->canPostKeyEvents(); });
        helper = std::make_unique<PasteHelper>(PasteHelper::Environment{layer, nullptr, {}}, std::move(recovery), false);
    }

    std::optional<RunningApplication> waitForApplication(qint64 pid)
    {
        std::optional<RunningApplication> application;
        waitUntil([&] {
            application = workspace->runningApplication(pid);
            return application.has_value();
        });
        return application;
    }

    // Shows the stand-in for the history panel and puts it in front, as after the hot key.
    bool showPanelInFront()
    {
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return false;
        RunningApplication self;
        self.processIdentifier = getpid();
        self.windowId = panel.winId();
        if (!workspace->activate(self))
            return false;
        return waitUntil([&] {
            const std::optional<RunningApplication> front = workspace->frontmostApplication();
            return front && front->processIdentifier == getpid();
        });
    }

    // Puts the picked text on the clipboard as the coordinator does, and records the request.
    QUuid pick(const QString &text)
    {
        const QByteArray marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
        pasteboard->clearContents();
        if (!pasteboard->writeRepresentations(
                {{PasteboardType::string, text.toUtf8()}, {PasteboardType::autoGenerated, marker}}))
            return {};
        const QUuid id = QUuid::createUuid();
        gate.request = PasteRequestGate::Request{id, pasteboard->changeCount(), marker};
        return id;
    }

    void paste(const std::optional<RunningApplication> &target, const QUuid &id)
    {
        helper->paste(target, true, true, [this, id] { return gate.allowsNow(id, *pasteboard); },
                      [this](PasteResult r) { result = r; });
    }

    // Starts a terminal (the program, then its options before the command's) whose program
    // records the first `count` bytes it receives; returns the terminal's application once the
    // terminal is in front and the recorder ready, else nothing.
    std::optional<RunningApplication> startRecordingTerminal(const QString &program, const QStringList &options,
                                                             bool commandAsOneString, int count)
    {
        if (!folder.isValid())
            return std::nullopt;
        const QString script = folder.filePath(QStringLiteral("recorder.py"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(byteRecorder) <= 0)
            return std::nullopt;
        file.close();
        const QStringList command{QStringLiteral("python3"), script, receivedPath(), QString::number(count)};
        QStringList arguments = options;
        if (commandAsOneString)
            arguments << QStringLiteral("--command=") + command.join(QLatin1Char(' '));
        else
            arguments << QStringLiteral("-e") << command;
        QProcessEnvironment environment = display->environment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        terminal = std::make_unique<QProcess>();
        terminal->setProcessEnvironment(environment);
        terminal->start(program, arguments);
        if (!terminal->waitForStarted(5000))
            return std::nullopt;
        std::optional<RunningApplication> application;
        const bool ready = waitUntil(
            [&] {
                application = workspace->frontmostApplication();
                return application && application->processIdentifier == terminal->processId()
                    && QFileInfo::exists(receivedPath() + QStringLiteral(".ready"));
            },
            15000);
        return ready ? application : std::nullopt;
    }

    QString receivedPath() const { return folder.filePath(QStringLiteral("received")); }

    void stopTerminal()
    {
        if (terminal && terminal->state() != QProcess::NotRunning) {
            terminal->kill();
            test::waitForExit(*terminal);
        }
    }

    test::XvfbServer *display = nullptr;
    QTemporaryDir folder;
    std::unique_ptr<QProcess> terminal;
    std::unique_ptr<X11EventConnection> connection;
    std::unique_ptr<X11Pasteboard> pasteboard;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11ApplicationWindows> windows;
    std::unique_ptr<PasteHelper> helper;
    PasteRequestGate gate;
    QWidget panel;
    std::optional<PasteResult> result;
};

TEST_F(PasteHelperX11Test, OwnTextReachesAGtkEntryThroughActivationAndCtrlV)
{
    makeHelper(display->display().toLocal8Bit());
    ASSERT_TRUE(helper->hasPermission());

    QProcess zenity;
    QProcessEnvironment environment = display->environment();
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // No session bus to find or start.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    zenity.setProcessEnvironment(environment);
    zenity.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--title=Paste target")});
    ASSERT_TRUE(zenity.waitForStarted(5000));
    // The user works in the dialog: it is the active window when the panel comes up, and that
    // window is the one the panel records.
    std::optional<RunningApplication> target;
    ASSERT_TRUE(waitUntil(
        [&] {
            target = workspace->frontmostApplication();
            return target && target->processIdentifier == zenity.processId();
        },
        10000));

    ASSERT_TRUE(showPanelInFront());
    const QString text = QStringLiteral("Grüße from the history – 42");
    const QUuid id = pick(text);
    ASSERT_FALSE(id.isNull());

    QList<quint32> textTargets;
    for (const QByteArray &name : {QByteArray("UTF8_STRING"), QByteArray("text/plain;charset=utf-8"),
                                   QByteArray("STRING"), QByteArray("TEXT"), QByteArray("COMPOUND_TEXT")})
        textTargets << connection->atom(name);
    TextRequestWatcher watcher(textTargets);

    paste(target, id);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, PasteResult::completed);
    EXPECT_FALSE(panel.isVisible());
    // zenity asks for the text; Qt answers it while the request is handled. One round trip on
    // Qt's connection puts the answer at the server before Return is pressed.
    ASSERT_TRUE(waitUntil([&] { return watcher.requests > 0; }));
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(waitUntil([&] { return zenity.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(QString::fromUtf8(zenity.readAllStandardOutput()), text + QLatin1Char('\n'));
}

TEST_F(PasteHelperX11Test, WithoutXTestADirectPasteIsDeniedAndNothingMoves)
{
    test::XvfbServer withoutXTest;
    QString error;
    ASSERT_TRUE(withoutXTest.start(&error, {QStringLiteral("-extension"), QStringLiteral("XTEST")}))
        << qPrintable(error);
    makeHelper(withoutXTest.display().toLocal8Bit());
    EXPECT_FALSE(windows->canPostKeyEvents());
    EXPECT_FALSE(helper->hasPermission());

    KeyRecorder target(*display, QStringLiteral("PasteTarget"));
    ASSERT_TRUE(target.isReady());
    const std::optional<RunningApplication> application = waitForApplication(target.processIdentifier());
    ASSERT_TRUE(application.has_value());
    ASSERT_TRUE(showPanelInFront());
    ASSERT_TRUE(waitUntil([&] { return !target.hasFocus(); }));
    const int linesBefore = target.lineCount();

    paste(application, pick(QStringLiteral("not typed")));
    EXPECT_EQ(result, PasteResult::permissionDenied);
    EXPECT_TRUE(panel.isVisible());

    // Activating it now is the first activation it sees since the panel came forward.
    ASSERT_TRUE(workspace->activate(*application));
    ASSERT_TRUE(waitUntil([&] { return target.hasFocus(); }));
    EXPECT_EQ(target.lines().mid(linesBefore), QStringList{QStringLiteral("focus-in")});
    EXPECT_TRUE(target.keyLines().isEmpty());
}

TEST_F(PasteHelperX11Test, AVteTerminalReceivesTheTextThroughCtrlShiftV)
{
    makeHelper(display->display().toLocal8Bit());
    const QString text = QStringLiteral("Grüße aus dem Verlauf – 42");
    const QByteArray bytes = text.toUtf8();
    // The user works in the terminal when the panel comes up.
    const std::optional<RunningApplication> target = startRecordingTerminal(
        QStringLiteral("lxterminal"), {QStringLiteral("--no-remote")}, true, int(bytes.size()));
    ASSERT_TRUE(target.has_value());

    ASSERT_TRUE(showPanelInFront());
    const QUuid id = pick(text);
    ASSERT_FALSE(id.isNull());
    paste(target, id);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, PasteResult::completed);
    // The terminal asks this process for the text, which it answers while the wait serves events.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(receivedPath()).size() >= bytes.size(); }, 10000));
    EXPECT_EQ(contentsOf(receivedPath()), bytes);
}

TEST_F(PasteHelperX11Test, XtermHasNoKeyThatPastesTheClipboardSoNothingIsTyped)
{
    makeHelper(display->display().toLocal8Bit());
    const std::optional<RunningApplication> target =
        startRecordingTerminal(QStringLiteral("xterm"), {}, false, 1);
    ASSERT_TRUE(target.has_value());

    ASSERT_TRUE(showPanelInFront());
    const QUuid id = pick(QStringLiteral("not typed"));
    ASSERT_FALSE(id.isNull());
    paste(target, id);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, PasteResult::noPasteKey);
    // xterm is back in front. Keys arrive in order: one the paste typed would come before this.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<RunningApplication> front = workspace->frontmostApplication();
        return front && front->processIdentifier == target->processIdentifier;
    }));
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")}), 0);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(receivedPath()).size() >= 1; }, 10000));
    EXPECT_EQ(contentsOf(receivedPath()), QByteArray("x"));
    // The item stays on the clipboard for the user's own paste.
    EXPECT_TRUE(gate.allowsNow(id, *pasteboard));
}
