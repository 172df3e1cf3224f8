#include "app/Services/capture/ClipboardMonitor.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "tests/support/ClipboardOwnerLog.h"
#include "tests/support/StallMeter.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QBuffer>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace vanto;
using namespace std::chrono_literals;
using Payload = CapturedClipboardPayload;

namespace {

// Resident memory of this process in bytes: now, and at its peak since resetPeakMemory().
qint64 memoryFigure(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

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
        Pasteboard &general = X11Pasteboard::shared();
        monitor = std::make_unique<ClipboardMonitor>(
            general, general.changeCount(), 50ms, nullptr, [this] { return frontmost; }, std::nullopt,
            QStringLiteral("com.nimbra.vanto"), nullptr, nullptr);
        monitor->shouldCapture = [this] { return !paused; };
        monitor->captureByteLimit = [this] { return limit; };
        monitor->privacySettings = [this] { return settings; };
        monitor->onPayloadCaptured = [this](const Payload &payload) { payloads.push_back(payload); };
        monitor->onPayloadBlocked = [this] { ++blockedCount; };
        monitor->onPayloadTooLarge = [this] { ++tooLargeCount; };
        monitor->start();
    }

    std::optional<Payload> waitForPayload(int timeoutMs = 5000)
    {
        if (!test::waitUntil([this] { return !payloads.empty(); }, timeoutMs))
            return std::nullopt;
        Payload payload = payloads.front();
        payloads.erase(payloads.begin());
        return payload;
    }

    void copy(const QByteArray &data, const QString &target = QStringLiteral("UTF8_STRING"))
    {
        // xclip may report success while the previous owner still holds the selection.
        const qint64 before = X11Pasteboard::shared().changeCount();
        owner = display->copyWithXclip(data, target);
        ASSERT_TRUE(owner) << "xclip did not take the clipboard";
        ASSERT_TRUE(test::waitUntil([&] { return X11Pasteboard::shared().changeCount() > before; }, 5000));
    }

    // Owns the clipboard with several targets at once ("TARGET=VALUE").
    void copyTargets(const QStringList &targets)
    {
        const qint64 before = X11Pasteboard::shared().changeCount();
        owner = display->startClient(qEnvironmentVariable("VANTO_OWNER_CLIENT"), targets);
        ASSERT_TRUE(owner);
        // A client with large values takes a while to make them, longer on a loaded machine.
        ASSERT_TRUE(owner->waitForReadyRead(120000)) << owner->readAllStandardError().toStdString();
        ASSERT_EQ(owner->readLine().trimmed(), "ready");
        ASSERT_TRUE(test::waitUntil([&] { return X11Pasteboard::shared().changeCount() > before; }, 5000));
    }

    // A plain copy that has to be read (kept, or refused where the source application is still
    // held against it): once it is, every earlier copy has had its chance to be read. Made by
    // our own owner client, which (unlike a copy through xclip) reads nothing back from the
    // previous owner.
    void copyAndSettle(const QString &text)
    {
        const int blockedBefore = blockedCount;
        ASSERT_NO_FATAL_FAILURE(copyTargets({QStringLiteral("UTF8_STRING=") + text}));
        ASSERT_TRUE(test::waitUntil([&] { return blockedCount > blockedBefore || takeText(text); }, 5000))
            << qPrintable(text);
    }

    // Whether a text payload came in; others are passed over into `passedOver`.
    bool takeText(const QString &text)
    {
        while (!payloads.empty()) {
            const Payload payload = payloads.front();
            payloads.erase(payloads.begin());
            if (payload.as<Payload::Text>() && payload.as<Payload::Text>()->text == text)
                return true;
            passedOver.push_back(payload);
        }
        return false;
    }

    // Texts larger than a pipe's buffer are served from a file rather than through xclip's input.
    void copyLargeText(const QByteArray &text)
    {
        QFile file(files.filePath(QString::number(text.size())));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        copyTargets({QStringLiteral("UTF8_STRING=@") + file.fileName()});
    }

    QTemporaryDir files;
    test::XvfbServer *display = nullptr;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<QProcess> owner;
    std::vector<Payload> payloads;
    std::vector<Payload> passedOver;
    int blockedCount = 0;
    int tooLargeCount = 0;
    bool paused = false;
    std::optional<ClipboardSourceApplication> frontmost;
    qint64 limit = ClipboardMonitor::defaultCaptureByteLimit;
    ClipboardPrivacySettings settings;
};

} // namespace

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

