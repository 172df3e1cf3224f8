/*
 * Checks how a login item is written to and read back from an autostart desktop entry, first as
 * pure text and then with real files and processes. The text tests quote an argument and parse it
 * back, or feed hand-written Exec lines to the parser. The file tests build a small script in a
 * temporary directory, register it, and read the entry from disk again, so what they judge is the
 * stored text. Running the entry leaves a marker file beside the script, which proves that exactly
 * this path was started. Each of these tests has its own temporary root and shares nothing with
 * the others but the awkward directory name.
 */
#include "platform/login/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// An unreadable file and an empty one both come back as an empty string, so a missing entry shows
// up later as missing keys.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeText(const QString &path, const QString &text)
{
    // WriteOnly truncates, so each call replaces the whole file. The tests that overwrite an entry
    // rely on this.
    QFile file(path);
    // A fatal assertion needs a void function and leaves only this helper. The caller goes on, so
    // its own checks must notice the missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Creates an executable shell script that leaves a file named "ran" beside itself.
QString makeProgram(const QString &directory, const QString &name)
{
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(name);
    writeText(path, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    // A newly created file has no execute bit, and without it neither the shell's exec nor a
    // direct start could run the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// One single path component, as it holds no slash. It mixes characters special to the shell, to
// Exec quoting and to Exec field codes, so a layer that skips its escaping changes the path.
const QString awkwardDirectory =
    QStringLiteral("dir with blank \"quote\" 'single' 100% %f $HOME `id` back\\slash; |&<>*?#()~");

} // namespace

TEST(XdgAutostartExecLine, QuotedArgumentsParseBackUnchanged)
{
    // The empty argument matters: an empty Exec line parses to no arguments at all, so quoting
    // must yield visible text that parses to one empty argument. The same goes for the argument of
    // blanks only, which would otherwise be taken as separators.
    const QString cases[] = {
        "/usr/bin/vanto",
        "/opt/My Apps/vanto",
        "/opt/\"quoted\"/it's/vanto",
        "/opt/100%/%%/%f/%U/vanto",
        "/opt/$HOME/${x}/`id`/$(id)/vanto",
        "/opt/back\\slash\\/\\\\n/vanto",
        "/opt/tab\there/new\nline/cr\rreturn/vanto",
        QString::fromUtf8("/opt/\u00fcn\u00efc\u00f6de \u2318/vanto"),
        "/opt/" + awkwardDirectory + "/vanto",
        "",
        "   ",
    };
    for (const QString &argument : cases) {
        SCOPED_TRACE(argument.toStdString());
        const auto quoted = XdgAutostartLoginItem::quoteExecArgument(argument);
        ASSERT_TRUE(quoted);
        // The stored value has no raw line breaks and every "%" is doubled.
        EXPECT_FALSE(quoted->contains(u'\n'));
        EXPECT_FALSE(quoted->contains(u'\r'));
        EXPECT_EQ(XdgAutostartLoginItem::parseExecLine(*quoted), QStringList{argument});
        // The bare %U between the two copies is a field code and must vanish without leaving an
        // empty argument. This also shows that each quoted text ends cleanly where the next
        // argument begins.
        EXPECT_EQ(XdgAutostartLoginItem::parseExecLine(*quoted + " %U " + *quoted),
                  QStringList({argument, argument}));
    }
}

TEST(XdgAutostartExecLine, RefusesWhatAnExecLineCannotHold)
{
    // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would
    // be the single character 0x1b instead of 0x01 and a "b".
    EXPECT_FALSE(XdgAutostartLoginItem::quoteExecArgument(QString("/opt/a\x01" "b")));
    EXPECT_FALSE(XdgAutostartLoginItem::quoteExecArgument(QString("/opt/a\x7f")));
    // Only an absolute path gets an entry text; a relative one is refused before anything could be
    // written.
    EXPECT_FALSE(XdgAutostartLoginItem::entryText("relative/vanto"));
    EXPECT_TRUE(XdgAutostartLoginItem::entryText("/abs/vanto"));
}

TEST(XdgAutostartExecLine, ParsesLinesWrittenByOthers)
{
    // Escapes are undone in two layers, first those of the desktop file string, then those inside
    // Exec quotes. Four backslashes in the line become two and then one, giving /a\b. "\s" turns
    // into a blank in the first layer, so it splits an unquoted argument but stays inside a quoted
    // one. In the bad case "\\q" becomes "\q", which is no valid escape within quotes.
    const struct {
        const char *line;
        std::optional<QStringList> expected;
    } cases[] = {
        {"vanto", QStringList{"vanto"}},
        {"vanto %U --flag  \"a b\"", QStringList{"vanto", "--flag", "a b"}},
        {"vanto %%f", QStringList{"vanto", "%f"}},
        {"\"/a\\\\\\\\b\"", QStringList{"/a\\b"}},
        {"/a\\sb", QStringList{"/a", "b"}},
        {"\"/a\\sb\"", QStringList{"/a b"}},
        {"\"unterminated", std::nullopt},
        {"\"bad \\\\q\"", std::nullopt},
        {"", QStringList{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Both sides are optionals, so a refused line (no value) and an empty line (an empty list)
        // are told apart.
        EXPECT_EQ(XdgAutostartLoginItem::parseExecLine(c.line), c.expected);
    }
}

TEST(XdgAutostartLoginItem, RegisteredEntryRunsTheProgramAtAnAwkwardPath)
{
    QTemporaryDir root;
    const QString program = makeProgram(root.filePath(awkwardDirectory), "vanto app");
    const QString autostart = root.filePath("autostart");
    XdgAutostartLoginItem item(autostart, program);

    // The autostart directory does not exist yet. Status must cope with that, and registering has
    // to create it.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(item.entryPath(), autostart + "/com.nimbra.vanto.desktop");

    const auto group = XdgAutostartLoginItem::readDesktopEntryGroup(readText(item.entryPath()));
    EXPECT_EQ(group.value("Type"), "Application");
    EXPECT_EQ(group.value("Name"), "Nimbra Vanto");
    const auto arguments = XdgAutostartLoginItem::parseExecLine(group.value("Exec"));
    ASSERT_TRUE(arguments);
    // The path holds "%", so it is the $0 of a constant script.
    ASSERT_EQ(*arguments, QStringList({"/bin/sh", "-c", "exec \"$0\"", program}));

    // Running the parsed command starts exactly that program.
    QProcess process;
    // QProcess passes the list on without a shell of its own. The only shell is the parsed
    // /bin/sh, which takes the path as $0 and expands it inside quotes, so its special characters
    // are not interpreted again.
    process.start(arguments->first(), arguments->mid(1));
    ASSERT_TRUE(test::waitForExit(process, 10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(root.filePath(awkwardDirectory + "/ran")));

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // Removing an entry that is already gone counts as success, so callers need not check the
    // status first.
    EXPECT_TRUE(item.unregisterItem());
}

TEST(XdgAutostartLoginItem, PathWithoutPercentIsTheProgramItself)
{
    QTemporaryDir root;
    const QString program = makeProgram(root.filePath("blank and \"quote\" $x"), "vanto");
    XdgAutostartLoginItem item(root.filePath("autostart"), program);
    ASSERT_TRUE(item.registerItem());
    const auto group = XdgAutostartLoginItem::readDesktopEntryGroup(readText(item.entryPath()));
    // Without a "%" no shell is put in front: the parsed line is a single argument, although the
    // path has blanks, quotes and a "$".
    EXPECT_EQ(XdgAutostartLoginItem::parseExecLine(group.value("Exec")), QStringList{program});
    // The desktop shows it with the installed entry's name and icon.
    EXPECT_EQ(group.value("Name"), "Nimbra Vanto");
    EXPECT_EQ(group.value("Icon"), "com.nimbra.vanto");
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

// The desktop's own launcher, where it is installed, runs the entry as written.
TEST(XdgAutostartLoginItem, DesktopLauncherRunsTheEntry)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    // The plain name tells a launcher that fails in general from one that fails on the special
    // characters only.
    for (const QString &name : {QString("plain"), awkwardDirectory}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir root;
        const QString program = makeProgram(root.filePath(name), "vanto app");
        XdgAutostartLoginItem item(root.filePath("autostart"), program);
        ASSERT_TRUE(item.registerItem());
        QProcess launcher;
        launcher.start(gio, {"launch", item.entryPath()});
        ASSERT_TRUE(test::waitForExit(launcher, 10000));
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
        // The launcher may exit before the program has done its work, so the marker file is waited
        // for instead of checked once.
        EXPECT_TRUE(vanto::test::waitUntil([&] { return QFile::exists(root.filePath(name + "/ran")); }));
    }
}

TEST(XdgAutostartLoginItem, EntriesSwitchedOffOrForOtherProgramsCountAsOff)
{
    QTemporaryDir root;
    const QString program = makeProgram(root.filePath("bin"), "vanto");
    const QString autostart = root.filePath("autostart");
    XdgAutostartLoginItem item(autostart, program);
    ASSERT_TRUE(item.registerItem());
    // The valid entry is the base of the first two cases, so each differs from a working entry in
    // one setting only.
    const QString entry = readText(item.entryPath());

    // Appending Hidden=true works only while the entry ends in its Desktop Entry group. If the
    // enabled line were spelled differently, the replacement would change nothing and the status
    // would stay enabled, failing the test. The malformed case opens a quote that never closes.
    // The last case passes its length of 3, since the text starts with a zero character and would
    // otherwise be empty.
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"hidden", entry + "Hidden=true\n"},
        {"switched off", QString(entry).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false")},
        {"other program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n"},
        {"exec in another group", "[Other]\nExec=" + *XdgAutostartLoginItem::quoteExecArgument(program) + "\n"},
        {"malformed exec", "[Desktop Entry]\nExec=\"" + program + "\n"},
        {"not text", QString::fromLatin1("\x00\x01\x02", 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeText(item.entryPath(), c.text);
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    }
    // Registering replaces such an entry with one that runs this program.
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST(XdgAutostartLoginItem, FailuresAreReportedWithADescription)
{
    QTemporaryDir root;
    const QString program = makeProgram(root.filePath("bin"), "vanto");
    // The autostart folder's place is taken by a file.
    writeText(root.filePath("autostart"), "x");
    // A directory cannot be made where a file of that name exists, so registering fails for every
    // user, whatever the permissions.
    XdgAutostartLoginItem blocked(root.filePath("autostart"), program);
    const auto result = blocked.registerItem();
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().localizedDescription.isEmpty());

    // Here the folder could be made, and only the program is missing. No entry may be left behind
    // that points to nothing.
    XdgAutostartLoginItem missingProgram(root.filePath("autostart2"), root.filePath("bin/gone"));
    EXPECT_FALSE(missingProgram.registerItem());
    EXPECT_FALSE(QFile::exists(missingProgram.entryPath()));
}
