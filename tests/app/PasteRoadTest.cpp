// The paste into the previous application with the program as its own process on a private
// desktop (Xvfb, openbox, a private session bus): key-recording clients stand for the
// applications, xdotool for the user.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/platform/windows/KeyRecorder.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace vanto;
using vanto::test::KeyRecorder;
using vanto::test::waitUntil;

namespace {

// Takes its terminal raw and writes every byte it receives to a file as it comes; the ready file
// says the terminal is raw.
constexpr char terminalByteRecorder[] = R"(import os, sys, tty
out = sys.argv[1]
tty.setraw(0)
with open(out, "wb") as received:
    open(out + ".ready", "w").close()
    while True:
        chunk = os.read(0, 4096)
        if not chunk:
            break
        received.write(chunk)
        received.flush()
)";

class PasteRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = test::testDisplay();
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override
    {
        // Whatever a failed case left pressed.
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    }

    int xdotool(const QStringList &arguments) const { return display->run(QStringLiteral("xdotool"), arguments); }

    // Starts the program in a home of its own with these settings, and one copy in its history.
    bool startVanto(const std::map<QString, bool> &settings)
    {
        JsonUserDefaults defaults(vanto.defaultsFile());
        defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
        for (const auto &[key, value] : settings)
            defaults.setBool(key, value);
        vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.paste.debug=true;vanto.windows.debug=true;vanto.hotkey.debug=true"));
        vanto.start(display->environment());
        if (!waitUntil([&] { return vanto.said("started") == 1; }, 20000))
            return false;
        copy = display->copyWithXclip("pasted text");
        return copy && waitUntil([&] { return vanto.said("stored a copy") == 1; }, 10000);
    }

    // The process of the active window; 0 for none.
    qint64 activeProcess() const
    {
        QByteArray output;
        if (display->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")},
                         {}, &output)
            != 0)
            return 0;
        return output.trimmed().toLongLong();
    }

    bool activate(KeyRecorder &recorder)
    {
        return xdotool({QStringLiteral("windowactivate"), QString::number(recorder.window())}) == 0
            && waitUntil([&] { return recorder.hasFocus(); });
    }

    bool panelHasTheKeyboard()
    {
        return waitUntil([&] { return activeProcess() == vanto.processId(); }, 10000);
    }

    bool panelIsMapped() const { return display->visibleWindowOf(vanto.processId()).has_value(); }

    // The keys a recorder received after its first `after` lines, one string to read. The
    // release of the pick's Return may reach the target once it has the keyboard again, or not:
    // it is left out.
    static std::string keys(KeyRecorder &recorder, int after)
    {
        QStringList lines = recorder.keyLines(after);
        lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("release Return ")); });
        return lines.join(QStringLiteral(", ")).toStdString();
    }

    // Starts a terminal whose program records what it receives; true once it is in front and
    // the recorder is ready.
    bool startRecordingTerminal(QProcess &terminal, const QString &program, const QStringList &options)
    {
        const QString script = folder.filePath(QStringLiteral("recorder.py"));
        QFile file(script);
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(terminalByteRecorder) <= 0)
            return false;
        file.close();
        QProcessEnvironment environment = display->environment();
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        terminal.setProcessEnvironment(environment);
        terminal.start(program, options + QStringList{QStringLiteral("--command=python3 ") + script + u' ' + receivedPath()});
        return terminal.waitForStarted(5000)
            && waitUntil(
                   [&] {
                       return activeProcess() == terminal.processId()
                           && QFileInfo::exists(receivedPath() + QStringLiteral(".ready"));
                   },
                   15000);
    }
    QString receivedPath() const { return folder.filePath(QStringLiteral("received")); }
    QByteArray received() const
    {
        QFile file(receivedPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::XvfbServer *display = nullptr;
    QTemporaryDir folder;
    std::unique_ptr<QProcess> copy;
    // Ends before the copy's owner.
    test::VantoProcess vanto;
};

} // namespace

TEST_F(PasteRoadTest, APanelKeptOpenAfterItsPasteStillClosesWhenAnotherWindowIsActivated)
{
    ASSERT_TRUE(startVanto({{QStringLiteral("closeAfterPaste"), false}})) << vanto.errors().constData();
    KeyRecorder target(*display, QStringLiteral("PasteTarget"));
    KeyRecorder elsewhere(*display, QStringLiteral("Elsewhere"));
    ASSERT_TRUE(target.isReady() && elsewhere.isReady());
    ASSERT_TRUE(activate(target));

    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
    ASSERT_TRUE(panelHasTheKeyboard());
    const int before = target.lineCount();
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    // The panel steps back, Ctrl+V reaches the target, and the panel takes the keyboard back.
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4"), before, 10000));
    ASSERT_TRUE(panelHasTheKeyboard());
    ASSERT_TRUE(panelIsMapped());

    ASSERT_TRUE(activate(elsewhere));
    EXPECT_TRUE(waitUntil([&] { return !panelIsMapped(); }, 10000));
}

