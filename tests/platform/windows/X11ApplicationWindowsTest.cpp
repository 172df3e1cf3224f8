#include "platform/windows/X11ApplicationWindows.h"

#include "platform/workspace/WorkspaceDesktopEntries.h"
#include "platform/workspace/X11Workspace.h"
#include "platform/x11/X11EventConnection.h"

#include "tests/platform/windows/KeyRecorder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vanto;
using vanto::test::KeyRecorder;
using vanto::test::testDisplay;
using vanto::test::waitUntil;

// Runs twice: on a bare display and under openbox (the same cases must hold for both).
class X11ApplicationWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr);
        connection = std::make_unique<X11EventConnection>();
        ASSERT_TRUE(connection->isValid());
        workspace = std::make_unique<X11Workspace>(connection.get());
        windows = std::make_unique<X11ApplicationWindows>(*workspace, display->display().toLocal8Bit());
        ASSERT_TRUE(windows->canPostKeyEvents());
    }

    void TearDown() override
    {
        // Whatever a failed case left pressed.
        display->run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift")});
        awaitWindowsLetGo();
        windows.reset();
        workspace.reset();
        connection.reset();
    }

    // The application as its window names it.
    RunningApplication applicationOf(KeyRecorder &recorder)
    {
        return workspace->applicationForWindow(recorder.window()).value_or(RunningApplication{});
    }

    // Activates the recorder's application and waits until it has the focus and is in front
    // (a window manager may have given it the focus when it was mapped).
    bool bringForward(KeyRecorder &recorder)
    {
        if (!windows->activate(applicationOf(recorder)))
            return false;
        return waitUntil([&] {
            const std::optional<RunningApplication> front = windows->activeApplication();
            return front && front->windowId == recorder.window() && recorder.hasFocus();
        });
    }

    // The windows the window manager manages. One that went is still among them until the
    // manager has handled its going, and the focus it then hands on may still land anywhere.
    QList<quint32> managedWindows() const
    {
        QByteArray list;
        if (display->run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}, {}, &list) != 0)
            return {0};
        QList<quint32> windows;
        if (list.contains('#'))
            for (const QByteArray &entry : list.mid(list.indexOf('#') + 1).split(','))
                if (!entry.trimmed().isEmpty())
                    windows << entry.trimmed().toUInt(nullptr, 16);
        return windows;
    }

    // Under a window manager, the windows of one case are let go before the next case starts.
    void awaitWindowsLetGo()
    {
        if (qEnvironmentVariableIsSet("VANTO_TEST_WM")) {
            EXPECT_TRUE(waitUntil([&] { return managedWindows().isEmpty(); }));
        }
    }

    test::XvfbServer *display = nullptr;
    std::unique_ptr<X11EventConnection> connection;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11ApplicationWindows> windows;
};

TEST_F(X11ApplicationWindowsTest, ActivationBringsTheApplicationInFrontUntilItsWindowIsGone)
{
    KeyRecorder first(*display, QStringLiteral("FirstRecorder"));
    // A neighbour in the same sandbox names the same process id.
    KeyRecorder second(*display, QStringLiteral("SecondRecorder"), first.processIdentifier());
    ASSERT_TRUE(first.isReady() && second.isReady());
    const RunningApplication firstApplication = applicationOf(first);
    EXPECT_EQ(firstApplication.bundleIdentifier, QStringLiteral("FirstRecorder"));
    EXPECT_EQ(firstApplication.windowId, first.window());

    ASSERT_TRUE(bringForward(second));
    ASSERT_TRUE(bringForward(first));
    ASSERT_TRUE(bringForward(second));
    EXPECT_FALSE(windows->isTerminated(firstApplication));

    first.quit();
    EXPECT_TRUE(waitUntil([&] { return windows->isTerminated(firstApplication); }));
    EXPECT_FALSE(windows->activate(firstApplication));
}

