// Hostile content against the program as its own process on a private X server: a copy whose
// HTML preview takes long to build must not hold SIGTERM, and a letter under a flood of marks in
// the history must not hold the panel. The bounds here only tell a hang from an answer; the
// times themselves are measured by bench/app/HostileContentBenchmark.cpp.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace vanto;

namespace {

// Far longer than either answer takes on a loaded machine, far shorter than the old hangs.
constexpr int answerBoundMs = 10000;

void startQuietly(test::VantoProcess &vanto, const QString &presentation)
{
    JsonUserDefaults defaults(vanto.defaultsFile());
    defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
    defaults.setString(QStringLiteral("vanto.clipboardPresentation"), presentation);
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.preview.debug=true"));
    vanto.start();
}

bool pressShortcut(const test::XvfbServer &display)
{
    return display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}) == 0;
}

} // namespace

TEST(HostileContentRoad, SigtermDuringATenMegabyteHtmlConversionEndsTheProgram)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::VantoProcess vanto;
    ASSERT_TRUE(vanto.isValid());
    // The advanced presentation inspects the newest item as soon as the panel opens.
    startQuietly(vanto, QStringLiteral("advanced"));
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000)) << vanto.errors().constData();

    const int depth = 910000;
    QTemporaryFile html;
    ASSERT_TRUE(html.open());
    html.write("<html><body>");
    html.write(QByteArray("<div>").repeated(depth) + "deep" + QByteArray("</div>").repeated(depth));
    html.write("</body></html>");
    html.flush();
    ASSERT_GT(html.size(), 10 * 1000 * 1000);
    std::unique_ptr<QProcess> owner = display->startClient(
        qEnvironmentVariable("VANTO_OWNER_CLIENT"),
        {QStringLiteral("UTF8_STRING=deep"), QStringLiteral("text/html=@") + html.fileName()});
    ASSERT_TRUE(owner);
    ASSERT_TRUE(owner->waitForReadyRead(30000)) << owner->readAllStandardError().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 30000)) << vanto.errors().constData();

    ASSERT_TRUE(pressShortcut(*display));
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("converting a preview in the background") > 0; }, 30000))
        << vanto.errors().constData();

    ASSERT_EQ(::kill(vanto.processId(), SIGTERM), 0);
    EXPECT_TRUE(test::waitForExit(vanto.process(), answerBoundMs)) << "still running after SIGTERM";
    EXPECT_EQ(vanto.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vanto.process().exitCode(), 0);
    EXPECT_GT(vanto.said("ending on signal 15"), 0);
}

TEST(HostileContentRoad, WithAFloodOfMarksInTheHistoryThePanelOpensAndAnswers)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    // The advanced presentation also previews the item in the inspector.
    for (const QString &presentation : {QStringLiteral("simple"), QStringLiteral("advanced")}) {
        SCOPED_TRACE(presentation.toStdString());
        test::VantoProcess vanto;
        ASSERT_TRUE(vanto.isValid());
        startQuietly(vanto, presentation);
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000))
            << vanto.errors().constData();

        // One letter under 400,000 combining marks: one line, one character.
        const QByteArray flood = "a" + QString(400000, QChar(0x0301)).toUtf8();
        auto copy = display->copyWithXclip(flood);
        ASSERT_TRUE(copy);
        ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 30000))
            << vanto.errors().constData();

        // Opening, then closing with the same shortcut: the second answer needs the first
        // opening's rows drawn, as the GUI thread handles one thing after the other.
        for (int opening = 0; opening < 2; ++opening) {
            ASSERT_TRUE(pressShortcut(*display));
            ASSERT_TRUE(test::waitUntil([&] { return display->visibleWindowOf(vanto.processId()).has_value(); },
                                        answerBoundMs))
                << "opening " << opening;
            ASSERT_TRUE(pressShortcut(*display));
            ASSERT_TRUE(test::waitUntil([&] { return !display->visibleWindowOf(vanto.processId()).has_value(); },
                                        answerBoundMs))
                << "closing " << opening;
        }
    }
}
