// The preview window's keys against the program as its own process on a private X server: a
// file list naming a FIFO, opened in the preview window from the item's actions menu, shows a
// file card with nothing to focus, and still closes with Ctrl+W; shown in the inspector, it
// leaves the panel its Escape.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XdotoolQueries.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vanto;

namespace {

using test::pressKeys;
using test::shownPreviewWindow;
using test::visibleWindowCount;

// Only tells a hang from an answer on a loaded machine.
constexpr int keysAnswerBoundMs = 10000;

// The program started in `presentation` with a file list naming a FIFO copied and kept.
struct FifoCopied {
    QTemporaryDir folder;
    test::VantoProcess vanto;
    std::unique_ptr<QProcess> copy;

    void start(const test::XvfbServer &display, const QString &presentation)
    {
        ASSERT_TRUE(folder.isValid());
        const QString fifo = folder.filePath(QStringLiteral("pipe"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ASSERT_TRUE(vanto.isValid());
        {
            JsonUserDefaults defaults(vanto.defaultsFile());
            defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
            defaults.setString(QStringLiteral("vanto.clipboardPresentation"), presentation);
        }
        vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.preview.debug=true"));
        vanto.start();
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000))
            << vanto.errors().constData();
        copy = display.copyWithXclip(QUrl::fromLocalFile(fifo).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
        ASSERT_TRUE(copy);
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 30000))
            << vanto.errors().constData();
    }
};

} // namespace

TEST(PreviewWindowKeysRoad, AFifosFilePreviewClosesWithCtrlW)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    FifoCopied world;
    ASSERT_NO_FATAL_FAILURE(world.start(*display, QStringLiteral("simple")));
    test::VantoProcess &vanto = world.vanto;

    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 1; }, keysAnswerBoundMs));
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("Right")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 2; }, keysAnswerBoundMs));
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

TEST(PreviewWindowKeysRoad, AFifosFileCardInTheInspectorLeavesThePanelItsEscape)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    FifoCopied world;
    // The advanced presentation inspects the newest item as soon as the panel opens.
    ASSERT_NO_FATAL_FAILURE(world.start(*display, QStringLiteral("advanced")));
    test::VantoProcess &vanto = world.vanto;

    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 1; }, keysAnswerBoundMs));
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("showing a file preview") > 0; }, keysAnswerBoundMs))
        << vanto.errors().constData();
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("Escape")));
    EXPECT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 0; }, keysAnswerBoundMs))
        << "the panel is still open";
}