// What the owner of a copy is asked for: a refused copy gives its type list (and the password
// hint) and nothing else, a copy made while paused not even that.
TEST_F(ClipboardCaptureX11Test, RefusedCopiesRequestNothingBeyondTheTypeList)
{
    const ClipboardSourceApplication editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};
    const ClipboardSourceApplication keepass{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC")};
    const QStringList content = {QStringLiteral("UTF8_STRING=the secret"), QStringLiteral("text/html=<b>the secret</b>")};
    struct Case {
        const char *name;
        QStringList extraTargets;
        bool paused;
        std::optional<ClipboardSourceApplication> frontmost;
        QStringList excluded;
        QStringList expectedRequests;
        int blocked;
    };
    const Case cases[] = {
        {"paused", {}, true, std::nullopt, {}, {}, 0},
        {"excluded application", {}, false, editor, {editor.bundleID.value()}, {"TARGETS"}, 1},
        {"protected application", {}, false, keepass, {}, {"TARGETS"}, 1},
        {"marker", {"org.nspasteboard.ConcealedType="}, false, std::nullopt, {}, {"TARGETS"}, 1},
        {"password hint", {"x-kde-passwordManagerHint=secret"}, false, std::nullopt, {},
         {"TARGETS", "x-kde-passwordManagerHint"}, 1},
        {"normal copy", {"x-kde-passwordManagerHint=public"}, false, editor, {},
         {"TARGETS", "x-kde-passwordManagerHint", "UTF8_STRING", "text/html"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        paused = c.paused;
        frontmost = c.frontmost;
        settings.excludedAppBundleIds = c.excluded;
        blockedCount = 0;
        payloads.clear();
        passedOver.clear();
        ASSERT_NO_FATAL_FAILURE(copyTargets(c.extraTargets + content));
        std::unique_ptr<QProcess> tested = std::move(owner);
        if (c.blocked) {
            ASSERT_TRUE(test::waitUntil([this] { return blockedCount == 1; }, 5000));
        } else if (!c.paused) {
            ASSERT_TRUE(waitForPayload());
        }

        EXPECT_EQ(blockedCount, c.blocked);

        paused = false;
        frontmost.reset();
        settings.excludedAppBundleIds.clear();
        ASSERT_NO_FATAL_FAILURE(copyAndSettle("the next copy"));
        // The next copy took the clipboard: the tested owner is gone, its log complete.
        ASSERT_TRUE(test::waitForExit(*tested, 5000));
        EXPECT_EQ(test::ClipboardOwnerLog(tested.get()).requests(), c.expectedRequests);
        // Nor was the copy taken once the rule no longer applied.
        EXPECT_TRUE(passedOver.empty());
    }
}

TEST_F(ClipboardCaptureX11Test, AStalledTargetGivesWayToTheNextOneOfItsKind)
{
    X11Pasteboard::shared().setReadTimeout(300);
    copyTargets({QStringLiteral("--stall"), QStringLiteral("UTF8_STRING"), QStringLiteral("UTF8_STRING=never"),
                 QStringLiteral("text/plain;charset=utf-8=answered")});
    auto payload = waitForPayload();
    X11Pasteboard::shared().setReadTimeout(1000);
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Text>());
    EXPECT_EQ(payload->as<Payload::Text>()->text, "answered");
    // The stalled target was asked for once.
    EXPECT_EQ(test::ClipboardOwnerLog(owner.get()).requests().count("UTF8_STRING"), 1);
}

// A rich form (or an image) that its owner refuses, sends empty or does not hand over in time
// is absent: the text beside it is kept, with or without an image rendering of it.
TEST_F(ClipboardCaptureX11Test, ARepresentationThatDoesNotComeLeavesTheRestKept)
{
    X11Pasteboard::shared().setReadTimeout(300);
    QTemporaryDir dir;
    QFile pngFile(dir.filePath(QStringLiteral("rendering.png")));
    ASSERT_TRUE(pngFile.open(QIODevice::WriteOnly));
    pngFile.write(pngBytes());
    pngFile.close();
    const QStringList rendering = {QStringLiteral("image/png=@") + pngFile.fileName()};
    const QStringList rich = {QStringLiteral("text/html=<b>rich</b>"), QStringLiteral("text/rtf={\\rtf1 rich}")};
    const auto each = [](const QString &option) {
        return QStringList{option, QStringLiteral("text/html"), option, QStringLiteral("text/rtf")};
    };
    struct Case {
        const char *name;
        QStringList offer;
    };
    const Case cases[] = {
        {"refused", each(QStringLiteral("--refuse")) + rich},
        {"refused, beside an image", each(QStringLiteral("--refuse")) + rich + rendering},
        {"empty", {QStringLiteral("text/html="), QStringLiteral("text/rtf=")}},
        {"empty, beside an image", QStringList{QStringLiteral("text/html="), QStringLiteral("text/rtf=")} + rendering},
        {"not in time", each(QStringLiteral("--stall")) + rich},
        {"not in time, beside an image", each(QStringLiteral("--stall")) + rich + rendering},
        {"an image refused", QStringList{QStringLiteral("--refuse"), QStringLiteral("image/png")} + rendering},
        {"an image empty", {QStringLiteral("image/png=")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("kept %1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(copyTargets(c.offer + QStringList{QStringLiteral("UTF8_STRING=") + text}));
        const std::optional<Payload> payload = waitForPayload();
        ASSERT_TRUE(payload);
        ASSERT_TRUE(payload->as<Payload::Text>());
        EXPECT_EQ(payload->as<Payload::Text>()->text, text);
        EXPECT_FALSE(monitor->isTakingIn());
    }
    X11Pasteboard::shared().setReadTimeout(1000);
    EXPECT_EQ(blockedCount, 0);
    EXPECT_EQ(tooLargeCount, 0);
}

// An owner that never answers TARGETS has nothing to take: taking in ends once the reader
// gives up on it, and looking again (the panel's opening) does not wait on it anew.
TEST_F(ClipboardCaptureX11Test, AStalledOwnerEndsTakingInAtTheReadersTimeOut)
{
    X11Pasteboard::shared().setReadTimeout(300);
    int ended = 0;
    monitor->onTakingInEnded = [&] { ++ended; };
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_NO_FATAL_FAILURE(copyTargets({QStringLiteral("--stall"), QStringLiteral("TARGETS"),
                                         QStringLiteral("UTF8_STRING=never listed")}));
    ASSERT_TRUE(test::waitUntil([&] { return ended > 0; }, 5000));
    RecordProperty("taking_in_ms", int(elapsed.elapsed()));
    EXPECT_FALSE(monitor->isTakingIn());
    monitor->checkForChanges();
    EXPECT_FALSE(monitor->isTakingIn());
    EXPECT_TRUE(payloads.empty());
    EXPECT_EQ(blockedCount, 0);
    X11Pasteboard::shared().setReadTimeout(1000);

    ASSERT_NO_FATAL_FAILURE(copyAndSettle(QStringLiteral("after the stalled owner")));
    EXPECT_EQ(blockedCount, 0);
}

TEST_F(ClipboardCaptureX11Test, AHugeTargetListDoesNotHoldUpTheNextCopy)
{
    copyTargets({QStringLiteral("--filler"), QStringLiteral("100000"), QStringLiteral("UTF8_STRING=hostile")});
    std::unique_ptr<QProcess> hostile = std::move(owner);
    // The next copy comes while the hostile list is being read.
    test::ClipboardOwnerLog log(hostile.get());
    ASSERT_TRUE(test::waitUntil([&] { return log.requests().contains("TARGETS"); }, 5000));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_NO_FATAL_FAILURE(copyTargets({QStringLiteral("UTF8_STRING=normal copy")}));
    EXPECT_TRUE(test::waitUntil([this] { return takeText(QStringLiteral("normal copy")); }, 1500));
    RecordProperty("normal_copy_ms", int(elapsed.elapsed()));
}

// Five image types that do not decode and a text, each of 50 MB, under a 128 MiB budget: at
// most one image is held at a time beside the one being fetched, and the text is never fetched
// (capture does not fall through to text when images are listed).
TEST_F(ClipboardCaptureX11Test, UndecodableImagesCostAboutOneBudget)
{
    if (!resetPeakMemory())
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    limit = 128 * 1024 * 1024;
    const QString size = QStringLiteral("#52428800");
    QStringList targets;
    QStringList imageTypes;
    for (const QByteArray &type : QImageReader::supportedMimeTypes()) {
        const QString name = QString::fromLatin1(type);
        if (imageTypes.size() < 5 && PasteboardType::isImage(name)) {
            imageTypes << name;
            targets << name + QLatin1Char('=') + size;
        }
    }
    ASSERT_EQ(imageTypes.size(), 5);
    targets << QStringLiteral("UTF8_STRING=") + size;

    // Every image is to be handed over whole, however busy the machine.
    X11Pasteboard::shared().setReadTimeout(20000);
    const qint64 before = memoryFigure("VmRSS:");
    ASSERT_NO_FATAL_FAILURE(copyTargets(targets));
    std::unique_ptr<QProcess> hostile = std::move(owner);
    test::ClipboardOwnerLog log(hostile.get());
    // Every image has been handed over.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::all_of(imageTypes.begin(), imageTypes.end(),
                           [&](const QString &type) { return log.contains(QStringLiteral("done ") + type); });
    }, 150000));
    X11Pasteboard::shared().setReadTimeout(1000);
    ASSERT_NO_FATAL_FAILURE(copyAndSettle(QStringLiteral("after the images")));
    const qint64 growth = memoryFigure("VmHWM:") - before;
    RecordProperty("peak_growth_mb", int(growth / (1024 * 1024)));
    EXPECT_LT(growth, limit + limit / 4) << growth / (1024 * 1024) << " MB";
    EXPECT_FALSE(log.requests().contains(QStringLiteral("UTF8_STRING")));
    EXPECT_EQ(payloads.size(), 0u);
    EXPECT_EQ(tooLargeCount, 0);
}

