/*
 * Drives a ClipboardMonitor over a fake pasteboard, workspace, image-file reader and clock, and
 * checks what comes of a copy: a payload, a refusal, a too-large notice or silence. The fixture
 * wires the monitor's callbacks to `last` and `calls`, while its closures read `settings`,
 * `paused` and `limit` from the fixture, so a test can change a rule between a read and its
 * result. A test puts a copy on the pasteboard and then either calls poll(), advances the fake
 * time on a started monitor, or reports the change through onChange. Under manual fetch a copy
 * needs two finishFetch() calls, first for the type list and then for the content. Image decoding
 * and file lists finish on a worker, so their outcome has to be waited for through the event loop.
 */
#include "app/Services/capture/ClipboardMonitor.h"

#include "app/Services/capture/AppFocusTracker.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/workspace/FakeWorkspace.h"
#include "tests/app/Services/capture/FakeImageFileReader.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/workspace/FakeWorkspace.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace vanto;
using namespace std::chrono_literals;
using Payload = CapturedClipboardPayload;

namespace {

// Handed to the monitor as the program's own identifier, and carried by `own` below. The two must
// agree, or activating `own` would look like a switch to a foreign application.
const QString ownID = QStringLiteral("com.nimbra.vanto");
const RunningApplication editor = FakeWorkspace::application("org.example.Editor", "Editor");
const RunningApplication browser = FakeWorkspace::application("org.example.Browser", "Browser");
const RunningApplication terminal = FakeWorkspace::application("org.example.Terminal", "Terminal");
// On no exclusion list in these tests, yet its copies are expected to be blocked even with the
// sensitive-content setting off.
const RunningApplication keepass = FakeWorkspace::application("org.keepassxc.KeePassXC", "KeePassXC");
const RunningApplication own = FakeWorkspace::application(ownID, "Nimbra Vanto");

// Encodes an image of one opaque colour. The format has to be one Qt can write here, which is why
// the TIFF test asks QImageWriter before calling this.
QByteArray encodedImage(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A uniform fill makes the encoded bytes far fewer than the decoded ones, which the budget
    // cases need: 20 x 20 pixels at 4 bytes are 1600 bytes decoded, much more than their PNG
    // takes.
    image.fill(QColor(255, 136, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Tests compare the captured bytes with those of another call, so the same size has to give the
// same bytes every time. Tests that must tell two images apart ask for different sizes.
QByteArray png(int width = 4, int height = 3)
{
    return encodedImage(width, height, "PNG");
}

// Compares the signature alone. It holds no zero byte, so the plain literal reaches startsWith()
// whole.
bool isPNG(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

// A PNG signature and a well-formed header chunk claiming the size, and nothing else.
QByteArray headerOnlyPng(quint32 width, quint32 height)
{
    // Begins with the chunk's type because the checksum covers type and data but not the length in
    // front of them.
    QByteArray chunk("IHDR");
    // PNG numbers go high byte first: a width of 300 becomes 00 00 01 2c.
    for (quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((value >> shift) & 0xff));
    // The length is given because the bytes contain zeros. Without it the array would end at the
    // first zero and the header would come out three bytes short.
    chunk.append(QByteArray("\x08\x06\x00\x00\x00", 5));
    // The CRC-32 that PNG prescribes, starting from all ones and inverted at the end. It has to be
    // right, or a decoder could reject the chunk for its checksum before it ever looks at the
    // claimed size.
    quint32 crc = 0xffffffffu;
    for (const char byte : chunk) {
        crc ^= quint8(byte);
        // Handles one bit per round. The mask 0 - (crc & 1) is all ones when the low bit is set
        // and zero otherwise, so the polynomial is applied just in the first case without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    // Eight bytes of signature and four of length. The length 0x0d is 13, for two sizes of 4 bytes
    // and the 5 bytes after them; the 4-byte type is not counted. The explicit 12 keeps the zeros
    // inside the literal.
    QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    png += chunk;
    // The checksum also goes high byte first and closes the file at 12 + 17 + 4 = 33 bytes.
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
    return png;
}

// The two headers of a BMP claiming the size, without a single pixel.
QByteArray headerOnlyBmp(qint32 width, qint32 height)
{
    // 14 bytes of file header and 40 of info header. Fields not written below stay zero.
    QByteArray bmp(54, '\0');
    // BMP numbers go low byte first, the reverse of PNG: 60000 is 0xea60 and is stored as 60 ea 00
    // 00.
    const auto put = [&bmp](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54, 4);
    // The pixels are said to start at byte 54, which is where the data end, so the headers are
    // consistent while the pixels are missing.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return bmp;
}

// The outcome of one poll.
struct Outcome {
    // Indexes the names in operator<<, so a new kind has to be added there in the same position.
    enum Kind { None, Captured, Blocked, TooLarge } kind = None;
    // Set for Captured alone; the three other kinds carry no payload.
    std::optional<Payload> payload;
    bool fetching = false; // the pasteboard still fetches the change

    // The fetching flag takes part in the comparison. Expecting `nothing` therefore also demands
    // that no fetch is under way, and `fetching` differs from it by that flag alone.
    bool operator==(const Outcome &) const = default;
};

// Lets GoogleTest print readable outcomes when an expectation fails, instead of a dump of the
// object's bytes.
std::ostream &operator<<(std::ostream &out, const Outcome &outcome)
{
    // In the order of Outcome::Kind, whose value is the index.
    static const char *names[] = {"none", "captured", "blocked", "too large"};
    out << names[outcome.kind];
    // Prints which alternative the content holds, not its text or bytes, so two payloads of the
    // same sort look alike here. Tests that need more compare the content separately.
    if (outcome.payload)
        out << " (content " << outcome.payload->content.index() << ")";
    return out << (outcome.fetching ? ", fetching" : "");
}

// Builds the expected result of a delivered copy. The source defaults to `editor`, the application
// the fixture starts with in front, so other sources have to be named.
Outcome captured(Payload::Content content, const RunningApplication &source = editor)
{
    return {Outcome::Captured, Payload{std::move(content), source.bundleIdentifier, source.localizedName}, false};
}
const Outcome nothing{};
// No callback has come yet because the pasteboard still owes the type list or the content.
const Outcome fetching{Outcome::None, std::nullopt, true};
const Outcome blocked{Outcome::Blocked, std::nullopt, false};
const Outcome tooLarge{Outcome::TooLarge, std::nullopt, false};

class ClipboardMonitorTest : public ::testing::Test {
protected:
    // The front application is set before the monitor is made, so a test that switches nothing has
    // `editor` as the source of its copies.
    ClipboardMonitorTest()
    {
        workspace.setFrontmostApplication(editor);
        makeMonitor();
    }

    // With `tracker`, the monitor as the program makes it, over the tracker's workspace.
    void makeMonitor(AppFocusTracker *tracker = nullptr)
    {
        // A new reader for each monitor, so the recorded reads count from index 0 again after a
        // rebuild. The form made over a tracker is given neither this reader nor the fake clock; a
        // test using it has to go through poll() and cannot advance time.
        reader = std::make_shared<test::FakeImageFileReader>();
        if (tracker) {
            monitor = std::make_unique<ClipboardMonitor>(pasteboard, *tracker, 300ms);
            // This constructor takes no settings, so the fixture's are attached afterwards.
            // Without this line, changes to `settings` would not reach the monitor.
            monitor->privacySettings = [this] { return settings; };
        } else {
            // The current change count is the starting point, so what already lies on the
            // pasteboard is old to a new monitor. 300ms is the poll interval that the timer tests
            // count in.
            monitor = std::make_unique<ClipboardMonitor>(
                pasteboard, pasteboard.changeCount(), 300ms, [this] { return settings; },
                [this] { return ClipboardSourceApplication::snapshot(workspace.frontmostApplication()); },
                std::nullopt, ownID, &workspace, reader, &time);
        }
        // Reads the flag when called, so setting `paused` takes effect without a new monitor, even
        // between a read and its late result. The byte limit below works the same way.
        monitor->shouldCapture = [this] { return !paused; };
        monitor->captureByteLimit = [this] { return limit; };
        // A test that assigns its own onPayloadCaptured replaces this one, and from then on
        // captures no longer show in `last` and `calls`.
        monitor->onPayloadCaptured = [this](const Payload &payload) {
            ++calls;
            last = {Outcome::Captured, payload, false};
        };
        monitor->onPayloadBlocked = [this] {
            ++calls;
            last = blocked;
        };
        monitor->onPayloadTooLarge = [this] {
            ++calls;
            last = tooLarge;
        };
    }

    // One check of the pasteboard, carried through to its result. A read of an image file is not
    // waited for, as it ends when the test calls reader->finish(); such a poll returns `nothing`.
    Outcome poll()
    {
        // Cleared first, since a poll that delivers nothing would otherwise return the outcome of
        // an earlier one.
        last = nothing;
        const int before = calls;
        monitor->checkForChanges();
        // A list of files and an image are worked out on a worker; the result comes back through
        // the event loop.
        EXPECT_TRUE(test::waitUntil(
            [this] { return !monitor->hasPendingFileListRead() && !monitor->hasPendingImageDecode(); }));
        // `last` keeps the latest callback and would hide a second one, so the number is checked
        // as well.
        EXPECT_LE(calls - before, 1) << "one read ends in at most one callback";
        Outcome outcome = last;
        // The callbacks cannot tell this, so it is taken from the monitor's stage afterwards.
        // Waiting for the type list and waiting for the content both count.
        outcome.fetching = monitor->stage() == ClipboardMonitor::Stage::FetchingTypes
            || monitor->stage() == ClipboardMonitor::Stage::FetchingContents;
        return outcome;
    }

    // Counts how often the pasteboard's contents are looked at.
    int countTypeReads()
    {
        // Starts the tally anew; the hook goes on counting into `typeReads` after the return. It
        // takes the place of any beforeRead hook set earlier.
        typeReads = 0;
        pasteboard.beforeRead = [this](const QString &call) {
            if (call == QLatin1String("types"))
                ++typeReads;
        };
        return 0;
    }

    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    test::FakeTime time;
    // Tests that leave it untouched expect a marked copy to be blocked, so they rely on the
    // sensitive-content setting being on by default.
    ClipboardPrivacySettings settings;
    bool paused = false;
    qint64 limit = ClipboardMonitor::defaultCaptureByteLimit;
    std::shared_ptr<test::FakeImageFileReader> reader;
    // Declared after the fakes and settings so that it is destroyed before them: it holds pointers
    // to the workspace and the clock, and its closures read the fields above.
    std::unique_ptr<ClipboardMonitor> monitor;
    Outcome last;
    // Counts all three kinds of callback. poll() does not reset it, so tests compare with an
    // earlier value or set it to zero themselves.
    int calls = 0;
    int typeReads = 0;
};

} // namespace

// --- Filtering and classification, in the order the rules apply ----------------------------------

TEST_F(ClipboardMonitorTest, RulesApplyInTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath("report.pdf");
    {
        // The inner block closes the file, so its 1234 bytes are on disk before the monitor asks
        // for the size.
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1234, 'p'));
    }
    const QUrl reportURL = QUrl::fromLocalFile(report);
    const QByteArray uriList = reportURL.toEncoded() + "\r\n";
    const QByteArray image = png();
    const QByteArray solid = png(20, 20); // compresses far below its decoded size
    const QByteArray hello = "hello";
    const QString concealed = PasteboardType::concealed;

    // The defaults describe a running monitor with the setting on, no exclusions and `editor` in
    // front. A case writes out the values up to the one it changes.
    struct Case {
        const char *label;
        QList<PasteboardRepresentation> copy;
        Outcome expected;
        bool ignoreSensitive = true;
        QStringList excluded = {};
        bool pause = false;
        qint64 byteLimit = ClipboardMonitor::defaultCaptureByteLimit;
        RunningApplication frontmost = editor;
    };
    // A text, rich-text or encoded size equal to the budget is too large already: 5 bytes fail at
    // 5 and pass at 6, and three two-byte letters fail at 6. Rich text adds its forms to the plain
    // text, so 5 + 12 = 17 fails at 17 and passes at 18. The decoded size of an image may equal
    // the budget: 20 x 20 x 4 = 1600 passes at 1600 and fails at 1599.
    const Case cases[] = {
        {"paused", {{PasteboardType::string, hello}}, nothing, true, {}, true},
        {"nothing listed", {}, nothing},
        {"concealed marker", {{concealed, {}}, {PasteboardType::string, hello}}, blocked},
        {"each marker type", {{PasteboardType::passepartout, {}}, {PasteboardType::string, hello}}, blocked},
        {"marker ignored when the setting is off", {{concealed, {}}, {PasteboardType::string, hello}},
         captured(Payload::Text{"hello"}), false},
        {"password-manager hint", {{PasteboardType::passwordManagerHint, "secret"}, {PasteboardType::string, hello}},
         blocked},
        {"password-manager hint of another value",
         {{PasteboardType::passwordManagerHint, "public"}, {PasteboardType::string, hello}}, captured(Payload::Text{"hello"})},
        {"excluded application", {{PasteboardType::string, hello}}, blocked, false, {"org.example.Editor"}},
        {"protected application, setting off", {{PasteboardType::string, hello}}, blocked, false, {}, false,
         ClipboardMonitor::defaultCaptureByteLimit, keepass},
        {"exclusion is case-sensitive", {{PasteboardType::string, hello}}, captured(Payload::Text{"hello"}), true,
         {"org.example.editor"}},
        {"files before images and text",
         {{PasteboardType::fileURL, uriList}, {PasteboardType::png, image}, {PasteboardType::string, hello}},
         captured(Payload::File{FileReferenceCodec::encode({reportURL}), "report.pdf", 1234})},
        {"a file that is gone has size 0", {{PasteboardType::fileURL, QUrl::fromLocalFile(dir.filePath("gone.txt")).toEncoded()}},
         captured(Payload::File{dir.filePath("gone.txt"), "gone.txt", 0})},
        {"images before text", {{PasteboardType::string, hello}, {PasteboardType::png, image}},
         captured(Payload::Image{image, std::nullopt})},
        // An office suite's cells: the images are renderings of the text beside its rich forms.
        {"cells with their renderings are rich text",
         {{PasteboardType::rtf, "{\\rtf1 4}"}, {PasteboardType::html, "<td>4</td>"}, {PasteboardType::png, image},
          {"image/bmp", encodedImage(4, 3, "BMP")}, {PasteboardType::string, "4"}},
         captured(Payload::RichText{"4", {QByteArray("{\\rtf1 4}"), QByteArray("<td>4</td>"), std::nullopt}})},
        {"a drawing's shape has blank text: its image is kept",
         {{PasteboardType::rtf, "{\\rtf1 }"}, {PasteboardType::png, image}, {PasteboardType::string, "\xc2\xa0\n"}},
         captured(Payload::Image{image, std::nullopt})},
        {"a drawing's shape with its SVG source as text is an image",
         {{"image/svg+xml", "<svg/>"}, {PasteboardType::png, image}, {PasteboardType::string, "<svg/>"},
          {PasteboardType::html, "<canvas/>"}},
         captured(Payload::Image{image, std::nullopt})},
        {"a browser's image with its HTML and no text stays an image",
         {{PasteboardType::html, "<img src=x>"}, {PasteboardType::png, image}}, captured(Payload::Image{image, std::nullopt})},
        {"a file manager's list ending in NUL", {{PasteboardType::fileURL, reportURL.toEncoded() + '\0'}},
         captured(Payload::File{FileReferenceCodec::encode({reportURL}), "report.pdf", 1234})},
        {"undecodable image: refused, no text", {{PasteboardType::png, "not a png"}, {PasteboardType::string, hello}},
         blocked},
        {"vector image is no image", {{"image/svg+xml", "<svg/>"}, {PasteboardType::string, hello}},
         captured(Payload::Text{"hello"})},
        {"image over the encoded budget", {{PasteboardType::png, image}}, tooLarge, true, {}, false, image.size()},
        {"image over the decoded budget", {{PasteboardType::png, solid}}, tooLarge, true, {}, false, 20 * 20 * 4 - 1},
        {"image decoding to exactly the budget", {{PasteboardType::png, solid}}, captured(Payload::Image{solid, {}}),
         true, {}, false, 20 * 20 * 4},
        {"text with its surrounding blanks", {{PasteboardType::string, "  hello\n"}}, captured(Payload::Text{"  hello\n"})},
        {"blank text", {{PasteboardType::string, " \n\t"}}, nothing},
        {"text of exactly the budget", {{PasteboardType::string, "12345"}}, tooLarge, true, {}, false, 5},
        {"text one byte below the budget", {{PasteboardType::string, "12345"}}, captured(Payload::Text{"12345"}), true,
         {}, false, 6},
        {"budget counts UTF-8 bytes", {{PasteboardType::string, "\xc3\xa9\xc3\xa9\xc3\xa9"}}, tooLarge, true, {}, false, 6},
        {"rich text wins over colour", {{PasteboardType::string, "#FF8800"}, {PasteboardType::rtf, "{\\rtf1 x}"}},
         captured(Payload::RichText{"#FF8800", {QByteArray("{\\rtf1 x}"), std::nullopt, std::nullopt}})},
        {"rich text and text share the budget",
         {{PasteboardType::string, "12345"}, {PasteboardType::html, "<b>12345</b>"}}, tooLarge, true, {}, false, 17},
        {"rich text just within the budget",
         {{PasteboardType::string, "12345"}, {PasteboardType::html, "<b>12345</b>"}},
         captured(Payload::RichText{"12345", {std::nullopt, QByteArray("<b>12345</b>"), std::nullopt}}), true, {},
         false, 18},
        {"malformed UTF-8 reads as replacement characters", {{PasteboardType::string, "a\xff" "b\xed\xa0\x80" "c"}},
         captured(Payload::Text{QString::fromUtf8("a\xff" "b\xed\xa0\x80" "c")})},
        {"leading byte-order mark dropped", {{PasteboardType::string, "\xef\xbb\xbfhi"}}, captured(Payload::Text{"hi"})},
        {"colour", {{PasteboardType::string, " #ff8800\n"}}, captured(Payload::Color{"#FF8800"})},
        {"colour between wide blanks", {{PasteboardType::string, "\xc2\xa0#ff8800\xe3\x80\x80"}},
         captured(Payload::Color{"#FF8800"})},
        {"colour followed by words is text", {{PasteboardType::string, "#ff8800 ok"}}, captured(Payload::Text{"#ff8800 ok"})},
        {"link", {{PasteboardType::string, "  https://example.com/a?b=1 \n"}},
         captured(Payload::Link{"https://example.com/a?b=1", "example.com"})},
        {"scheme in capitals is text", {{PasteboardType::string, "HTTPS://example.com"}},
         captured(Payload::Text{"HTTPS://example.com"})},
        {"scheme without host is text", {{PasteboardType::string, "https://"}}, captured(Payload::Text{"https://"})},
        {"nothing capturable", {{"application/x-foo", "bar"}}, nothing},
    };

    // One monitor serves all the cases, so each of them sets every rule again and leaves nothing
    // over from the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        settings.ignoreSensitiveContent = c.ignoreSensitive;
        settings.excludedAppBundleIds = c.excluded;
        paused = c.pause;
        limit = c.byteLimit;
        // The switch has to come before the copy. An application active between copy and poll
        // counts against the copy, so `keepass` would still block the case that follows its own if
        // `editor` came back later.
        if (workspace.frontmostApplication() != c.frontmost)
            workspace.simulateActivation(c.frontmost);
        pasteboard.simulateCopy(c.copy);
        const Outcome outcome = poll();
        EXPECT_EQ(outcome, c.expected);
        // A second look at the content alone shows whether a mismatch lies in what was taken or in
        // the source it was credited to.
        if (outcome.payload && c.expected.payload) {
            EXPECT_EQ(outcome.payload->content, c.expected.payload->content);
        }
    }
}

// What the owner of a copy lists is fetched once, finally: a representation it refused, sent
// empty or did not hand over in time is absent, and the copy is kept from the others, or refused
// with its sign when nothing it offered came.
TEST_F(ClipboardMonitorTest, ARepresentationThatDidNotComeIsAbsent)
{
    const QByteArray image = png();
    const PasteboardRepresentation text{PasteboardType::string, "hello"};
    const PasteboardRepresentation rtf{PasteboardType::rtf, "{\\rtf1 hello}"};
    struct Case {
        const char *label;
        QList<PasteboardRepresentation> copy;
        // Types the owner lists without data behind them, in contrast to an entry in `copy` that
        // has empty data. Both must end the same way.
        QStringList withoutData;
        Outcome expected;
    };
    // The plain text decides: where it came, missing forms beside it are passed over, and where it
    // was listed but missing, HTML that did come does not save the copy. A copy listing no type
    // that capture reads is no refusal and stays silent.
    const Case cases[] = {
        {"HTML refused beside text", {text}, {PasteboardType::html}, captured(Payload::Text{"hello"})},
        {"RTF sent empty beside text", {text, {PasteboardType::rtf, {}}}, {}, captured(Payload::Text{"hello"})},
        {"both rich forms and the PNG rendering absent", {text, {PasteboardType::html, {}}},
         {PasteboardType::rtf, PasteboardType::png}, captured(Payload::Text{"hello"})},
        {"HTML absent, RTF came", {text, rtf}, {PasteboardType::html},
         captured(Payload::RichText{"hello", {rtf.data, std::nullopt, std::nullopt}})},
        {"an image absent beside text", {text, {PasteboardType::png, {}}}, {PasteboardType::tiff},
         captured(Payload::Text{"hello"})},
        {"a file list absent beside text", {text}, {PasteboardType::fileURL}, captured(Payload::Text{"hello"})},
        {"an image that came beside absent HTML", {{PasteboardType::png, image}}, {PasteboardType::html},
         captured(Payload::Image{image, std::nullopt})},
        {"only an image listed, absent", {}, {PasteboardType::png}, blocked},
        {"text absent beside HTML", {{PasteboardType::html, "<b>hello</b>"}}, {PasteboardType::string}, blocked},
        {"a file list absent", {{PasteboardType::fileURL, {}}}, {}, blocked},
        {"nothing capture reads", {{"application/x-foo", "bar"}}, {"application/x-bar"}, nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Taken before both polls, so the check at the end also catches a callback made by the
        // second.
        const int before = calls;
        pasteboard.simulateCopy(c.copy, c.withoutData);
        EXPECT_EQ(poll(), c.expected);
        // Nothing is read again: what came is final.
        EXPECT_EQ(poll(), nothing);
        // A refusal is a callback like a capture; only the silent case leaves the count as it was.
        EXPECT_EQ(calls, before + (c.expected == nothing ? 0 : 1));
    }
}

// The rules are judged from the listed types and the source application alone. A copy they turn
// away must not cause a single request for data, or its owner would hand the secret over for
// nothing.
TEST_F(ClipboardMonitorTest, PrivacyRulesReadNoContent)
{
    pasteboard.simulateCopy({{PasteboardType::concealed, {}}, {PasteboardType::string, "secret"}});
    EXPECT_EQ(poll(), blocked);
    EXPECT_TRUE(pasteboard.dataRequests().isEmpty());

    // With the setting off, the application itself is what gets this copy blocked.
    settings.ignoreSensitiveContent = false;
    workspace.simulateActivation(keepass);
    pasteboard.simulateCopy("secret");
    EXPECT_EQ(poll(), blocked);
    EXPECT_TRUE(pasteboard.dataRequests().isEmpty());

    // A pause ends in silence, not in a refusal. `editor` is brought back in the next line so that
    // the pause is the sole reason.
    paused = true;
    workspace.simulateActivation(editor);
    pasteboard.simulateCopy("while paused");
    EXPECT_EQ(poll(), nothing);
    EXPECT_TRUE(pasteboard.dataRequests().isEmpty());
}

// Content is asked for only once every rule passed; what was fetched goes once the copy is
// done with.
TEST_F(ClipboardMonitorTest, ContentIsAskedForOnlyForACopyThatPassesTheRules)
{
    // From here the pasteboard completes a step when finishFetch() is called, which makes the
    // moment between type list and content visible.
    pasteboard.setManualFetch(true);
    struct Case {
        const char *name;
        bool paused;
        RunningApplication frontmost;
        QList<PasteboardRepresentation> copy;
        Outcome expected;
    };
    const QList<PasteboardRepresentation> text = {{PasteboardType::string, "the secret"}};
    const Case cases[] = {
        {"paused", true, editor, text, nothing},
        {"marker", false, editor, {{PasteboardType::concealed, {}}, text.front()}, blocked},
        {"protected application", false, keepass, text, blocked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        paused = c.paused;
        workspace.simulateActivation(c.frontmost);
        pasteboard.simulateCopy(c.copy);
        // Hands over the type list before the poll, so the monitor has what it needs to judge the
        // rules. The content is still outstanding, and no request for it may follow.
        pasteboard.finishFetch();
        const int discards = pasteboard.discards();
        EXPECT_EQ(poll(), c.expected);
        EXPECT_TRUE(pasteboard.contentRequests().isEmpty());
        EXPECT_TRUE(pasteboard.dataRequests().isEmpty());
        // The copy is let go in the same poll that turns it away, and exactly once.
        EXPECT_EQ(pasteboard.discards(), discards + 1);
    }

    paused = false;
    // Differs from the default so that the request below shows the limit reaching the pasteboard.
    limit = 5000;
    workspace.simulateActivation(editor);
    pasteboard.simulateCopy("kept");
    const int discards = pasteboard.discards();
    // The type list is still missing, so nothing can be judged or asked for yet.
    EXPECT_EQ(poll(), fetching);
    pasteboard.finishFetch();
    // The rules have passed and this poll has asked for the content. It counts as fetching again,
    // and the copy must not be discarded before the content has been read.
    EXPECT_EQ(poll(), fetching);
    EXPECT_EQ(pasteboard.contentRequests(), QList<qint64>{5000});
    EXPECT_FALSE(pasteboard.dataRequests().contains(PasteboardType::string));
    EXPECT_EQ(pasteboard.discards(), discards);
    pasteboard.finishFetch();
    EXPECT_EQ(poll(), captured(Payload::Text{"kept"}));
    EXPECT_EQ(pasteboard.discards(), discards + 1);
}

TEST_F(ClipboardMonitorTest, AReportedChangeIsReadAtOnceWhileStarted)
{
    // The fixture's capture callback is replaced here, so `last` and `calls` do not follow the
    // captures in this test.
    std::vector<Payload> payloads;
    monitor->onPayloadCaptured = [&](const Payload &p) { payloads.push_back(p); };
    pasteboard.simulateCopy("while stopped");
    // The hook is in place before start() is called, so a report reaching a stopped monitor has to
    // be turned away by the monitor.
    ASSERT_TRUE(pasteboard.onChange);
    pasteboard.onChange(pasteboard.changeCount());
    EXPECT_TRUE(payloads.empty());
    EXPECT_TRUE(pasteboard.dataRequests().isEmpty());

    // Takes the present count as seen, which is why the copy made while stopped does not appear in
    // the list below.
    monitor->start();
    pasteboard.simulateCopy("reported");
    pasteboard.onChange(pasteboard.changeCount());
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].content, Payload::Content(Payload::Text{"reported"}));

    // The type list and the content of a change arrive later and are reported as well: read at
    // once again.
    pasteboard.setManualFetch(true);
    // Three reports for one copy: the first finds the type list missing, the second reads it and
    // asks for the content, the third reads the content and delivers. A payload after the second
    // would mean it was read too early.
    pasteboard.simulateCopy("slow owner");
    pasteboard.onChange(pasteboard.changeCount());
    pasteboard.finishFetch();
    pasteboard.onChange(pasteboard.changeCount());
    EXPECT_EQ(pasteboard.contentRequests().size(), 1);
    EXPECT_EQ(payloads.size(), 1u);
    pasteboard.finishFetch();
    pasteboard.onChange(pasteboard.changeCount());
    ASSERT_EQ(payloads.size(), 2u);
    pasteboard.setManualFetch(false);
    EXPECT_EQ(payloads[1].content, Payload::Content(Payload::Text{"slow owner"}));
    // The poll goes on as before.
    pasteboard.simulateCopy("polled");
    // One poll interval, with no report for this copy: the timer has to find it.
    time.advance(300ms);
    EXPECT_EQ(payloads.size(), 3u);
}

TEST_F(ClipboardMonitorTest, OwnWriteBackWithItsMarkerIsBlockedWhenNotAnnounced)
{
    pasteboard.clearContents();
    pasteboard.writeRepresentations({{PasteboardType::autoGenerated, {}}, {PasteboardType::string, "mine"}});
    EXPECT_EQ(poll(), blocked);
}

TEST_F(ClipboardMonitorTest, AChangeDuringTheReadDeliversNothing)
{
    // Replaces the copy in the middle of its own read, just before the text is handed over. What
    // is read after that may belong to either copy, so neither may be delivered by this poll.
    pasteboard.beforeRead = [this](const QString &call) {
        if (call == PasteboardType::string) {
            // Taken out first, or reading the newer text would trigger another copy.
            pasteboard.beforeRead = nullptr;
            pasteboard.simulateCopy("newer");
        }
    };
    pasteboard.simulateCopy("older");
    EXPECT_EQ(poll(), nothing);
    // The newer copy is read by the next poll.
    EXPECT_EQ(poll(), captured(Payload::Text{"newer"}));
}

TEST_F(ClipboardMonitorTest, SeveralFilesAreSummarised)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    qint64 total = 0;
    for (const char *name : {"a", "b", "c", "d", "e"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The list has not grown yet at this point, so the files get 10, 20, 30, 40 and 50 bytes,
        // 150 in all. Unequal sizes show which files a sum was made from.
        file.write(QByteArray(int(10 * (urls.size() + 1)), 'x'));
        total += 10 * (urls.size() + 1);
        urls << QUrl::fromLocalFile(file.fileName());
    }
    auto uriList = [](const QList<QUrl> &list) {
        QByteArray bytes;
        for (const QUrl &url : list)
            bytes += url.toEncoded() + "\r\n";
        return bytes;
    };

    pasteboard.simulateCopy({{PasteboardType::fileURL, uriList(urls)}});
    // The summary names up to three files and then an ellipsis, while the size adds up all five.
    const Outcome all = poll();
    EXPECT_EQ(all, captured(Payload::File{FileReferenceCodec::encode(urls), QString::fromUtf8("5 files (a, b, c\u2026)"), total}));
    // The worker's parse travels with the list, the same files its text names.
    const auto *files = all.payload ? all.payload->as<Payload::File>() : nullptr;
    // Stops the test here if the payload is missing or of another sort, since the next lines
    // dereference it.
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->urls, urls);
    EXPECT_EQ(FileReferenceCodec::decode(files->path), urls);

    // Exactly three names still fit without an ellipsis; 10 + 20 + 30 = 60.
    pasteboard.simulateCopy({{PasteboardType::fileURL, uriList(urls.mid(0, 3))}});
    EXPECT_EQ(poll(), captured(Payload::File{FileReferenceCodec::encode(urls.mid(0, 3)), "3 files (a, b, c)", 60}));

    // 40 + 50 = 90.
    pasteboard.simulateCopy({{PasteboardType::fileURL, uriList(urls.mid(3, 2))}});
    EXPECT_EQ(poll(), captured(Payload::File{FileReferenceCodec::encode(urls.mid(3, 2)), "2 files (d, e)", 90}));
}

TEST_F(ClipboardMonitorTest, AFileListBeyondTheBudgetOnceParsedIsTooLarge)
{
    QByteArray list;
    for (int i = 0; i < 100; ++i)
        list += "file:///tmp/some-file-" + QByteArray::number(i) + "\r\n";
    // One more than the list's length because a size equal to the limit is refused already. The
    // refusal therefore has to come from the check after parsing.
    limit = list.size() + 1; // the text alone fits, its parsed form does not
    pasteboard.simulateCopy({{PasteboardType::fileURL, list}});
    EXPECT_EQ(poll(), tooLarge);

    // A list without a single local file is no copy of files: the text beside it is taken.
    limit = ClipboardMonitor::defaultCaptureByteLimit;
    pasteboard.simulateCopy({{PasteboardType::fileURL, "https://example.org/\r\n"}, {PasteboardType::string, "words"}});
    EXPECT_EQ(poll(), captured(Payload::Text{"words"}));
}

TEST_F(ClipboardMonitorTest, TiffIsKeptAsPng)
{
    if (!QImageWriter::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "no TIFF support in this Qt";
    const QByteArray tiff = encodedImage(5, 5, "TIFF");
    pasteboard.simulateCopy({{PasteboardType::tiff, tiff}});
    const Outcome outcome = poll();
    // An assertion and not an expectation, because the payload is dereferenced in the next line.
    ASSERT_EQ(outcome.kind, Outcome::Captured);
    const auto *image = outcome.payload->as<Payload::Image>();
    ASSERT_TRUE(image);
    // The converted bytes depend on the encoder, so the format and the dimensions are compared and
    // not the data.
    EXPECT_TRUE(isPNG(image->data));
    EXPECT_EQ(QImage::fromData(image->data).size(), QSize(5, 5));

    // PNG comes first whatever the pasteboard order.
    pasteboard.simulateCopy({{PasteboardType::tiff, tiff}, {PasteboardType::png, png(2, 2)}});
    // The PNG arrives byte for byte as it was copied; nothing is encoded anew.
    EXPECT_EQ(poll(), captured(Payload::Image{png(2, 2), std::nullopt}));
}

// The size check and the TIFF conversion run on a worker. Its result counts only while the
// change it was made for is still the clipboard's and capture is on.
TEST_F(ClipboardMonitorTest, AnImageIsLookedAtOffTheGuiThreadAndItsLateResultChecked)
{
    // Runs behind every decode already started: once it is back, theirs were handled.
    const auto decodesDone = [this] {
        bool done = false;
        ClipboardImageDecoder::decode({{PasteboardType::png, png()}}, limit,
                                      std::make_shared<ClipboardFileReadRequest>(),
                                      [&done](const ClipboardImageDecodeResult &) { done = true; });
        return test::waitUntil([&done] { return done; });
    };
    // Two sizes, so that the result of one copy cannot be mistaken for that of the other.
    const QByteArray first = png(300, 200);
    const QByteArray second = png(40, 30);

    // The poll returns before the image is looked at.
    pasteboard.simulateCopy({{PasteboardType::png, first}});
    // Called directly because poll() waits for the worker and would hide the time between start
    // and result.
    monitor->checkForChanges();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(monitor->hasPendingImageDecode());
    ASSERT_TRUE(test::waitUntil([this] { return calls == 1; }));
    EXPECT_EQ(last, captured(Payload::Image{first, std::nullopt}));

    // A newer copy polled meanwhile cancels it: only the newer one arrives.
    pasteboard.simulateCopy({{PasteboardType::png, first}});
    monitor->checkForChanges();
    pasteboard.simulateCopy({{PasteboardType::png, second}});
    monitor->checkForChanges();
    ASSERT_TRUE(decodesDone());
    // One callback from the part above and one for the second image. A third would be the
    // cancelled decode.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(last, captured(Payload::Image{second, std::nullopt}));

    struct Case {
        const char *name;
        std::function<void()> meanwhile;
    };
    // Three ways for a result to become stale after the decode has started. No poll follows the
    // change, so the check made when the result arrives has to catch the first two.
    const Case cases[] = {
        {"a newer copy not polled yet", [this] { pasteboard.simulateCopy("newer"); }},
        {"capture paused", [this] { paused = true; }},
        {"monitor released", [this] { monitor.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        paused = false;
        // Needed after a case that released the monitor.
        if (!monitor)
            makeMonitor();
        calls = 0;
        pasteboard.simulateCopy({{PasteboardType::png, first}});
        monitor->checkForChanges();
        c.meanwhile();
        // Without this wait the zero below would prove nothing, as the worker might still be busy.
        ASSERT_TRUE(decodesDone());
        EXPECT_EQ(calls, 0);
        if (monitor) {
            EXPECT_FALSE(monitor->hasPendingImageDecode());
        }
    }
}

TEST_F(ClipboardMonitorTest, AnImageThatDoesNotDecodeIsRefusedAtOnce)
{
    struct Case {
        const char *label;
        QString type;
        QByteArray data;
        Outcome expected;
    };
    // Text lies beside every image and must not be taken in its place. The two header-only files
    // claim huge sizes: 60000 x 60000 pixels of 3 bytes would be 10.8 GB. They are refused as
    // undecodable and not reported as too large.
    const Case cases[] = {
        {"not an image", PasteboardType::png, "not a png", blocked},
        {"three bytes", PasteboardType::png, QByteArray("\x89PN", 3), blocked},
        {"a PNG 2^31-1 wide", PasteboardType::png, headerOnlyPng(0x7fffffff, 1), blocked},
        {"a header-only BMP of 60000 x 60000", QStringLiteral("image/bmp"), headerOnlyBmp(60000, 60000), blocked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        calls = 0;
        pasteboard.simulateCopy({{c.type, c.data}, {PasteboardType::string, "hello"}});
        EXPECT_EQ(poll(), c.expected);
        EXPECT_EQ(calls, 1);
        // The refusal ends the work on the copy; nothing is left waiting for a later poll.
        EXPECT_FALSE(monitor->isTakingIn());
    }
}

// --- Poll: fetches, ignored changes, start and stop ---------------------------------------------

// A pasteboard that does not report the end of a fetch is looked at on each poll until it is
// over; what it fetched is final.
TEST_F(ClipboardMonitorTest, AFetchIsLookedAtUntilItIsOver)
{
    pasteboard.setManualFetch(true);
    pasteboard.simulateCopy("slow owner");
    // Polled twice with no progress: waiting may neither deliver anything nor give up early.
    EXPECT_EQ(poll(), fetching);
    EXPECT_EQ(poll(), fetching);
    pasteboard.finishFetch();
    // This poll finds the type list and asks for the content, so it still counts as fetching.
    EXPECT_EQ(poll(), fetching);
    pasteboard.finishFetch();
    EXPECT_EQ(poll(), captured(Payload::Text{"slow owner"}));
    EXPECT_FALSE(monitor->isTakingIn());
    // A finished copy is not read a second time.
    EXPECT_EQ(poll(), nothing);
}

// Every wait is bounded: a fetch whose end the pasteboard never tells is given up at its limit
// with a margin, whether the pasteboard is polled or reports its changes.
TEST_F(ClipboardMonitorTest, AFetchThatNeverEndsIsGivenUpAtItsLimit)
{
    // The deadline lies the margin behind the pasteboard's own limit, which leaves the pasteboard
    // time to report the end itself before the monitor gives up.
    const auto wait = pasteboard.fetchLimit() + PasteboardTiming::reportMargin;
    struct Case {
        const char *name;
        bool reports;
        // Chooses the step that hangs: the type list when false, the content when true.
        bool typesFetched;
        Outcome expected;
    };
    // Without a type list nobody knows what was offered, so giving up is silent. Once capturable
    // types are known, content that does not come is a refusal.
    const Case cases[] = {
        {"type list, polled", false, false, nothing},
        {"type list, reported", true, false, nothing},
        {"content, polled", false, true, blocked},
        {"content, reported", true, true, blocked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old monitor goes before the reporting mode changes, and the new one is made
        // afterwards so that it starts out in the mode of the case.
        monitor.reset();
        pasteboard.setReportsChanges(c.reports);
        pasteboard.setManualFetch(true);
        makeMonitor();
        monitor->start();
        int ended = 0;
        monitor->onTakingInEnded = [&] { ++ended; };
        last = nothing;
        pasteboard.simulateCopy("never handed over");
        if (c.typesFetched)
            pasteboard.finishFetch();
        // Starts the wait in both modes, as no report is sent by hand here.
        monitor->checkForChanges();
        EXPECT_TRUE(monitor->isTakingIn());
        // One millisecond short of the deadline. The polled cases run through many ticks on the
        // way, and none of them may end the fetch or push its deadline back.
        time.advance(wait - 1ms);
        EXPECT_TRUE(monitor->isTakingIn());
        EXPECT_EQ(last, nothing);
        time.advance(1ms);
        EXPECT_FALSE(monitor->isTakingIn());
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(last, c.expected);
        // A later copy is taken as usual.
        pasteboard.setManualFetch(false);
        pasteboard.simulateCopy("next");
        monitor->checkForChanges();
        EXPECT_EQ(last, captured(Payload::Text{"next"}));
    }
}

TEST_F(ClipboardMonitorTest, OwnWritesAreIgnoredByTheirChangeCount)
{
    countTypeReads();
    // Here `own` is a change count and hides the application of that name. The data set afterwards
    // stay under the count clearContents() returned, so ignoring that one value covers the whole
    // write.
    const qint64 own = pasteboard.clearContents();
    pasteboard.setData("mine", PasteboardType::string);
    monitor->ignoreChangeCount(own);
    EXPECT_EQ(poll(), nothing);
    // The write is recognised by its count alone; not even its types are looked at.
    EXPECT_EQ(typeReads, 0);
    EXPECT_FALSE(monitor->isTakingIn());
    // Used up by the match, so it cannot swallow a later change.
    EXPECT_FALSE(monitor->ignoredChangeCount());

    // An ignore value that does not match is dropped, and the change read normally.
    monitor->ignoreChangeCount(pasteboard.changeCount() + 1);
    pasteboard.simulateCopy("first");
    pasteboard.simulateCopy("second");
    EXPECT_EQ(poll(), captured(Payload::Text{"second"}));
    EXPECT_FALSE(monitor->ignoredChangeCount());

    // A poll that finds nothing to do leaves the ignore value alone.
    monitor->ignoreChangeCount(99);
    // Nothing has changed since the last poll, so the value stays for a write that is still to
    // come.
    EXPECT_EQ(poll(), nothing);
    EXPECT_EQ(monitor->ignoredChangeCount(), 99);
}

TEST_F(ClipboardMonitorTest, AnIdlePollOnlyAsksForTheChangeCount)
{
    pasteboard.simulateCopy("x");
    // Takes the copy in first, so that the check measured below has nothing to do.
    poll();
    countTypeReads();
    const int queries = pasteboard.changeCountQueries();
    monitor->checkForChanges();
    // Exactly one query. More would mean extra round trips on each idle check.
    EXPECT_EQ(pasteboard.changeCountQueries(), queries + 1);
    EXPECT_EQ(typeReads, 0);
}

// The poll runs all day: while nothing was reported it does not ask the display for the count
// (a round trip on X11), and a copy is still taken at the next tick.
TEST_F(ClipboardMonitorTest, AnIdleTickAsksTheClipboardNothing)
{
    monitor->start();
    const int queries = pasteboard.changeCountQueries();
    // Ten intervals pass, and none of them may query the count.
    time.advance(3s);
    EXPECT_EQ(pasteboard.changeCountQueries(), queries);

    pasteboard.simulateCopy("seen at the next tick");
    time.advance(300ms);
    EXPECT_EQ(last, captured(Payload::Text{"seen at the next tick"}));
}

// A pasteboard that reports every change needs no poll: while no read has to be repeated and
// nothing is under way, the monitor keeps no timer, so the process sleeps; what is reported is
// read at once, whenever it comes.
TEST_F(ClipboardMonitorTest, WhenChangesAreReportedNothingIsScheduledAtIdle)
{
    // A new copy is announced by hand. The end of a fetch is not: with reporting switched on,
    // finishFetch() tells the monitor itself.
    const auto report = [this] { pasteboard.onChange(pasteboard.changeCount()); };
    // Runs once, inside the next delivery: a nested event loop reporting a newer copy.
    std::function<void()> duringRead;
    struct Case {
        const char *name;
        std::function<void()> act; // on the started monitor
        std::vector<std::string> expected;
    };
    // The texts are listed in the order of delivery. A copy reported while another is being
    // delivered waits its turn and comes second, without a timer to bring it back.
    const Case cases[] = {
        {"nothing copied", [] {}, {}},
        {"a copy", [&] { pasteboard.simulateCopy("copied"); report(); }, {"copied"}},
        {"the program's own write",
         [&] {
             const qint64 own = pasteboard.clearContents();
             pasteboard.setData("mine", PasteboardType::string);
             // The count is announced before the change is reported; the other way round the write
             // would be read as a foreign copy.
             monitor->ignoreChangeCount(own);
             report();
         },
         {}},
        {"a copy reported during the read of another",
         [&] {
             duringRead = [&] {
                 pasteboard.simulateCopy("second");
                 report();
             };
             pasteboard.simulateCopy("first");
             report();
         },
         {"first", "second"}},
        {"a copy reported while stopped, then a start",
         [&] {
             // The report while stopped does nothing, and start() then takes the present count as
             // seen, so the second report has nothing new to tell.
             monitor->stop();
             pasteboard.simulateCopy("while stopped");
             report();
             monitor->start();
             report();
         },
         {}},
        {"the type list and the content fetched after the first read",
         [&] {
             pasteboard.setManualFetch(true);
             pasteboard.simulateCopy("slow owner");
             report();
             pasteboard.finishFetch();
             pasteboard.finishFetch();
             pasteboard.setManualFetch(false);
         },
         {"slow owner"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        monitor.reset();
        pasteboard.setReportsChanges(true);
        makeMonitor();
        std::vector<std::string> texts;
        monitor->onPayloadCaptured = [&](const Payload &p) {
            texts.push_back(p.as<Payload::Text>()->text.toString().toStdString());
            // Emptied before the call, so delivering the second copy does not make a third.
            if (auto nested = std::exchange(duringRead, nullptr))
                nested();
        };
        monitor->start();
        c.act();
        EXPECT_EQ(texts, c.expected);
        EXPECT_TRUE(monitor->isStarted());
        // No timer at all may be pending, not even an idle one, or the process would be woken for
        // nothing.
        EXPECT_EQ(time.pendingCount(), 0);
        EXPECT_FALSE(monitor->ignoredChangeCount());

        const int queries = pasteboard.changeCountQueries();
        // Long enough for ten poll intervals, in case a timer was set after the check above.
        time.advance(3s);
        EXPECT_EQ(texts, c.expected);
        EXPECT_EQ(pasteboard.changeCountQueries(), queries);
    }
}

// While the pasteboard fetches a copy nothing is polled: the end of each step is reported, and
// read at once. Only the fetch's deadline waits on the timer.
TEST_F(ClipboardMonitorTest, WhenChangesAreReportedAFetchIsWaitedForWithoutAPoll)
{
    monitor.reset();
    pasteboard.setReportsChanges(true);
    pasteboard.setManualFetch(true);
    makeMonitor();
    monitor->start();
    countTypeReads();
    pasteboard.simulateCopy("slow owner");
    pasteboard.onChange(pasteboard.changeCount());
    // The report came, but the list is still being fetched, so reading the types now would be
    // useless.
    EXPECT_EQ(typeReads, 0);
    // The two halves in this test together reach fetchLimit() but not the margin added to it, so
    // the wait is not given up.
    time.advance(pasteboard.fetchLimit() / 2);
    EXPECT_EQ(typeReads, 0);
    // The one entry is the deadline.
    EXPECT_EQ(time.pendingCount(), 1);
    pasteboard.finishFetch();
    // Read within finishFetch(), with no time passing in between.
    EXPECT_EQ(typeReads, 1);
    EXPECT_EQ(pasteboard.contentRequests().size(), 1);
    time.advance(pasteboard.fetchLimit() / 2);
    EXPECT_EQ(typeReads, 1);
    EXPECT_EQ(last, nothing);
    pasteboard.finishFetch();
    EXPECT_EQ(last, captured(Payload::Text{"slow owner"}));
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_FALSE(monitor->isTakingIn());
}

// A clipboard emptied by its owner (who quit), and one whose owner never listed its types in
// time, hold nothing to take in or to wait for.
TEST_F(ClipboardMonitorTest, AnEmptiedOrStalledClipboardIsNotTakenIn)
{
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled ? "stalled" : "emptied");
        monitor.reset();
        pasteboard.setReportsChanges(true);
        // In the stalled case the type list stays outstanding until the fetch is ended below; in
        // the emptied case there is nothing to wait for.
        pasteboard.setManualFetch(stalled);
        makeMonitor();
        monitor->start();
        int ended = 0;
        monitor->onTakingInEnded = [&] { ++ended; };
        last = nothing;
        pasteboard.simulateCopy(stalled ? QList<PasteboardRepresentation>{{PasteboardType::string, "x"}}
                                        : QList<PasteboardRepresentation>());
        pasteboard.onChange(pasteboard.changeCount());
        if (stalled) {
            EXPECT_TRUE(monitor->isTakingIn());
            // Ends the fetch as one its owner did not answer. No types are known then, so the end
            // is told without a refusal.
            pasteboard.finishFetch(true);
            EXPECT_EQ(ended, 1);
        }
        EXPECT_FALSE(monitor->isTakingIn());
        EXPECT_EQ(last, nothing);
        EXPECT_EQ(time.pendingCount(), 0);
        // The next copy is taken as usual.
        pasteboard.setManualFetch(false);
        pasteboard.simulateCopy("next");
        pasteboard.onChange(pasteboard.changeCount());
        EXPECT_EQ(last, captured(Payload::Text{"next"}));
    }
}

// From a change seen to its outcome the monitor is taking it in; the end is told once, after
// the outcome, whatever it is.
TEST_F(ClipboardMonitorTest, TakingInEndsOnceWithEveryOutcome)
{
    struct Case {
        const char *name;
        // Puts the copy on the pasteboard and leaves the report to the loop, which is the same for
        // all the cases.
        std::function<void()> copy;
        // Ends the work on the copy.
        std::function<void()> finish;
        Outcome expected;
    };
    // The pasteboard fetches the type list, then the content; each end is reported.
    const auto fetched = [this] {
        pasteboard.finishFetch();
        pasteboard.finishFetch();
    };
    // Returns the action instead of carrying it out, as the table is built before any case runs.
    // The list is copied into it because the argument is gone by then.
    const auto late = [this](QList<PasteboardRepresentation> copy) {
        return [this, copy] {
            pasteboard.setManualFetch(true);
            pasteboard.simulateCopy(copy);
        };
    };
    const QList<PasteboardRepresentation> text = {{PasteboardType::string, "late"}};
    // The decoded image gives no payload to compare, so its kind alone is checked. Stopping is an
    // outcome too: it is silent, but its end has to be told like the others.
    const Case cases[] = {
        {"fetched late", late(text), fetched, captured(Payload::Text{"late"})},
        {"nothing to take", late({{PasteboardType::string, "  "}}), fetched, nothing},
        {"refused", late({{PasteboardType::concealed, "1"}, {PasteboardType::string, "pw"}}), fetched, blocked},
        {"an image decoded aside", late({{PasteboardType::png, png()}}), fetched,
         Outcome{Outcome::Captured, std::nullopt, false}},
        {"an image too large", [this, late] { limit = 64; late({{PasteboardType::png, png(40, 40)}})(); }, fetched, tooLarge},
        {"an image that does not decode",
         [this] { pasteboard.simulateCopy({{PasteboardType::png, "not a png"}, {PasteboardType::string, "x"}}); },
         [] {}, blocked},
        {"a type list never answered", late(text), [this] { pasteboard.finishFetch(true); }, nothing},
        {"a content never answered", late(text),
         [this] {
             pasteboard.finishFetch();
             pasteboard.finishFetch(true);
         },
         blocked},
        {"stopped", late(text), [this] { monitor->stop(); }, nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        monitor.reset();
        pasteboard.setReportsChanges(true);
        pasteboard.setManualFetch(false);
        // Set back because the case of the image that is too large lowers it to 64.
        limit = ClipboardMonitor::defaultCaptureByteLimit;
        makeMonitor();
        int ended = 0;
        Outcome atEnd;
        // Records what had been delivered when the end was told. If the end came before the
        // outcome, this would still hold `nothing` and the comparison below would fail.
        monitor->onTakingInEnded = [&] {
            ++ended;
            atEnd = last;
        };
        monitor->start();
        last = nothing;
        c.copy();
        pasteboard.onChange(pasteboard.changeCount());
        // Holds for the image that was available at once as well, as its decoding is still out on
        // the worker.
        EXPECT_TRUE(monitor->isTakingIn());
        EXPECT_EQ(ended, 0);
        c.finish();
        // Some cases end inside finish(), others when the worker's result comes through the event
        // loop. Waiting for the end covers both.
        EXPECT_TRUE(test::waitUntil([&] { return ended > 0; }));
        EXPECT_FALSE(monitor->isTakingIn());
        EXPECT_EQ(atEnd.kind, c.expected.kind);
        if (c.expected.payload) {
            EXPECT_EQ(atEnd, c.expected);
        }
        // Gives a timer left behind the chance to tell the end a second time.
        time.advance(3s);
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(ClipboardMonitorTest, TwoCopiesWithinOneIntervalGiveOnlyTheLater)
{
    std::vector<Payload> payloads;
    monitor->onPayloadCaptured = [&](const Payload &p) { payloads.push_back(p); };
    monitor->start();
    // No time passes between the two, so the first is gone from the pasteboard before any tick
    // could read it.
    pasteboard.simulateCopy("one");
    pasteboard.simulateCopy("two");
    time.advance(300ms);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].content, Payload::Content(Payload::Text{"two"}));
}

TEST_F(ClipboardMonitorTest, StartAdoptsTheCurrentCountAndPollsOnTheTimer)
{
    std::vector<Payload> payloads;
    monitor->onPayloadCaptured = [&](const Payload &p) { payloads.push_back(p); };
    pasteboard.simulateCopy("while stopped");
    // A stopped monitor keeps no timer, so time alone must not bring this copy in.
    time.advance(1s);
    monitor->start();
    EXPECT_TRUE(monitor->isStarted());
    // Ends exactly on the third tick, which puts the next one a full 300ms away. The 299ms and 1ms
    // below rely on that.
    time.advance(900ms); // three ticks
    EXPECT_TRUE(payloads.empty());

    pasteboard.simulateCopy("after start");
    time.advance(299ms);
    EXPECT_TRUE(payloads.empty());
    time.advance(1ms);
    ASSERT_EQ(payloads.size(), 1u);

    monitor->stop();
    EXPECT_FALSE(monitor->isStarted());
    pasteboard.simulateCopy("after stop");
    time.advance(1s);
    EXPECT_EQ(payloads.size(), 1u);
    // The timer has to be gone, not merely tick without effect.
    EXPECT_EQ(time.pendingCount(), 0);

    // Starting twice leaves one timer.
    monitor->start();
    monitor->start();
    EXPECT_EQ(time.pendingCount(), 1);
}

TEST_F(ClipboardMonitorTest, StopFromInsideACallbackEndsTheTimer)
{
    // Stops the monitor while a timer tick is still delivering. When the callback returns, that
    // tick must not schedule the next one.
    monitor->onPayloadCaptured = [&](const Payload &) { monitor->stop(); };
    monitor->start();
    pasteboard.simulateCopy("x");
    time.advance(300ms);
    EXPECT_FALSE(monitor->isStarted());
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(ClipboardMonitorTest, APollDuringAReadDoesNothing)
{
    std::vector<QString> seen;
    monitor->onPayloadCaptured = [&](const Payload &p) {
        seen.push_back(p.as<Payload::Text>()->text.toString());
        // Limits the nesting to the first delivery; the second would otherwise copy and check
        // again.
        if (seen.size() == 1) {
            // A nested event loop would poll again here.
            pasteboard.simulateCopy("nested");
            // Returns without reading, since the outer read is not finished. The nested copy is
            // not lost: the next check outside finds it.
            monitor->checkForChanges();
        }
    };
    pasteboard.simulateCopy("outer");
    monitor->checkForChanges();
    EXPECT_EQ(seen, std::vector<QString>{"outer"});
    monitor->checkForChanges();
    EXPECT_EQ(seen, (std::vector<QString>{"outer", "nested"}));
}

TEST_F(ClipboardMonitorTest, ACopyMadeWhilePausedIsNeverSeen)
{
    paused = true;
    pasteboard.simulateCopy("private");
    EXPECT_EQ(poll(), nothing);
    paused = false;
    // The poll during the pause has passed over this change for good, so capturing again does not
    // bring it back, at once or later.
    EXPECT_EQ(poll(), nothing);
    EXPECT_EQ(poll(), nothing);
}

// --- Source attribution --------------------------------------------------------------------------

TEST_F(ClipboardMonitorTest, CopiesAreAttributedToTheApplicationTheyWereMadeIn)
{
    // The copy comes before both switches, so `editor` is the source although `terminal` is in
    // front at the time of the poll.
    pasteboard.simulateCopy("from the editor");
    workspace.simulateActivation(browser);
    workspace.simulateActivation(terminal);
    EXPECT_EQ(poll(), captured(Payload::Text{"from the editor"}, editor));

    // Every application active between the copy and the poll is tested against exclusions.
    settings.excludedAppBundleIds = {"org.example.Browser"};
    pasteboard.simulateCopy("from the terminal");
    // `terminal`, where the copy was made, is not excluded. `browser` is, and having been active
    // before the poll is enough to block the copy.
    workspace.simulateActivation(browser);
    EXPECT_EQ(poll(), blocked);

    // Opening this program's panel after a copy keeps the source.
    settings.excludedAppBundleIds.clear();
    workspace.simulateActivation(editor);
    pasteboard.simulateCopy("before the panel");
    // This program comes to the front between copy and poll and is not credited with the copy.
    workspace.simulateActivation(own);
    EXPECT_EQ(poll(), captured(Payload::Text{"before the panel"}, editor));
}

TEST_F(ClipboardMonitorTest, ImagesCopiedWhileThisProgramIsFrontComeFromTheScreenshotTool)
{
    // The identifier and name the monitor puts in on its own for such an image; this application
    // is never activated here.
    const RunningApplication screenshot = FakeWorkspace::application("com.apple.screencapture", "Screenshot");
    workspace.simulateActivation(own);
    pasteboard.simulateCopy({{PasteboardType::png, png()}});
    EXPECT_EQ(poll(), captured(Payload::Image{png(), std::nullopt}, screenshot));

    // Text copied then stays with this program.
    pasteboard.simulateCopy("text");
    EXPECT_EQ(poll(), captured(Payload::Text{"text"}, own));

    // The substituted source has to pass the exclusions as well, although `own` is the application
    // in front.
    settings.excludedAppBundleIds = {"com.apple.screencapture"};
    pasteboard.simulateCopy({{PasteboardType::png, png()}});
    EXPECT_EQ(poll(), blocked);
}

TEST_F(ClipboardMonitorTest, ImagesCopiedWhileThisProgramIsFrontComeFromTheClipboardsOwnerWhenNamed)
{
    AppFocusTracker tracker(workspace, ownID);
    makeMonitor(&tracker);
    const RunningApplication painter = FakeWorkspace::application("org.example.Painter", "Painter", 77);
    const RunningApplication screenshot = FakeWorkspace::application("com.apple.screencapture", "Screenshot");
    // Has a process number but neither identifier nor name, so there is nothing a copy could be
    // credited to.
    RunningApplication nameless;
    nameless.processIdentifier = 78;
    const struct {
        const char *name;
        std::optional<RunningApplication> owner;
        RunningApplication credited;
    } cases[] = {
        {"an application", painter, painter},
        {"no owner known", std::nullopt, screenshot},
        {"this program", own, screenshot},
        {"a process without a name", nameless, screenshot},
    };
    workspace.simulateActivation(own);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the copy, so the owner is known by the time the source is worked out.
        workspace.clipboardOwner = c.owner;
        pasteboard.simulateCopy({{PasteboardType::png, png()}});
        EXPECT_EQ(poll(), captured(Payload::Image{png(), std::nullopt}, c.credited));
    }

    // The owner's application is excluded like any source.
    settings.excludedAppBundleIds = {"org.example.Painter"};
    workspace.clipboardOwner = painter;
    pasteboard.simulateCopy({{PasteboardType::png, png()}});
    EXPECT_EQ(poll(), blocked);
}

TEST_F(ClipboardMonitorTest, ApplicationWithoutIdentifierGivesAnAnonymousCopy)
{
    // Neither identifier nor name is set. The copy is still taken, with both source fields empty
    // and not with empty strings or an earlier application.
    RunningApplication anonymous;
    workspace.simulateActivation(anonymous);
    pasteboard.simulateCopy("x");
    EXPECT_EQ(poll(), (Outcome{Outcome::Captured, Payload{Payload::Text{"x"}, std::nullopt, std::nullopt}, false}));
}

// --- Image files ---------------------------------------------------------------------------------

class ClipboardMonitorImageFileTest : public ClipboardMonitorTest {
protected:
    // The file need not exist: the fake reader supplies the result of the read, and the monitor's
    // request is all that reaches it.
    void copyFile(const QString &path)
    {
        pasteboard.simulateCopy({{PasteboardType::fileURL, QUrl::fromLocalFile(path).toEncoded()}});
    }
    // The capitals matter: the read has to be started for an extension written this way too.
    const QString path = QStringLiteral("/home/user/Pictures/Photo.JPG");
};

TEST_F(ClipboardMonitorImageFileTest, ASingleImageFileIsReadAndItsResultClassified)
{
    const QByteArray image = png();
    struct Case {
        // Results the reader may hand back, and what becomes of them. Data that do not decode
        // leave a reference to the file whose size is the number of bytes read, 7 for "garbage";
        // an unreadable file keeps the size it was reported with, 512.
        const char *label;
        ClipboardImageFileResult result;
        Outcome expected;
    } cases[] = {
        {"image data", ClipboardImageFileResult::fromData(image), captured(Payload::Image{image, path})},
        {"undecodable data", ClipboardImageFileResult::fromData("garbage"),
         captured(Payload::File{path, "Photo.JPG", 7})},
        {"empty file", ClipboardImageFileResult::fromData({}), captured(Payload::File{path, "Photo.JPG", 0})},
        {"not readable", ClipboardImageFileResult::reference(512), captured(Payload::File{path, "Photo.JPG", 512})},
        {"too large", ClipboardImageFileResult::tooLarge(), tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        copyFile(path);
        EXPECT_EQ(poll(), nothing); // the read goes on in the background
        // Stops the test if no read was started, since the next lines look at the last one.
        ASSERT_FALSE(reader->reads.isEmpty());
        EXPECT_EQ(reader->reads.back().url, QUrl::fromLocalFile(path));
        EXPECT_EQ(reader->reads.back().byteLimit, limit);
        EXPECT_TRUE(monitor->hasPendingImageRead());
        // Cleared once more, so that what is compared below comes from finish() and not from the
        // poll.
        last = nothing;
        // The reader keeps the reads of earlier cases, so the newest one is answered.
        reader->finish(reader->reads.size() - 1, c.result);
        // Image data are looked at on a worker.
        EXPECT_TRUE(test::waitUntil([this] { return !monitor->hasPendingImageDecode(); }));
        EXPECT_EQ(last, c.expected);
        EXPECT_FALSE(monitor->hasPendingImageRead());
    }
}

TEST_F(ClipboardMonitorImageFileTest, OnlyImageExtensionsAreRead)
{
    // Taken as a plain file at once, without a read, although TIFF data on the pasteboard count as
    // an image.
    copyFile("/tmp/scan.tif");
    EXPECT_EQ(poll(), captured(Payload::File{"/tmp/scan.tif", "scan.tif", 0}));
    EXPECT_TRUE(reader->reads.isEmpty());
    copyFile("/tmp/drawing.svg");
    // The outcome is not compared, as the read started here is not answered; the number of reads
    // tells the two extensions apart.
    poll();
    EXPECT_EQ(reader->reads.size(), 1);
}

TEST_F(ClipboardMonitorImageFileTest, ANewerCopyOrAPauseCancelsThePendingRead)
{
    copyFile(path);
    poll();
    ASSERT_EQ(reader->reads.size(), 1);
    pasteboard.simulateCopy("newer");
    EXPECT_EQ(poll(), captured(Payload::Text{"newer"}));
    // The poll that found the newer copy cancels the request. finish() then returns false and the
    // late data go nowhere.
    EXPECT_FALSE(reader->reads[0].request->isPending());
    EXPECT_FALSE(reader->finish(0, ClipboardImageFileResult::fromData(png())));

    copyFile(path);
    poll();
    ASSERT_EQ(reader->reads.size(), 2);
    paused = true;
    // No new copy was made. The pause by itself makes this poll cancel the read.
    poll();
    EXPECT_FALSE(reader->reads[1].request->isPending());
    EXPECT_FALSE(monitor->hasPendingImageRead());
}

TEST_F(ClipboardMonitorImageFileTest, StopCancelsThePendingReadForGood)
{
    copyFile(path);
    poll();
    monitor->stop();
    // Starting again must not bring the old request back to life.
    monitor->start();
    last = nothing;
    EXPECT_FALSE(reader->finish(0, ClipboardImageFileResult::fromData(png())));
    EXPECT_EQ(last, nothing);
}

TEST_F(ClipboardMonitorImageFileTest, CompletionChecksPrivacyAndTheCountAgain)
{
    // The source excluded before the result arrives.
    copyFile(path);
    poll();
    // Changed after the read began, so the answer given at the poll no longer holds. The rules are
    // applied again when the data arrive, and the refusal is reported.
    settings.excludedAppBundleIds = {"org.example.Editor"};
    last = nothing;
    reader->finish(0, ClipboardImageFileResult::fromData(png()));
    EXPECT_EQ(last, blocked);

    // A privacy marker listed meanwhile.
    // A privacy marker the user allowed at the read, no longer by the time of the result.
    settings.excludedAppBundleIds.clear();
    settings.ignoreSensitiveContent = false;
    // The marker is accepted at the poll because the setting is off at that moment; it is switched
    // on before the result comes.
    pasteboard.simulateCopy({{PasteboardType::fileURL, QUrl::fromLocalFile(path).toEncoded()}, {PasteboardType::concealed, {}}});
    poll();
    settings.ignoreSensitiveContent = true;
    last = nothing;
    // Indexes follow the order of the copies in this test: this is the second read.
    reader->finish(1, ClipboardImageFileResult::fromData(png()));
    EXPECT_EQ(last, blocked);

    // A change of the pasteboard meanwhile: nothing.
    copyFile(path);
    poll();
    pasteboard.simulateCopy("newer"); // not yet polled
    last = nothing;
    // The result belongs to a copy that is no longer on the pasteboard. It is dropped silently, as
    // the newer copy will have an outcome of its own.
    reader->finish(2, ClipboardImageFileResult::fromData(png()));
    EXPECT_EQ(last, nothing);

    // Paused meanwhile: nothing.
    copyFile(path);
    poll();
    // No poll follows, so the request is still pending and the pause has to be noticed when the
    // result arrives.
    paused = true;
    last = nothing;
    reader->finish(3, ClipboardImageFileResult::fromData(png()));
    EXPECT_EQ(last, nothing);
}

TEST_F(ClipboardMonitorImageFileTest, AReleasedMonitorIgnoresALateResult)
{
    copyFile(path);
    poll();
    // Releasing the monitor cancels its request. The fixture shares the reader, so the request can
    // still be looked at afterwards.
    monitor.reset();
    EXPECT_FALSE(reader->reads[0].request->isPending());
}