TEST_F(X11ApplicationWindowsTest, ThePasteKeyArrivesWithItsOwnModifiersAloneWhileShiftIsHeld)
{
    KeyRecorder target(*display, QStringLiteral("PasteTarget"));
    ASSERT_TRUE(target.isReady());
    ASSERT_TRUE(bringForward(target));

    // The Shift of the hot key, still held down.
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift")}), 0);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("press Shift_L 0x0")));

    EXPECT_EQ(windows->postPasteKeystroke(applicationOf(target), ApplicationWindows::PasteKey::controlV),
              ApplicationWindows::KeyPress::posted);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4")));
    EXPECT_EQ(target.keyLines(), (QStringList{QStringLiteral("press Shift_L 0x0"),
                                              QStringLiteral("release Shift_L 0x1"),
                                              QStringLiteral("press Control_L 0x0"),
                                              QStringLiteral("press v 0x4"),
                                              QStringLiteral("release v 0x4"),
                                              QStringLiteral("release Control_L 0x4")}));

    // A terminal's key: Shift is pressed again as part of it, and nothing is typed for none.
    int before = target.lineCount();
    EXPECT_EQ(windows->postPasteKeystroke(applicationOf(target), ApplicationWindows::PasteKey::controlShiftV),
              ApplicationWindows::KeyPress::posted);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4"), before));
    EXPECT_EQ(target.keyLines(before), (QStringList{QStringLiteral("press Control_L 0x0"),
                                                    QStringLiteral("press Shift_L 0x4"),
                                                    QStringLiteral("press v 0x5"),
                                                    QStringLiteral("release v 0x5"),
                                                    QStringLiteral("release Shift_L 0x5"),
                                                    QStringLiteral("release Control_L 0x4")}));
    // urxvt's: Alt.
    before = target.lineCount();
    EXPECT_EQ(windows->postPasteKeystroke(applicationOf(target), ApplicationWindows::PasteKey::controlAltV),
              ApplicationWindows::KeyPress::posted);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4"), before));
    EXPECT_EQ(target.keyLines(before), (QStringList{QStringLiteral("press Control_L 0x0"),
                                                    QStringLiteral("press Alt_L 0x4"),
                                                    QStringLiteral("press v 0xc"),
                                                    QStringLiteral("release v 0xc"),
                                                    QStringLiteral("release Alt_L 0xc"),
                                                    QStringLiteral("release Control_L 0x4")}));
    before = target.lineCount();
    EXPECT_EQ(windows->postPasteKeystroke(applicationOf(target), ApplicationWindows::PasteKey::none),
              ApplicationWindows::KeyPress::eventCreationFailed);
    // Keys arrive in order: a key typed for none would come before this one.
    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")}), 0);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release x 0x0"), before));
    EXPECT_EQ(target.keyLines(before), (QStringList{QStringLiteral("press x 0x0"), QStringLiteral("release x 0x0")}));
}