TEST_F(PasteRoadTest, AShiftStillHeldFromThePickHoldsThePasteBackUntilItsRelease)
{
    ASSERT_TRUE(startVanto({})) << vanto.errors().constData();
    KeyRecorder target(*display, QStringLiteral("PasteTarget"));
    ASSERT_TRUE(target.isReady());
    ASSERT_TRUE(activate(target));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
    ASSERT_TRUE(panelHasTheKeyboard());
    const int before = target.lineCount();

    // Shift+Return picks the item as plain text; Shift is still down when the target comes back.
    ASSERT_EQ(xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("focus-in"), before, 10000));
    const int focused = int(target.lines().indexOf(QStringLiteral("focus-in"), before)) + 1;
    ASSERT_TRUE(waitUntil(
        [&] {
            return vanto.said("the paste waits for its release") > 0
                || keys(target, focused).find("press v ") != std::string::npos;
        },
        10000));
    // Nothing was typed, and the user's Shift is left alone: a letter typed now is a capital.
    EXPECT_EQ(keys(target, focused), "");
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("a")}), 0);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release a 0x1"), focused));

    // Once it is released, Ctrl+V alone arrives.
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}), 0);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4"), focused, 10000));
    EXPECT_EQ(keys(target, focused), "press a 0x1, release a 0x1, release Shift_L 0x1, press Control_L 0x0, "
                                     "press v 0x4, release v 0x4, release Control_L 0x4");
}

TEST_F(PasteRoadTest, AWindowThatNamesNoProcessIsPastedInto)
{
    ASSERT_TRUE(startVanto({})) << vanto.errors().constData();
    // As Tk, some Java and Wine windows: no _NET_WM_PID.
    KeyRecorder target(*display, QStringLiteral("NoPidTarget"), KeyRecorder::namesNoProcess);
    ASSERT_TRUE(target.isReady());
    ASSERT_TRUE(activate(target));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
    ASSERT_TRUE(panelHasTheKeyboard());
    const int before = target.lineCount();
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(target.waitForLine(QStringLiteral("release Control_L 0x4"), before, 10000)) << vanto.errors().constData();
    EXPECT_EQ(keys(target, before), "press Control_L 0x0, press v 0x4, release v 0x4, release Control_L 0x4");
}

TEST_F(PasteRoadTest, ThePanelStillOpensOnceTheApplicationInFrontQuitWithNothingComingForward)
{
    ASSERT_TRUE(startVanto({})) << vanto.errors().constData();
    std::optional<KeyRecorder> quitter;
    quitter.emplace(*display, QStringLiteral("Quitter"));
    ASSERT_TRUE(quitter->isReady());
    ASSERT_TRUE(activate(*quitter));
    // Opened over it once: it is the application the user came from.
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
    ASSERT_TRUE(panelHasTheKeyboard());
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panelIsMapped(); }, 10000));
    ASSERT_TRUE(activate(*quitter));
    quitter.reset();
    ASSERT_TRUE(waitUntil([&] { return activeProcess() == 0; }, 10000)) << "something came to the front";

    const struct {
        const char *name;
        std::function<bool()> open;
    } openers[] = {
        {"the shortcut", [&] { return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}) == 0; }},
        {"a second start with --show",
         [&] {
             QProcess second;
             second.setProcessEnvironment(vanto.environment(display->environment()));
             second.start(vanto.executable(), {QStringLiteral("--show")});
             return test::waitForExit(second, 20000) && second.exitCode() == 0;
         }},
    };
    for (const auto &opener : openers) {
        SCOPED_TRACE(opener.name);
        ASSERT_TRUE(opener.open());
        ASSERT_TRUE(panelHasTheKeyboard()) << vanto.errors().constData();
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        ASSERT_TRUE(waitUntil([&] { return !panelIsMapped(); }, 10000));
    }
}

// A terminal's paste key is Control+Shift+V, the program's default shortcut too: the key it
// types reaches the terminal, which pastes the text exactly, and does not open the panel again.
// xfce4-terminal where it is installed (the set-up installs lxterminal).
TEST_F(PasteRoadTest, ATerminalGetsTheTextWithTheDefaultShortcutRegistered)
{
    ASSERT_TRUE(startVanto({})) << vanto.errors().constData();
    const struct {
        const char *program;
        QStringList options;
    } terminals[] = {
        {"lxterminal", {QStringLiteral("--no-remote")}},
        {"xfce4-terminal", {QStringLiteral("--disable-server")}},
    };
    for (const auto &t : terminals) {
        const QString program = QString::fromLatin1(t.program);
        if (program != QStringLiteral("lxterminal") && QStandardPaths::findExecutable(program).isEmpty())
            continue;
        SCOPED_TRACE(t.program);
        QFile::remove(receivedPath());
        QFile::remove(receivedPath() + QStringLiteral(".ready"));
        QProcess terminal;
        ASSERT_TRUE(startRecordingTerminal(terminal, program, t.options)) << "the terminal is not in front";
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
        ASSERT_TRUE(panelHasTheKeyboard()) << vanto.errors().constData();
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        EXPECT_TRUE(waitUntil([&] { return received().size() >= qsizetype(strlen("pasted text")); }, 10000))
            << "received \"" << received().toStdString() << "\"\n" << vanto.errors().constData();
        EXPECT_EQ(received(), QByteArray("pasted text"));
        // Keys arrive in order: with the panel open again this one would be its own.
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("x")}), 0);
        EXPECT_TRUE(waitUntil([&] { return received().endsWith('x'); }, 10000)) << vanto.errors().constData();
        EXPECT_EQ(received(), QByteArray("pasted textx"));
        EXPECT_FALSE(panelIsMapped());
        terminal.kill();
        test::waitForExit(terminal);
    }
}
