#include "platform/windows/X11ApplicationWindows.h"

#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <gtest/gtest.h>

using namespace vanto;
using PasteKey = ApplicationWindows::PasteKey;

namespace {

// The categories of a desktop entry as installed, read the way the workspace reads it.
QStringList categoriesOf(const char *categories)
{
    if (!categories)
        return {};
    const QByteArray contents =
        QByteArray("[Desktop Entry]\nType=Application\nName=Some\nExec=true\nCategories=") + categories + '\n';
    return WorkspaceDesktopEntries::parse(contents, QStringLiteral("some")).value().categories;
}

} // namespace

TEST(X11ApplicationWindowsPasteKeyTest, TerminalsPasteWithCtrlShiftVAndXtermWithNoKey)
{
    const struct {
        const char *application;
        const char *categories; // null: no desktop entry
        const char *instanceName;
        const char *className;
        PasteKey key;
    } cases[] = {
        {"xfce4-terminal", "GTK;System;TerminalEmulator;", "xfce4-terminal", "Xfce4-terminal", PasteKey::controlShiftV},
        {"lxterminal", "GTK;System;TerminalEmulator;", "lxterminal", "Lxterminal", PasteKey::controlShiftV},
        {"xterm", "System;TerminalEmulator;", "xterm", "XTerm", PasteKey::none},
        {"uxterm", "System;TerminalEmulator;", "xterm", "UXTerm", PasteKey::none},
        {"mousepad", "GTK;Utility;TextEditor;", "mousepad", "Mousepad", PasteKey::controlV},
        // A terminal whose key is not known: nothing is typed.
        {"a terminal known by its entry alone", "System;TerminalEmulator;", "console", "Console", PasteKey::none},
        {"xfce4-terminal without an entry", nullptr, "xfce4-terminal", "Xfce4-terminal", PasteKey::controlShiftV},
        {"xterm without an entry", nullptr, "xterm", "XTerm", PasteKey::none},
        {"an unknown window without an entry", nullptr, "tool", "Tool", PasteKey::controlV},
        {"a window without a class", nullptr, "", "", PasteKey::controlV},
        // A category that only mentions a terminal is no terminal.
        {"a terminal's settings", "Settings;X-XFCE-SettingsDialog;TerminalEmulatorSettings;", "settings", "Settings",
         PasteKey::controlV},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.application);
        X11ApplicationWindows::Signs signs;
        signs.categories = categoriesOf(c.categories);
        signs.instanceName = QString::fromLatin1(c.instanceName);
        signs.className = QString::fromLatin1(c.className);
        EXPECT_EQ(X11ApplicationWindows::pasteKeyFor(signs), c.key);
    }
}

// Debian's x-terminal-emulator is a link to the terminal chosen; a terminal started through it
// may take its name for its class. The program the process runs tells which terminal it is.
TEST(X11ApplicationWindowsPasteKeyTest, ATerminalStartedByAnotherNameIsKnownByItsClassOrProgram)
{
    const struct {
        const char *application;
        const char *instanceName;
        const char *className;
        const char *program;
        const char *programCategories; // null: no entry starts the program
        PasteKey key;
    } cases[] = {
        {"lxterminal as x-terminal-emulator", "x-terminal-emulator", "X-terminal-emulator", "/usr/bin/lxterminal",
         "GTK;System;TerminalEmulator;", PasteKey::controlShiftV},
        {"urxvt", "urxvt", "URxvt", "/usr/bin/urxvt", "Utility;TerminalEmulator;", PasteKey::controlAltV},
        {"urxvt as x-terminal-emulator", "x-terminal-emulator", "URxvt", "/usr/bin/urxvt", "Utility;TerminalEmulator;",
         PasteKey::controlAltV},
        {"urxvtc's window", "urxvt", "URxvt", "/usr/bin/urxvtd", nullptr, PasteKey::controlAltV},
        {"xterm through lxterm", "xterm", "UXTerm", "/usr/bin/xterm", "System;TerminalEmulator;", PasteKey::none},
        {"an unknown terminal as x-terminal-emulator", "x-terminal-emulator", "X-terminal-emulator",
         "/opt/term/bin/term", nullptr, PasteKey::none},
        {"an unknown terminal's window", "term", "Term", "/opt/term/bin/term", "System;TerminalEmulator;",
         PasteKey::none},
        {"a window named for the alternative, no program", "x-terminal-emulator", "X-terminal-emulator", "", nullptr,
         PasteKey::none},
        {"an editor", "mousepad", "Mousepad", "/usr/bin/mousepad", "GTK;Utility;TextEditor;", PasteKey::controlV},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.application);
        X11ApplicationWindows::Signs signs;
        signs.instanceName = QString::fromLatin1(c.instanceName);
        signs.className = QString::fromLatin1(c.className);
        signs.program = QString::fromLatin1(c.program);
        signs.programCategories = categoriesOf(c.programCategories);
        EXPECT_EQ(X11ApplicationWindows::pasteKeyFor(signs), c.key);
    }
}

// A terminal whose window tells nothing (an unknown class, no entry, an unknown program) is
// known by its focused element's accessibility role; its key still comes from its class or
// program, and one without a known key gets none.
TEST(X11ApplicationWindowsPasteKeyTest, AFocusedTerminalElementMakesTheWindowATerminal)
{
    const struct {
        const char *application;
        const char *className;
        const char *program;
        bool focusedIsTerminal;
        PasteKey key;
    } cases[] = {
        {"an unknown window", "Tool", "/opt/tool/bin/tool", false, PasteKey::controlV},
        {"an unknown window whose focus is a terminal", "Tool", "/opt/tool/bin/tool", true, PasteKey::none},
        {"an editor's terminal pane", "Mousepad", "/usr/bin/mousepad", true, PasteKey::none},
        {"lxterminal", "Lxterminal", "/usr/bin/lxterminal", true, PasteKey::controlShiftV},
        {"urxvt by its program", "Tool", "/usr/bin/urxvt", true, PasteKey::controlAltV},
        {"xterm", "XTerm", "/usr/bin/xterm", true, PasteKey::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.application);
        X11ApplicationWindows::Signs signs;
        signs.instanceName = QString::fromLatin1(c.className).toLower();
        signs.className = QString::fromLatin1(c.className);
        signs.program = QString::fromLatin1(c.program);
        signs.focusedIsTerminal = c.focusedIsTerminal;
        EXPECT_EQ(X11ApplicationWindows::pasteKeyFor(signs), c.key);
    }
}
