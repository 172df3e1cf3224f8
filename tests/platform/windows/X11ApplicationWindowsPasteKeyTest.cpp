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
        {"a terminal known by its entry alone", "System;TerminalEmulator;", "console", "Console", PasteKey::controlShiftV},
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
        EXPECT_EQ(X11ApplicationWindows::pasteKeyFor(categoriesOf(c.categories), QString::fromLatin1(c.instanceName),
                                                     QString::fromLatin1(c.className)),
                  c.key);
    }
}