TEST_F(X11ApplicationWindowsTest, ThePasteKeyFollowsTheDesktopEntryAndTheWindowClass)
{
    QTemporaryDir applications;
    ASSERT_TRUE(applications.isValid());
    auto writeEntry = [&](const QString &id, const QByteArray &wmClass, const QByteArray &categories) {
        QFile file(applications.filePath(id + QStringLiteral(".desktop")));
        return file.open(QIODevice::WriteOnly)
            && file.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=true\nStartupWMClass="
                          + wmClass + "\nCategories=" + categories + "\n") > 0;
    };
    ASSERT_TRUE(writeEntry(QStringLiteral("org.example.Console"), "ExampleConsole", "System;TerminalEmulator;"));
    ASSERT_TRUE(writeEntry(QStringLiteral("org.example.Editor"), "ExampleEditor", "Utility;TextEditor;"));
    ASSERT_TRUE(writeEntry(QStringLiteral("debian-xterm"), "XTerm", "System;TerminalEmulator;"));
    windows.reset();
    workspace = std::make_unique<X11Workspace>(
        connection.get(), std::make_unique<WorkspaceDesktopEntries>(QStringList{applications.path()}));
    windows = std::make_unique<X11ApplicationWindows>(*workspace, display->display().toLocal8Bit());

    const struct {
        const char *windowClass;
        ApplicationWindows::PasteKey key;
    } cases[] = {
        // A terminal whose key is not known.
        {"ExampleConsole", ApplicationWindows::PasteKey::none},
        {"ExampleEditor", ApplicationWindows::PasteKey::controlV},
        {"XTerm", ApplicationWindows::PasteKey::none},
        // The class alone.
        {"Lxterminal", ApplicationWindows::PasteKey::controlShiftV},
        {"URxvt", ApplicationWindows::PasteKey::controlAltV},
        {"UXTerm", ApplicationWindows::PasteKey::none},
        {"PasteTarget", ApplicationWindows::PasteKey::controlV},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowClass);
        KeyRecorder window(*display, QString::fromLatin1(c.windowClass));
        ASSERT_TRUE(window.isReady());
        EXPECT_EQ(windows->pasteKey(applicationOf(window), false), c.key);
        window.quit();
    }
    awaitWindowsLetGo();

    // A terminal known only by the entry that starts its program, through a link as Debian's
    // alternatives are: the recorder's program stands for it.
    const QString alternative = applications.filePath(QStringLiteral("x-terminal-emulator"));
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("VANTO_KEY_RECORDER"), alternative));
    {
        QFile file(applications.filePath(QStringLiteral("org.example.Terminal.desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Terminal\nExec=" + alternative.toUtf8()
                   + "\nCategories=System;TerminalEmulator;\n");
    }
    windows.reset();
    workspace = std::make_unique<X11Workspace>(
        connection.get(), std::make_unique<WorkspaceDesktopEntries>(QStringList{applications.path()}));
    windows = std::make_unique<X11ApplicationWindows>(*workspace, display->display().toLocal8Bit());
    KeyRecorder terminal(*display, QStringLiteral("PasteTarget"));
    ASSERT_TRUE(terminal.isReady());
    EXPECT_EQ(windows->pasteKey(applicationOf(terminal), false), ApplicationWindows::PasteKey::none);
    terminal.quit();
    awaitWindowsLetGo();
}

TEST_F(X11ApplicationWindowsTest, AWindowThatNamesNoProcessIsKnownByItsClientAndPastedInto)
{
    // As Tk, some Java and Wine windows: no _NET_WM_PID.
    KeyRecorder target(*display, QStringLiteral("NoPidTarget"), KeyRecorder::namesNoProcess);
    ASSERT_TRUE(target.isReady());
    const RunningApplication application = applicationOf(target);
    EXPECT_EQ(application.bundleIdentifier, QStringLiteral("NoPidTarget"));
    EXPECT_EQ(application.windowId, target.window());
    // The server knows the process behind the window's connection.
    EXPECT_EQ(application.processIdentifier, target.processIdentifier());
    ASSERT_TRUE(bringForward(target));

    // Known by its process as well, or (a client of another machine) by its window alone.
    RunningApplication windowOnly = application;
    windowOnly.processIdentifier = 0;
    for (const RunningApplication &known : {application, windowOnly}) {
        SCOPED_TRACE(known.processIdentifier ? "window and process" : "window alone");
        const int before = target.lineCount();
        EXPECT_EQ(windows->postPasteKeystroke(known, ApplicationWindows::PasteKey::controlV), ApplicationWindows::KeyPress::posted);
        ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4"), before));
        EXPECT_EQ(target.keyLines(before), (QStringList{QStringLiteral("press Control_L 0x0"),
                                                       QStringLiteral("press v 0x4"),
                                                       QStringLiteral("release v 0x4"),
                                                       QStringLiteral("release Control_L 0x4")}));
    }

    target.quit();
    EXPECT_TRUE(waitUntil([&] { return windows->isTerminated(application) && windows->isTerminated(windowOnly); }));
}

TEST_F(X11ApplicationWindowsTest, AWindowThatTookTheFocusJustBeforeReceivesNothing)
{
    // The intruder is another process, or a neighbour in the target's sandbox that names the
    // same process id.
    for (const bool sameProcessId : {false, true}) {
        SCOPED_TRACE(sameProcessId ? "a sandbox neighbour" : "another process");
        // A window manager may still hand the focus back to the target after the intruder took
        // it (the target reports that focus-in): then the case did not arise, and the round is
        // played again with new windows.
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 3) << "the window manager kept giving the focus back to the target";
            KeyRecorder target(*display, QStringLiteral("PasteTarget"));
            KeyRecorder intruder(*display, QStringLiteral("Intruder"), sameProcessId ? target.processIdentifier() : 0);
            ASSERT_TRUE(target.isReady() && intruder.isReady());
            ASSERT_TRUE(bringForward(target));

            // It takes the focus itself; a window manager would take it back unless asked, so
            // there it is activated as a pager would.
            if (qEnvironmentVariableIsSet("VANTO_TEST_WM"))
                ASSERT_TRUE(bringForward(intruder));
            else
                intruder.takeFocus();
            ASSERT_TRUE(waitUntil([&] {
                const std::optional<RunningApplication> front = windows->activeApplication();
                return intruder.hasFocus() && front && front->windowId == intruder.window();
            }));
            const int targetLines = target.lineCount();
            const ApplicationWindows::KeyPress toTarget =
                windows->postPasteKeystroke(applicationOf(target), ApplicationWindows::PasteKey::controlV);
            const bool handedBack = toTarget == ApplicationWindows::KeyPress::posted
                && target.waitForLine(QStringLiteral("release Control_L 0x4"), targetLines)
                && target.lines().mid(targetLines).contains(QStringLiteral("focus-in"));
            if (!handedBack) {
                EXPECT_EQ(toTarget, ApplicationWindows::KeyPress::focusMoved);

                // A paste that is meant for the intruder arrives; nothing came before it.
                EXPECT_EQ(windows->postPasteKeystroke(applicationOf(intruder), ApplicationWindows::PasteKey::controlV),
                          ApplicationWindows::KeyPress::posted);
                ASSERT_TRUE(intruder.waitForLine(QStringLiteral("release Control_L 0x4")));
                EXPECT_EQ(intruder.keyLines(), (QStringList{QStringLiteral("press Control_L 0x0"),
                                                            QStringLiteral("press v 0x4"),
                                                            QStringLiteral("release v 0x4"),
                                                            QStringLiteral("release Control_L 0x4")}));
                EXPECT_TRUE(target.keyLines().isEmpty());
            }

            // The window manager hands the focus on from windows that go; the next round starts
            // once it has, so that a late hand-over cannot land on that round's windows.
            const quint32 gone[] = {target.window(), intruder.window()};
            target.quit();
            intruder.quit();
            EXPECT_TRUE(waitUntil([&] {
                const std::optional<RunningApplication> front = windows->activeApplication();
                return !front || (front->windowId != gone[0] && front->windowId != gone[1]);
            }));
            awaitWindowsLetGo();
            if (!handedBack)
                break;
        }
    }
}

