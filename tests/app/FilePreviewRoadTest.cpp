// A file preview against the program as its own process on a private X server: the session ends
// (the X server goes away, and Qt calls exit()) while a worker still decodes a large image for
// the inspector. The program ends at once and cleanly, not in a crash under the worker.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// Only tells a hang from an answer on a loaded machine.
constexpr int fileRoadBoundMs = 10000;

} // namespace

TEST(FilePreviewRoad, TheSessionEndingWhileAFileLoadsEndsTheProgramCleanly)
{
    // A picture that takes the worker a while: 144 million grey pixels, a small file. Without an
    // image extension it is copied as a file, not read in as an image.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("large.picture"));
    {
        QImage grey(12000, 12000, QImage::Format_Grayscale8);
        ASSERT_FALSE(grey.isNull());
        grey.fill(128);
        ASSERT_TRUE(grey.save(picture, "PNG", 0));
    }

    test::XvfbServer display;
    QString error;
    ASSERT_TRUE(display.start(&error)) << error.toStdString();
    ASSERT_TRUE(display.startWindowManager(&error)) << error.toStdString();
    test::VantoProcess vanto;
    ASSERT_TRUE(vanto.isValid());
    {
        JsonUserDefaults defaults(vanto.defaultsFile());
        defaults.setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
        // The advanced presentation inspects the newest item as soon as the panel opens.
        defaults.setString(QStringLiteral("vanto.clipboardPresentation"), QStringLiteral("advanced"));
    }
    vanto.setLoggingRules(QStringLiteral("vanto.app.debug=true;vanto.preview.debug=true"));
    vanto.start(display.environment());
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("vanto.app: started") > 0; }, 30000)) << vanto.errors().constData();

    auto copy = display.copyWithXclip(QUrl::fromLocalFile(picture).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("stored a copy") == 1; }, 30000)) << vanto.errors().constData();
    ASSERT_EQ(display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return vanto.said("loading a file preview in the background") > 0; }, 30000))
        << vanto.errors().constData();

    const bool stillLoading = vanto.said("showing a file preview") == 0;
    copy.reset();
    display.stop();
    ASSERT_TRUE(test::waitForExit(vanto.process(), fileRoadBoundMs)) << "still running without its X server";
    const QByteArray said = vanto.errors();
    EXPECT_EQ(vanto.process().exitStatus(), QProcess::NormalExit) << said.constData();
    EXPECT_FALSE(said.contains("Sanitizer")) << said.constData();
    // The load is the point of this test; say when the worker had finished before the end.
    if (!stillLoading)
        std::fprintf(stderr, "the file preview was shown before the X server stopped\n");
}