// Parsing a list of files and looking at each on disk runs off the GUI thread. On the GUI thread
// the parse alone takes seconds; a loaded machine's scheduling gaps reach past 50 ms, so the bound
// sits between the two, and every run must keep to it.
constexpr qint64 allowedFileListStallMs = 250;
TEST_F(ClipboardCaptureX11Test, AHundredThousandFilesLeaveTheGuiThreadFree)
{
    constexpr int fileCount = 100000;
    QByteArray list;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = files.filePath(QStringLiteral("file-%1").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    QFile listFile(files.filePath(QStringLiteral("list")));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(list);
    listFile.close();

    // Starting the owner's process is the test's own cost: measured from when it owns the
    // clipboard. The list goes over in pieces of 256 KiB, as toolkits send large data: one
    // request of 5 MB would hold up the X server, and with it every round trip of ours.
    ASSERT_NO_FATAL_FAILURE(copyTargets({QStringLiteral("--chunk"), QStringLiteral("262144"),
                                         QStringLiteral("text/uri-list=@") + listFile.fileName()}));
    test::StallMeter meter;
    auto payload = waitForPayload(30000);
    const qint64 stall = meter.longestGapMs();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::File>());
    EXPECT_EQ(payload->as<Payload::File>()->name, QString::fromUtf8("100000 files (file-0, file-1, file-2\u2026)"));
    EXPECT_EQ(payload->as<Payload::File>()->byteSize, fileCount);
    RecordProperty("longest_stall_ms", int(stall));
    EXPECT_LT(stall, allowedFileListStallMs);
}

TEST_F(ClipboardCaptureX11Test, ATextBeyondTheBudgetIsTooLargeNotCutShort)
{
    // The clipboard fetches the copy within the budget the monitor hands it.
    limit = 100000;
    copyLargeText(QByteArray(300000, 'a'));
    ASSERT_TRUE(test::waitUntil([this] { return tooLargeCount == 1; }, 5000));
    EXPECT_TRUE(payloads.empty());

    copyLargeText(QByteArray(99999, 'b'));
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->as<Payload::Text>()->text.byteSize(), 99999);
}

TEST_F(ClipboardCaptureX11Test, MarkedCopiesAreKeptWhenTheUserAllowsThem)
{
    settings.ignoreSensitiveContent = false;
    monitor->checkForChanges();
    copyTargets({QStringLiteral("org.nspasteboard.ConcealedType="), QStringLiteral("UTF8_STRING=not so secret")});
    auto payload = waitForPayload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->as<Payload::Text>());
    EXPECT_EQ(payload->as<Payload::Text>()->text, "not so secret");
    EXPECT_EQ(blockedCount, 0);
}
