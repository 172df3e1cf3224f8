// The preview window's keys against the program as its own process on a private X server: a
// file list naming a FIFO, opened in the preview window from the item's actions menu, shows a
// file card with nothing to focus, and still closes with Ctrl+W.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vanto;

namespace {

// Only tells a hang from an answer on a loaded machine.
constexpr int keysAnswerBoundMs = 10000;

bool pressKeys(const test::XvfbServer &display, const QString &keys)
{
    return display.run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys.split(u' ')) == 0;
}

int visibleWindowCount(const test::XvfbServer &display, qint64 pid)
{
    QByteArray visible;
    display.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
                {}, &visible);
    return visible.trimmed().isEmpty() ? 0 : int(visible.trimmed().split('\n').size());
}

// The preview window's X window id, when it shows.
QString shownPreviewWindow(const test::XvfbServer &display)
{
    QByteArray found;
    display.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(" Preview$")},
                {}, &found);
    return QString::fromLatin1(found.trimmed().split('\n').value(0));
}

} // namespace

TEST(PreviewWindowKeysRoad, AFifosFilePreviewClosesWithCtrlW)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    test::VantoProcess vanto;
    ASSERT_TRUE(vanto.isValid());
    {
        JsonUserDefaults defaults(vanto.defaultsFile());
        defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
        defaults.setString(QStringLiteral("vanto.clipboardPresentation"), QStringLiteral("simple"));
    }
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.preview.debug=true"));
    vanto.start();
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000)) << vanto.errors().constData();

    auto copy = display->copyWithXclip(QUrl::fromLocalFile(fifo).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 30000)) << vanto.errors().constData();

    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 1; }, keysAnswerBoundMs));
    // A key that comes while the panel still takes in the item opens nothing: pressed again then.
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        ASSERT_TRUE(pressKeys(*display, QStringLiteral("Right")));
        menuShown = test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 2; }, 3000);
    }
    ASSERT_TRUE(menuShown);
    // Paste, Copy to Clipboard, then Quick Look.
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("Down Down Down Return")));
    QString preview;
    ASSERT_TRUE(test::waitUntil([&] { return !(preview = shownPreviewWindow(*display)).isEmpty(); }, keysAnswerBoundMs))
        << vanto.errors().constData();

    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), preview}), 0);
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+w")));
    EXPECT_TRUE(test::waitUntil([&] { return shownPreviewWindow(*display).isEmpty(); }, keysAnswerBoundMs))
        << "the preview window is still open";
}
