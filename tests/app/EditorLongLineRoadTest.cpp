// The code editor over a one-line copy of 20 MB, against the program as its own process on a
// private X server: the copy opens in the preview window from the item's actions menu, takes End
// and Home, and closes with Ctrl+W. The bounds only tell a hang from an answer on a loaded machine
// in the sanitizer build; the GUI thread's stalls are measured by bench/core/Preview/LongLineBench.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XdotoolQueries.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

using namespace vanto;

namespace {

using test::pressKeys;
using test::shownPreviewWindow;
using test::visibleWindowCount;

// Taking in and showing 20 MB under the sanitizer on a loaded machine takes seconds, not minutes.
constexpr int longTextBoundMs = 180000;
constexpr int keysAnswerBoundMs = 20000;

QByteArray oneLine(qsizetype size)
{
    QByteArray line;
    line.reserve(size);
    for (int i = 0; line.size() < size; ++i)
        line += "word" + QByteArray::number(i % 1000) + ' ';
    line.truncate(size);
    return line;
}

} // namespace

TEST(EditorLongLineRoad, ALineOfTwentyMegabytesOpensTakesEndAndHomeAndClosesWithCtrlW)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::VantoProcess vanto;
    ASSERT_TRUE(vanto.isValid());
    {
        JsonUserDefaults defaults(vanto.defaultsFile());
        defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
        defaults.setString(QStringLiteral("vanto.clipboardPresentation"), QStringLiteral("simple"));
    }
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.editor.debug=true"));
    vanto.start();
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000)) << vanto.errors().constData();

    const qsizetype size = 20 * 1000 * 1000;
    // xclip serves one long transfer at a time: reading the copy back while the program takes it
    // in can leave the program's transfer unanswered, so only the program reads it.
    auto copy = display->startClient(QStringLiteral("xclip"),
                                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), QStringLiteral("UTF8_STRING"), QStringLiteral("-i")},
                                     oneLine(size));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, longTextBoundMs))
        << vanto.errors().constData();

    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 1; }, keysAnswerBoundMs));
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("Right")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowCount(*display, vanto.processId()) == 2; }, keysAnswerBoundMs));
    // Paste, Paste as Plain Text, Copy to Clipboard, then the quick view.
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("Down Down Down Down Return")));
    QString preview;
    ASSERT_TRUE(test::waitUntil([&] { return !(preview = shownPreviewWindow(*display)).isEmpty(); }, longTextBoundMs))
        << vanto.errors().constData();
    const QByteArray loaded = "took in a text of " + QByteArray::number(size) + " code units";
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said(loaded.constData()) == 1; }, longTextBoundMs))
        << vanto.errors().right(4000).constData();

    ASSERT_EQ(display->run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), preview}), 0);
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+End End ctrl+Home Home")));
    ASSERT_FALSE(shownPreviewWindow(*display).isEmpty()) << "End or Home closed the preview window";
    ASSERT_TRUE(pressKeys(*display, QStringLiteral("ctrl+w")));
    EXPECT_TRUE(test::waitUntil([&] { return shownPreviewWindow(*display).isEmpty(); }, keysAnswerBoundMs))
        << "the preview window is still open";
    EXPECT_EQ(vanto.said("ERROR: AddressSanitizer"), 0);
}
