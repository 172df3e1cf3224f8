/*
 * Checks how desktop entries are parsed, given ids, and matched to windows and programs. Parsing
 * and id derivation are tested on plain bytes and paths. The lookup tests write entries into
 * temporary folders, build a WorkspaceDesktopEntries over those folders and ask it by id, window
 * properties, window class or program path. Folder order matters to the lookups, and so does a
 * folder's modification time, since an entry added after a failed lookup must still be found.
 */
#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/time.h>

using namespace vanto;

namespace {

// Creates the folders in between, so a relative path such as "kde/konsole.desktop" works, and so
// does a directory that does not exist yet.
void writeEntry(const QString &directory, const QString &relativePath, const QByteArray &contents)
{
    const QString path = QDir(directory).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// The extra text lands in the same group, after Exec, so it must consist of whole lines that end
// in a newline.
QByteArray entry(const QByteArray &name, const QByteArray &extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

} // namespace

TEST(WorkspaceDesktopEntriesTest, ParsesOnlyVisibleApplicationEntries)
{
    // The value of Name is unescaped, so "\s" becomes a blank, and the German name does not
    // replace it. The second group has a Name and an Exec of its own, which must not overwrite
    // those of the main group. The semicolon that ends Categories adds no empty fourth item.
    auto parsed = WorkspaceDesktopEntries::parse(
        "# comment\n[Desktop Entry]\nType=Application\nName=Text\\sEditor\nName[de]=Texteditor\n"
        "StartupWMClass=Gedit\nCategories=GTK;Utility;TextEditor;\nExec=\"/opt/my\\\\$app\" --x=\\$y %F\n[Desktop Action new]\nName=Other\nExec=other\n",
        "org.example.Editor");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->id, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(parsed->name, QStringLiteral("Text Editor"));
    EXPECT_EQ(parsed->startupWMClass, QStringLiteral("Gedit"));
    EXPECT_EQ(parsed->categories, (QStringList{"GTK", "Utility", "TextEditor"}));
    // Exec keeps its escapes for the Exec rules.
    EXPECT_EQ(parsed->exec, QStringLiteral("\"/opt/my\\\\$app\" --x=\\$y %F"));

    EXPECT_FALSE(WorkspaceDesktopEntries::parse(entry("Gone", "Hidden=true\n"), "a").has_value());
    EXPECT_FALSE(WorkspaceDesktopEntries::parse("[Desktop Entry]\nType=Link\nName=L\n", "b").has_value());
    EXPECT_FALSE(WorkspaceDesktopEntries::parse("Name=No group\n", "c").has_value());
    // The length is given because the bytes contain a null, at which a plain C string would end: 2
    // bytes, the null and 7 letters make 10.
    EXPECT_FALSE(WorkspaceDesktopEntries::parse(QByteArray("\xff\xfe\x00garbage", 10), "d").has_value());
}

TEST(WorkspaceDesktopEntriesTest, IdsComeFromPathsAndEarlierFoldersWin)
{
    QTemporaryDir home, system;
    // Both folders hold the same id under different names, so the name that comes back tells which
    // folder won.
    writeEntry(home.path(), "org.example.Editor.desktop", entry("Mine"));
    writeEntry(system.path(), "org.example.Editor.desktop", entry("System"));
    writeEntry(system.path(), "kde/konsole.desktop", entry("Konsole"));
    WorkspaceDesktopEntries entries({home.path(), system.path()});
    EXPECT_EQ(entries.entry("org.example.Editor")->name, QStringLiteral("Mine"));
    EXPECT_EQ(entries.entry("kde-konsole")->name, QStringLiteral("Konsole"));
    // The subfolder is part of the id, so the bare file name finds nothing.
    EXPECT_FALSE(entries.entry("konsole").has_value());
}

TEST(WorkspaceDesktopEntriesTest, AFilesIdFollowsItsPathBelowTheFirstFolderHoldingIt)
{
    // One folder is given with a trailing slash and one without; ids must come out the same way
    // for both.
    const QStringList folders = {QStringLiteral("/home/u/.local/share/applications"),
                                 QStringLiteral("/usr/share/applications/")};
    // Below a listed folder, slashes turn into dashes: "a/b/c.desktop" gives "a-b-c". The path is
    // normalised first, so "./kde/../kde" counts as "kde". "applications-old" merely begins with
    // the same text as a listed folder and is not inside it, so its file gets the bare name "y",
    // like a file in /tmp. A file without the ".desktop" suffix gets an empty id.
    const struct {
        const char *path;
        const char *id;
    } cases[] = {
        {"/home/u/.local/share/applications/org.example.Editor.desktop", "org.example.Editor"},
        {"/usr/share/applications/kde/konsole.desktop", "kde-konsole"},
        {"/usr/share/applications/a/b/c.desktop", "a-b-c"},
        {"/usr/share/applications/./kde/../kde/konsole.desktop", "kde-konsole"},
        {"/usr/share/applications-old/x/y.desktop", "y"},
        {"/tmp/sub/thing.desktop", "thing"},
        {"/usr/share/applications/kde/notes.txt", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkspaceDesktopEntries::desktopFileId(QString::fromLatin1(c.path), folders), QString::fromLatin1(c.id))
            << c.path;
}

TEST(WorkspaceDesktopEntriesTest, WindowsAreNamedByDeclaredIdThenWindowClass)
{
    QTemporaryDir directory;
    writeEntry(directory.path(), "org.example.Editor.desktop", entry("Example Editor", "StartupWMClass=ExEdit\n"));
    writeEntry(directory.path(), "org.gnome.Nautilus.desktop", entry("Files"));
    writeEntry(directory.path(), "firefox-esr.desktop", entry("Firefox ESR"));
    writeEntry(directory.path(), "libreoffice-writer.desktop", entry("LibreOffice Writer", "StartupWMClass=libreoffice-writer\n"));
    writeEntry(directory.path(), "libreoffice-calc.desktop", entry("LibreOffice Calc", "StartupWMClass=libreoffice-calc\n"));
    WorkspaceDesktopEntries entries({directory.path()});

    // The expected values are optional, so that no id at all differs from an empty one.
    struct Case {
        WorkspaceDesktopEntries::WindowProperties window;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> name;
    };
    // Each window holds two declared ids, the two parts of its window class and two numbers. In
    // the LibreOffice rows the declared id and the first class part are the same and neither names
    // an entry; the second class part alone picks Writer or Calc. In the row after them the first
    // declared id has no entry, so the second, which has one, wins. For xterm the second class
    // part, "XTerm", becomes both id and name.
    const Case cases[] = {
        // Declared ids win, with or without ".desktop"; a declared id without an entry stays
        // when the class finds none either.
        {{"org.gnome.Nautilus", {}, "nautilus", "Nautilus", 10, 1}, "org.gnome.Nautilus", "Files"},
        {{{}, "org.example.Editor.desktop", "x", "X", 11, 2}, "org.example.Editor", "Example Editor"},
        {{"org.example.Unknown", {}, "unknown", "Unknown", 12, 3}, "org.example.Unknown", "Unknown"},
        // A declared id without an entry gives way to the class's entry: one id, two modules.
        {{"org.libreoffice", {}, "libreoffice", "libreoffice-writer", 18, 9}, "libreoffice-writer", "LibreOffice Writer"},
        {{"org.libreoffice", {}, "libreoffice", "libreoffice-calc", 19, 10}, "libreoffice-calc", "LibreOffice Calc"},
        {{"org.example.Unknown", "org.example.Editor", "x", "X", 20, 11}, "org.example.Editor", "Example Editor"},
        // StartupWMClass, then the id, then the id's last part.
        {{{}, {}, "exedit", "ExEdit", 13, 4}, "org.example.Editor", "Example Editor"},
        {{{}, {}, "firefox-esr", "Firefox-esr", 14, 5}, "firefox-esr", "Firefox ESR"},
        {{{}, {}, "nautilus", "Nautilus", 15, 6}, "org.gnome.Nautilus", "Files"},
        // Nothing installed: the class names the application.
        {{{}, {}, "xterm", "XTerm", 16, 7}, "XTerm", "XTerm"},
        {{{}, {}, {}, {}, 17, 8}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        auto application = entries.application(c.window);
        ASSERT_TRUE(application.has_value());
        // The window id differs from row to row, so printing it shows which case failed.
        EXPECT_EQ(application->bundleIdentifier, c.bundleIdentifier) << c.window.windowId;
        EXPECT_EQ(application->localizedName, c.name) << c.window.windowId;
        EXPECT_EQ(application->processIdentifier, c.window.processIdentifier);
        EXPECT_EQ(application->windowId, c.window.windowId);
    }
    // The last row above has no names either but still gives an application, because its numbers
    // are set. With nothing set there is none.
    EXPECT_FALSE(entries.application({}).has_value());
}

TEST(WorkspaceDesktopEntriesTest, EntriesInstalledLaterAreFoundAfterAMiss)
{
    QTemporaryDir directory;
    writeEntry(directory.path(), "first.desktop", entry("First"));
    // An old folder time, so that the later addition changes it whatever the time resolution.
    const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    // This has to follow the writing of the first file, because adding a file to a folder updates
    // the folder's time.
    ASSERT_EQ(utimes(QFile::encodeName(directory.path()).constData(), old), 0);
    WorkspaceDesktopEntries entries({directory.path()});
    EXPECT_TRUE(entries.entry("first").has_value());
    // The miss has to come before the second file is written: it shows that an earlier failed
    // lookup does not hide an entry that arrives later.
    EXPECT_FALSE(entries.entry("second").has_value());
    writeEntry(directory.path(), "second.desktop", entry("Second", "StartupWMClass=Late\n"));
    EXPECT_EQ(entries.entry("second")->name, QStringLiteral("Second"));
    // The class "Late" does not resemble the id "second", so the match can come from
    // StartupWMClass alone.
    EXPECT_EQ(entries.entryForWindowClass("late", "Late")->id, QStringLiteral("second"));
}

// The entry that starts a program, as the desktop would find it: a bare name through $PATH, links
// followed on both sides (Debian's alternatives are links to links).
TEST(WorkspaceDesktopEntriesTest, AProgramIsFoundByTheEntryThatStartsIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString alternatives = root.filePath(QStringLiteral("alternatives"));
    QDir().mkpath(bin);
    QDir().mkpath(alternatives);
    const QString program = QDir(bin).filePath(QStringLiteral("someterm"));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ASSERT_TRUE(QFile::link(program, QDir(alternatives).filePath(QStringLiteral("x-terminal-emulator"))));
    // The chain runs from bin/x-terminal-emulator to alternatives/x-terminal-emulator and on to
    // bin/someterm, so following a single link would not reach the program.
    ASSERT_TRUE(QFile::link(QDir(alternatives).filePath(QStringLiteral("x-terminal-emulator")),
                            QDir(bin).filePath(QStringLiteral("x-terminal-emulator"))));
    const QString applications = root.filePath(QStringLiteral("applications"));
    // Exec names the program without a folder, so it resolves to the file made above only while
    // bin is in PATH.
    writeEntry(applications, QStringLiteral("someterm.desktop"),
               "[Desktop Entry]\nType=Application\nName=Some Terminal\nExec=someterm -e %U\nCategories=System;TerminalEmulator;\n");
    // An entry whose Exec cannot be split, because its quote never closes. Its TryExec names the
    // very path looked up below, which must still find nothing.
    writeEntry(applications, QStringLiteral("other.desktop"),
               "[Desktop Entry]\nType=Application\nName=Other\nExec=\"unclosed\nTryExec=/nowhere/other\n");
    const QByteArray path = qgetenv("PATH");
    // Putting bin in front makes its someterm win over one that the system may have installed.
    qputenv("PATH", bin.toLocal8Bit() + ':' + path);
    WorkspaceDesktopEntries entries({applications});
    const auto byProgram = entries.entryForProgram(program);
    const auto byAlternative = entries.entryForProgram(QDir(bin).filePath(QStringLiteral("x-terminal-emulator")));
    const auto missing = entries.entryForProgram(QStringLiteral("/nowhere/other"));
    // PATH belongs to the whole process. It is restored before the assertions, because a failing
    // one leaves the test at once and later tests would inherit the changed value.
    qputenv("PATH", path);
    ASSERT_TRUE(byProgram.has_value());
    EXPECT_EQ(byProgram->id, QStringLiteral("someterm"));
    EXPECT_TRUE(byProgram->categories.contains(QStringLiteral("TerminalEmulator")));
    ASSERT_TRUE(byAlternative.has_value());
    EXPECT_EQ(byAlternative->id, QStringLiteral("someterm"));
    EXPECT_FALSE(missing.has_value()) << "a program that is not there names no entry";
}
