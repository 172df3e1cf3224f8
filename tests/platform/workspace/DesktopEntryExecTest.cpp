#include "platform/workspace/DesktopEntryExec.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(DesktopEntryExec, ExpandsFieldCodesForFiles)
{
    const QUrl awkward = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/\"q\" it's %f.txt"));
    const QUrl second = QUrl::fromLocalFile(QStringLiteral("/tmp/two"));
    const QUrl remote(QStringLiteral("https://example.org/x y"));
    const QString awkwardPath = awkward.toLocalFile();
    const struct {
        const char *line;
        QList<QUrl> urls;
        std::optional<QStringList> expected;
    } cases[] = {
        // One file per code: %f and %u on their own take the first; %F and %U take each.
        {"app %f", {awkward, second}, QStringList{"app", awkwardPath}},
        {"app %F", {awkward, second}, QStringList{"app", awkwardPath, "/tmp/two"}},
        {"app %u", {awkward}, QStringList{"app", awkwardPath}},
        {"app %U", {awkward, remote}, QStringList{"app", awkwardPath, "https://example.org/x%20y"}},
        // %f and %F take local files only.
        {"app %F", {remote, second}, QStringList{"app", "/tmp/two"}},
        // Inside a word a code stands for one value.
        {"app --file=%f", {awkward}, QStringList{"app", "--file=" + awkwardPath}},
        // Without files the codes stand for nothing.
        {"app %F --new", {}, QStringList{"app", "--new"}},
        {"app --file=%f", {}, QStringList{"app", "--file="}},
        // Icon, name and location codes, and the deprecated ones, are dropped.
        {"app %i %c %k %d %D %n %N %v %m %f", {second}, QStringList{"app", "/tmp/two"}},
        {"app -x%k%c %f", {second}, QStringList{"app", "-x", "/tmp/two"}},
        // "%%" is a percent sign, never the start of a code.
        {"app 100%% %%f %f", {second}, QStringList{"app", "100%", "%f", "/tmp/two"}},
        // Quoting and escapes: the file's escapes first, then those inside quotes.
        {"\"/opt/my app/bin\" %f", {second}, QStringList{"/opt/my app/bin", "/tmp/two"}},
        {"\"a \\\\\\\\ \\\\\" \\\\$ \\\\`\" %f", {second}, QStringList{"a \\ \" $ `", "/tmp/two"}},
        {"/a\\sb %f", {second}, QStringList{"/a", "b", "/tmp/two"}},
        {"\"/a\\sb\" %f", {second}, QStringList{"/a b", "/tmp/two"}},
        {"app\\t%f", {second}, QStringList{"app", "/tmp/two"}},
        // A line without a file code gets the first file appended.
        {"app --new-window", {awkward, second}, QStringList{"app", "--new-window", awkwardPath}},
        {"app %i", {second}, QStringList{"app", "/tmp/two"}},
        // The program never comes from the files.
        {"%f --x", {second}, QStringList{"--x"}},
        {"%F", {second}, QStringList{}},
        {"\"%f\" %f", {second}, QStringList{"", "/tmp/two"}},
        // Malformed lines.
        {"\"unterminated %f", {second}, std::nullopt},
        {"\"bad \\\\q\" %f", {second}, std::nullopt},
        {"\"ends in \\\\", {second}, std::nullopt},
        {"", {}, QStringList{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DesktopEntryExec::expand(QString::fromUtf8(c.line), c.urls), c.expected);
    }
}
