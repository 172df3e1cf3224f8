/*
 * Checks which desktop entries yield a command and that launching one hands a file's path to the
 * program intact. The first test feeds entry bytes to the command builder and touches no disk. The
 * second writes a shell script and an entry for it into a temporary folder, launches the entry,
 * waits for the script to record its arguments and compares them with the path that was passed in.
 */
#include "platform/workspace/DesktopEntryLauncher.h"

#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The exec text goes in as it is, so callers write the file's own escapes themselves.
QByteArray entry(const QByteArray &exec, const QByteArray &type = "Application")
{
    return "[Desktop Entry]\nType=" + type + "\nName=Stand-in\nExec=" + exec + "\n";
}

// A failed assertion here returns from this helper alone; the calling test runs on. The file is
// closed on return, so its contents are written out before anything launches it.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DesktopEntryLauncher, CommandsComeOnlyFromSoundApplicationEntries)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/\"c\".txt"));
    // The padded case lands exactly on the bound: "X-Pad=" and the newline take 7 bytes, so the
    // padding is the bound less the entry's size less 7. The case over it adds a line of "#", a
    // mere comment, so size is the sole reason to refuse it. The garbage case passes its length,
    // 10, because its first byte is a null.
    const struct {
        const char *name;
        QByteArray contents;
        std::optional<QStringList> expected;
    } cases[] = {
        {"plain", entry("/usr/bin/viewer --open %f"), QStringList{"/usr/bin/viewer", "--open", file.toLocalFile()}},
        {"no file code", entry("viewer"), QStringList{"viewer", file.toLocalFile()}},
        {"at the size bound",
         entry("viewer %U") + "X-Pad=" + QByteArray(DesktopEntryLauncher::maxEntryBytes - entry("viewer %U").size() - 7, 'p') + "\n",
         QStringList{"viewer", file.toLocalFile()}},
        {"over the size bound", entry("viewer %U") + QByteArray(DesktopEntryLauncher::maxEntryBytes, '#'), std::nullopt},
        {"not UTF-8", entry("viewer %f") + "Comment=\xff\xfe\n", std::nullopt},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=Stand-in\n", std::nullopt},
        {"empty Exec", entry(""), std::nullopt},
        {"only field codes", entry("%f"), std::nullopt},
        {"unterminated quote", entry("\"viewer %f"), std::nullopt},
        {"not an application", entry("viewer %f", "Link"), std::nullopt},
        {"garbage", QByteArray("\0\1\2garbage", 10), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntryLauncher::command(c.contents, {file}), c.expected);
    }
}

TEST(DesktopEntryLauncher, StartsTheProgramWithThePathAsOneArgument)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("stand in $prog");
    // Writes each argument on a line of its own beside itself, then renames it into place.
    writeFile(program, "#!/bin/sh\nout=\"$(dirname \"$0\")/args\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                       "mv \"$out.tmp\" \"$out\"\n");
    // A newly written file is not executable, so this has to come before the launch.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString opened = dir.filePath("a file with blanks, \"double\" and 'single' quotes; $HOME `id` %f.txt");
    writeFile(opened, "x");
    // The program's path quoted by the Exec rules: "$" needs a backslash, written doubled in the file.
    const QString entryPath = dir.filePath("stand-in.desktop");
    writeFile(entryPath, entry("\"" + dir.path().toUtf8() + "/stand in \\\\$prog\" --view %f"));

    ASSERT_TRUE(DesktopEntryLauncher::launch(entryPath, {QUrl::fromLocalFile(opened)}));
    const QString args = dir.filePath("args");
    // The script runs as a process of its own and may finish after launch returns. Since it
    // renames its output when complete, the file's existence means that the arguments are all in
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(args); }, 10000));
    // Two lines mean two arguments: the blanks split nothing, no shell expanded $HOME or `id`, and
    // the %f within the file's name was not taken for a field code.
    EXPECT_EQ(QString::fromUtf8(readFile(args)), "--view\n" + opened + "\n");

    // A program that is not there, and an entry that is not there.
    writeFile(entryPath, entry("\"" + dir.path().toUtf8() + "/missing program\" %f"));
    EXPECT_FALSE(DesktopEntryLauncher::launch(entryPath, {QUrl::fromLocalFile(opened)}));
    EXPECT_FALSE(DesktopEntryLauncher::launch(dir.filePath("none.desktop"), {QUrl::fromLocalFile(opened)}));
}
