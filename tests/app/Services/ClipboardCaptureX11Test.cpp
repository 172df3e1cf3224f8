/*
 * Runs the clipboard monitor against a real X11 clipboard and checks which copies become payloads,
 * which are blocked and which are refused as too large. The fixture ties the monitor's callbacks
 * to its own list and counters, then lets another client process own the clipboard. Results arrive
 * some time after a copy, so the tests wait for them with a time limit instead of reading them at
 * once.
 */
#include "app/Services/ClipboardMonitor.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;
using namespace std::chrono_literals;
using Payload = CapturedClipboardPayload;

namespace {

// Encodes a small image of one colour in memory. The test compares the captured data with these
// very bytes, so the image must arrive as it was offered.
QByteArray pngBytes()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0x11, 0x88, 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ClipboardCaptureX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = test::testDisplay();
        ASSERT_TRUE(display);
        monitor = std::make_unique<ClipboardMonitor>(Pasteboard::general(), 50ms);
        // These closures read the fixture's fields whenever the monitor asks, so a test can change
        // paused, limit or settings after start() without building a new monitor.
        monitor->shouldCapture = [this] { return !paused; };
        monitor->captureByteLimit = [this] { return limit; };
        monitor->privacySettings = [this] { return settings; };
        monitor->onPayloadCaptured = [this](const Payload &payload) { payloads.push_back(payload); };
        monitor->onPayloadBlocked = [this] { ++blockedCount; };
        monitor->onPayloadTooLarge = [this] { ++tooLargeCount; };
        // Started last, when the callbacks are in place, so no early change goes unrecorded.
        monitor->start();
    }

    // Takes the oldest payload off the list, so successive calls return successive copies. Nothing
    // is returned if none arrives in time.
    std::optional<Payload> waitForPayload()
    {
        if (!test::waitUntil([this] { return !payloads.empty(); }, 5000))
            return std::nullopt;
        Payload payload = payloads.front();
        payloads.erase(payloads.begin());
        return payload;
    }

    void copy(const QByteArray &data, const QString &target = QStringLiteral("UTF8_STRING"))
    {
        // xclip may report success while the previous owner still holds the selection.
        const qint64 before = Pasteboard::general().changeCount();
        // An X11 owner serves the data on request, so the process is kept in a member. The new
        // client is started before the assignment destroys the previous process object.
        owner = display->copyWithXclip(data, target);
        ASSERT_TRUE(owner) << "xclip did not take the clipboard";
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its
        // own wait.
        ASSERT_TRUE(test::waitUntil([&] { return Pasteboard::general().changeCount() > before; }, 5000));
    }

    // Owns the clipboard with several targets at once ("TARGET=VALUE").
    void copyTargets(const QStringList &targets)
    {
        // The environment variable must name the helper program that can offer several targets at
        // once.
        owner = display->startClient(qEnvironmentVariable("VANTO_OWNER_CLIENT"), targets);
        ASSERT_TRUE(owner);
        ASSERT_TRUE(owner->waitForReadyRead(5000)) << owner->readAllStandardError().toStdString();
        // The client's "ready" line is the signal to go on. Unlike copy(), this does not wait for
        // the change count, so callers have to wait for a payload or a counter.
        ASSERT_EQ(owner->readLine().trimmed(), "ready");
    }

    // Texts larger than a pipe's buffer are served from a file rather than through xclip's input.
    void copyLargeText(const QByteArray &text)
    {
        // Named after the text's size, so texts of different sizes get their own files, while a
        // second one of equal size would overwrite the first.
        QFile file(files.filePath(QString::number(text.size())));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closed before the client starts, so that the client finds the whole text on disk.
        file.close();
        copyTargets({QStringLiteral("UTF8_STRING=@") + file.fileName()});
    }

    // Declared before the owner process and so destroyed after it: the directory with the served
    // files outlasts the client's process object.
    QTemporaryDir files;
    // Belongs to the test support code; the fixture only borrows it.
    test::XvfbServer *display = nullptr;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<QProcess> owner;
    std::vector<Payload> payloads;
    int blockedCount = 0;
    int tooLargeCount = 0;
    bool paused = false;
    qint64 limit = ClipboardMonitor::defaultCaptureByteLimit;
    ClipboardPrivacySettings settings;
};

} // namespace