TEST_F(X11ApplicationWindowsTest, VIsFoundInTheLayoutOrAtItsUsPosition)
{
    EXPECT_EQ(windows->keyCodeForV(), 55);
    // The two keys this case changes, to be put back as they were.
    QByteArray table;
    ASSERT_EQ(display->run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}, {}, &table), 0);
    QByteArray original;
    for (const QByteArray &line : table.split('\n')) {
        if (line.startsWith("keycode  55 =") || line.startsWith("keycode  56 ="))
            original += line + '\n';
    }
    ASSERT_EQ(original.count('\n'), 2);
    auto remap = [&](const QStringList &expressions) {
        QStringList arguments;
        for (const QString &expression : expressions)
            arguments << QStringLiteral("-e") << expression;
        return display->run(QStringLiteral("xmodmap"), arguments);
    };

    // A layout that moves "v" elsewhere is followed.
    ASSERT_EQ(remap({QStringLiteral("keycode 55 = b B"), QStringLiteral("keycode 56 = v V")}), 0);
    EXPECT_EQ(windows->keyCodeForV(), 56);
    // A layout without "v" at all: the US position.
    ASSERT_EQ(remap({QStringLiteral("keycode 56 = b B")}), 0);
    EXPECT_EQ(windows->keyCodeForV(), 55);
    ASSERT_EQ(display->run(QStringLiteral("xmodmap"), {QStringLiteral("-")}, original), 0);
    EXPECT_EQ(windows->keyCodeForV(), 55);
}

TEST_F(X11ApplicationWindowsTest, HidingTheApplicationHidesItsWindowsButNotTheTrayIcon)
{
    std::unique_ptr<QProcess> tray = display->startClient(
        QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--SetDockType"),
                                   QStringLiteral("false")});
    ASSERT_NE(tray, nullptr);
    // Qt may replace the icon's embedded window as the tray comes up: look it up each time.
    auto trayWindow = []() -> QWidget * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QSystemTrayIconSys") && widget->isVisible())
                return widget;
        }
        return nullptr;
    };
    QWidget panel;
    panel.show();
    QWindow plainWindow;
    plainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plainWindow));
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    ASSERT_TRUE(waitUntil([&] { return trayWindow() != nullptr; }, 10000));

    QPointer<QWidget> embedded = trayWindow();
    windows->hideApplication();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(plainWindow.isVisible());
    ASSERT_FALSE(embedded.isNull());
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_TRUE(embedded->windowHandle()->isVisible());
    icon.hide();
    tray->kill();
    tray->waitForFinished(3000);
}