// Each copy is waited for before the next one is made, so a payload can be matched to its copy.
// The kind is asserted before it is dereferenced, since as() may yield nothing.
TEST_F(ClipboardCaptureX11Test, CopiesOfOtherClientsBecomePayloads)
{
    copy("hello from xclip");
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Text>());
    EXPECT_EQ(payload->as<Payload::Text>()->text, "hello from xclip");

    copy("https://example.org/page?x=1");
    payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Link>());
    EXPECT_EQ(payload->as<Payload::Link>()->domain, "example.org");

    copy("#FF8800");
    payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Color>());
    EXPECT_EQ(payload->as<Payload::Color>()->hex, "#FF8800");

    const QByteArray png = pngBytes();
    copy(png, QStringLiteral("image/png"));
    payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Image>());
    EXPECT_EQ(payload->as<Payload::Image>()->data, png);

    // Two URIs make one payload: %20 is decoded, the paths are joined with a newline, and the name
    // gives the count and the file names.
    copy("file:///tmp/first%20file.txt\r\nfile:///tmp/second.txt\r\n", QStringLiteral("text/uri-list"));
    payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::File>());
    EXPECT_EQ(payload->as<Payload::File>()->path, "/tmp/first file.txt\n/tmp/second.txt");
    EXPECT_EQ(payload->as<Payload::File>()->name, "2 files (first file.txt, second.txt)");

    EXPECT_EQ(blockedCount, 0);
    EXPECT_EQ(tooLargeCount, 0);
}

TEST_F(ClipboardCaptureX11Test, ConcealedCopiesAreBlocked)
{
    // Both copies also offer plain text, so a missed marker would show up as a payload. The second
    // kind of marker goes by its value: "secret" blocks and "public" does not.
    copyTargets({QStringLiteral("org.nspasteboard.ConcealedType="), QStringLiteral("UTF8_STRING=hunter2")});
    ASSERT_TRUE(test::waitUntil([this] { return blockedCount == 1; }, 5000));

    copyTargets({QStringLiteral("x-kde-passwordManagerHint=secret"), QStringLiteral("UTF8_STRING=hunter3")});
    ASSERT_TRUE(test::waitUntil([this] { return blockedCount == 2; }, 5000));

    // The same text without a marker is taken, so the blocks above were the markers' doing.
    copyTargets({QStringLiteral("x-kde-passwordManagerHint=public"), QStringLiteral("UTF8_STRING=hunter4")});
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Text>());
    EXPECT_EQ(payload->as<Payload::Text>()->text, "hunter4");
    EXPECT_EQ(blockedCount, 2);
}

TEST_F(ClipboardCaptureX11Test, ACopyMadeWhilePausedIsNeverSeen)
{
    paused = true;
    copy("made while paused");
    // A condition that is never true makes this a plain delay, so its result is ignored. It gives
    // the monitor time to run while paused.
    test::waitUntil([] { return false; }, 600);
    paused = false;
    // A second delay after the pause shows that the earlier copy is not delivered late.
    test::waitUntil([] { return false; }, 600);
    EXPECT_TRUE(payloads.empty());

    copy("made after the pause");
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->as<Payload::Text>()->text, "made after the pause");
}

TEST_F(ClipboardCaptureX11Test, ATextBeyondTheBudgetIsTooLargeNotCutShort)
{
    // The clipboard fetches the copy within the budget the monitor hands it.
    limit = 100000;
    // 300000 bytes against a limit of 100000 must raise the counter and leave no shortened
    // payload. The second text, one byte under the limit, must arrive at its full length.
    copyLargeText(QByteArray(300000, 'a'));
    ASSERT_TRUE(test::waitUntil([this] { return tooLargeCount == 1; }, 5000));
    EXPECT_TRUE(payloads.empty());

    copyLargeText(QByteArray(99999, 'b'));
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->as<Payload::Text>()->text.size(), 99999);
}

TEST_F(ClipboardCaptureX11Test, MarkedCopiesAreKeptWhenTheUserAllowsThem)
{
    settings.ignoreSensitiveContent = false;
    // The setting changed after start(), so one check is run by hand before the marked copy is
    // made.
    monitor->checkForChanges();
    copyTargets({QStringLiteral("org.nspasteboard.ConcealedType="), QStringLiteral("UTF8_STRING=not so secret")});
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Text>());
    EXPECT_EQ(payload->as<Payload::Text>()->text, "not so secret");
    EXPECT_EQ(blockedCount, 0);
}
