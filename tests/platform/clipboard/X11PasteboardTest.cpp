#include "platform/clipboard/X11Pasteboard.h"
#include "platform/x11/X11EventConnection.h"

#include "tests/support/ClipboardOwnerChanges.h"
#include "tests/support/ClipboardOwnerLog.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace vanto;
using vanto::test::testDisplay;
using vanto::test::waitUntil;

namespace {

QByteArray pattern(int size)
{
    // The same bytes as the owner client's "#size" values.
    QByteArray data(size, 'x');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + (qint64(i) * 7 + i / 26) % 26);
    return data;
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class X11PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr);
        connection = std::make_unique<X11EventConnection>();
        ASSERT_TRUE(connection->isValid());
        pasteboard = std::make_unique<X11Pasteboard>(connection.get());
    }

    void TearDown() override
    {
        for (auto &client : clients) {
            if (client->state() != QProcess::NotRunning) {
                client->kill();
                client->waitForFinished(2000);
            }
        }
        pasteboard.reset();
        connection.reset();
    }

    // Runs one call into the pasteboard on the GUI thread and keeps the longest such call.
    template <typename Call>
    auto timed(Call &&call)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        struct Record {
            QElapsedTimer &elapsed;
            qint64 &longest;
            ~Record() { longest = std::max(longest, elapsed.elapsed()); }
        } record{elapsed, longestCallMs};
        return call();
    }

    bool waitReady(int timeoutMs = 5000)
    {
        return waitUntil([&] {
            timed([&] { return pasteboard->changeCount(); });
            return timed([&] { return pasteboard->isReady(); });
        }, timeoutMs);
    }

    // The type list, then the content within the budget.
    bool waitContents(qint64 budget = 128 * 1024 * 1024, int timeoutMs = 10000)
    {
        if (!waitReady(timeoutMs))
            return false;
        timed([&] {
            pasteboard->requestContents(budget);
            return true;
        });
        return waitUntil([&] { return timed([&] { return pasteboard->hasContents(); }); }, timeoutMs);
    }

    // copyWithXclip() may return before xclip owns the selection when the previous owner offers
    // the same target: wait for the owner change as well.
    std::unique_ptr<QProcess> copyAndWait(const QByteArray &data, const QString &target = "UTF8_STRING")
    {
        const qint64 before = pasteboard->changeCount();
        auto owner = display->copyWithXclip(data, target);
        if (!owner || !waitUntil([&] { return pasteboard->changeCount() > before; }, 5000) || !waitContents())
            return nullptr;
        return owner;
    }

    // Large data goes to xclip through a file: a large write to its stdin would only finish
    // while the event loop runs.
    std::unique_ptr<QProcess> copyLargeWithXclip(const QByteArray &data, qint64 budget = 128 * 1024 * 1024)
    {
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open() || file->write(data) != data.size() || !file->flush())
            return nullptr;
        const qint64 before = pasteboard->changeCount();
        auto owner = display->startClient("xclip", {"-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                                                    file->fileName()});
        files.push_back(std::move(file));
        if (!owner || !waitUntil([&] { return pasteboard->changeCount() > before; }, 10000) || !waitContents(budget))
            return nullptr;
        return owner;
    }

    // Starts our own owner client and waits until it owns the selection.
    QProcess *startOwner(const QStringList &arguments)
    {
        const QString program = qEnvironmentVariable("VANTO_OWNER_CLIENT");
        auto process = display->startClient(program, arguments);
        if (!process)
            return nullptr;
        QProcess *raw = process.get();
        clients.push_back(std::move(process));
        if (!waitUntil([raw] { return raw->canReadLine() || raw->state() == QProcess::NotRunning; }, 5000))
            return nullptr;
        if (raw->readLine().trimmed() != "ready")
            return nullptr;
        return raw;
    }

    static QStringList requestsOf(QProcess *client) { return test::ClipboardOwnerLog(client).requests(); }

    vanto::test::XvfbServer *display = nullptr;
    std::unique_ptr<X11EventConnection> connection;
    std::unique_ptr<X11Pasteboard> pasteboard;
    std::vector<std::unique_ptr<QProcess>> clients;
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    // The longest call into the pasteboard made by waitReady() and waitContents().
    qint64 longestCallMs = 0;
};

TEST_F(X11PasteboardTest, TextOfAnotherClientIsReadAndEachOwnerChangeCountsOnce)
{
    const qint64 before = pasteboard->changeCount();
    const QByteArray text = QStringLiteral("Grüße aus X11\n").toUtf8();
    auto first = display->copyWithXclip(text, "UTF8_STRING");
    ASSERT_NE(first, nullptr);
    // No event loop ran since the copy: the count must come from the sync with the server.
    EXPECT_EQ(pasteboard->changeCount(), before + 1);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(pasteboard->types(), QStringList{PasteboardType::string});
    // Nothing but the type list until the content is asked for.
    EXPECT_FALSE(pasteboard->hasContents());
    EXPECT_FALSE(pasteboard->string().has_value());
    ASSERT_TRUE(waitContents());
    EXPECT_EQ(pasteboard->string(), QString::fromUtf8(text));

    auto second = copyAndWait("second copy", "STRING");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pasteboard->changeCount(), before + 2);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("second copy"));
    // Reading does not move the count.
    EXPECT_EQ(pasteboard->changeCount(), before + 2);
}

TEST_F(X11PasteboardTest, PngAndFileListsOfAnotherClientAreRead)
{
    const QByteArray png = pngOf(40, 30);
    auto image = display->copyWithXclip(png, "image/png");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(waitContents());
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::png));
    EXPECT_EQ(pasteboard->data(PasteboardType::png), png);

    auto files = display->copyWithXclip("file:///tmp/a%20b.txt\r\nhttps://example.com/\r\nfile:///tmp/c\r\n",
                                        "text/uri-list");
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(waitContents());
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::fileURL));
    const auto urls = pasteboard->fileURLs();
    ASSERT_TRUE(urls.has_value());
    ASSERT_EQ(urls->size(), 2);
    EXPECT_EQ(urls->at(0).toLocalFile(), QStringLiteral("/tmp/a b.txt"));
    EXPECT_EQ(urls->at(1).toLocalFile(), QStringLiteral("/tmp/c"));
}

TEST_F(X11PasteboardTest, LargeTransfersArriveWhole)
{
    // Our own client with small INCR pieces, and xclip with a large selection.
    QProcess *owner = startOwner({"--chunk", "65536", "UTF8_STRING=#6000000"});
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitContents());
    auto text = pasteboard->data(PasteboardType::string);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 6000000);
    EXPECT_TRUE(*text == pattern(6000000));

    const QByteArray big = pattern(9 * 1024 * 1024);
    auto xclip = copyLargeWithXclip(big);
    ASSERT_NE(xclip, nullptr);
    EXPECT_TRUE(pasteboard->data(PasteboardType::string) == big);
}

// What is read is kept as it is by the history: no spare room of a buffer grown piece by piece.
TEST_F(X11PasteboardTest, ATransferArrivesInABufferOfExactlyItsSize)
{
    const struct {
        const char *name;
        QStringList owner;
        qsizetype size;
    } cases[] = {
        {"one property read in two pieces", {"UTF8_STRING=#5000000"}, 5000000},
        {"INCR pieces", {"--chunk", "65536", "UTF8_STRING=#300000"}, 300000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(startOwner(c.owner), nullptr);
        ASSERT_TRUE(waitContents());
        const std::optional<QByteArray> text = pasteboard->data(PasteboardType::string);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), c.size);
        EXPECT_EQ(text->capacity(), c.size);
    }
}

TEST_F(X11PasteboardTest, OwnWriteIsServedToOthersWithTheMarkerAndDoesNotMoveTheCount)
{
    // Written right after another client's copy, before Qt has seen that copy's events.
    auto foreign = display->copyWithXclip("foreign");
    ASSERT_NE(foreign, nullptr);
    const qint64 before = pasteboard->changeCount();
    const qint64 cleared = pasteboard->clearContents();
    EXPECT_EQ(cleared, before + 1);
    const QByteArray marker = "6A1B3C4D-0000-4000-8000-00000000ABCD";
    ASSERT_TRUE(pasteboard->setData(marker, PasteboardType::autoGenerated));
    ASSERT_TRUE(pasteboard->writeRepresentations({{PasteboardType::string, "written by us"},
                                                  {PasteboardType::html, "<b>us</b>"},
                                                  {PasteboardType::passwordManagerHint, "secret"}}));
    EXPECT_EQ(pasteboard->changeCount(), cleared);
    const QStringList types = pasteboard->types();
    for (const QString &type : {PasteboardType::autoGenerated, PasteboardType::string, PasteboardType::html,
                                PasteboardType::concealed})
        EXPECT_TRUE(types.contains(type)) << qPrintable(type);
    EXPECT_EQ(pasteboard->data(PasteboardType::autoGenerated), marker);

    const QByteArray targets = display->readClipboard(QStringLiteral("TARGETS")).value_or(QByteArray());
    for (const char *target : {"org.nspasteboard.AutoGeneratedType", "UTF8_STRING", "STRING",
                               "text/plain;charset=utf-8", "text/html", "x-kde-passwordManagerHint"})
        EXPECT_TRUE(targets.contains(target)) << target << " missing in " << targets.constData();
    EXPECT_EQ(display->readClipboard(), QByteArray("written by us"));
    EXPECT_EQ(display->readClipboard(QStringLiteral("org.nspasteboard.AutoGeneratedType")), marker);
    EXPECT_EQ(display->readClipboard(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    EXPECT_EQ(pasteboard->changeCount(), cleared);

    // The next copy of another client ends our own contents.
    ASSERT_NE(startOwner({"UTF8_STRING=after us"}), nullptr);
    EXPECT_EQ(pasteboard->changeCount(), cleared + 1);
    ASSERT_TRUE(waitContents());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("after us"));
    EXPECT_FALSE(pasteboard->data(PasteboardType::autoGenerated).has_value());
}

// Other clipboard tools see every change of owner as a copy: the program's clear and the write
// after it in the same turn go out as one; a clear alone, from the event loop.
TEST_F(X11PasteboardTest, AClearWithItsWritesIsOneChangeOfOwner)
{
    auto foreign = display->copyWithXclip("foreign");
    ASSERT_NE(foreign, nullptr);
    test::ClipboardOwnerChanges changes(display->display());
    ASSERT_TRUE(changes.isValid());

    pasteboard->clearContents();
    ASSERT_TRUE(pasteboard->writeRepresentations({{PasteboardType::autoGenerated, "6A1B3C4D-0000-4000-8000-00000000ABCD"},
                                                  {PasteboardType::string, "one write"}}));
    EXPECT_EQ(display->readClipboard(), QByteArray("one write"));
    EXPECT_EQ(changes.take().owned, 1);

    const qint64 cleared = pasteboard->clearContents();
    ASSERT_TRUE(pasteboard->writeRepresentations({{PasteboardType::string, "and another"}}));
    EXPECT_EQ(display->readClipboard(), QByteArray("and another"));
    EXPECT_EQ(changes.take().owned, 1);
    EXPECT_EQ(pasteboard->changeCount(), cleared);

    // Nothing written after it: the clipboard is emptied from the event loop, once.
    pasteboard->clearContents();
    ASSERT_TRUE(waitUntil([&] {
        return !display->readClipboard(QStringLiteral("TARGETS")).value_or(QByteArray()).contains("UTF8_STRING");
    }, 5000));
    EXPECT_EQ(changes.take().owned, 1);
    EXPECT_TRUE(pasteboard->ownRepresentations());
}

TEST_F(X11PasteboardTest, ImagesFilesAndColoursAreWrittenUnderTheirTargets)
{
    const QByteArray png = pngOf(16, 16);
    const QColor colour(0x33, 0x66, 0x99);
    pasteboard->clearContents();
    QList<PasteboardRepresentation> representations = {{PasteboardType::png, png},
                                                       {PasteboardType::color, Pasteboard::encodeColor(colour)}};
    representations += Pasteboard::fileURLRepresentations({QUrl::fromLocalFile("/tmp/one file")});
    ASSERT_TRUE(pasteboard->writeRepresentations(representations));

    EXPECT_EQ(display->readClipboard(QStringLiteral("image/png")), png);
    EXPECT_EQ(display->readClipboard(QStringLiteral("text/uri-list")).value_or(QByteArray()).trimmed(),
              QByteArray("file:///tmp/one%20file"));
    const QByteArray colourData = display->readClipboard(QStringLiteral("application/x-color")).value_or(QByteArray());
    EXPECT_EQ(Pasteboard::decodeColor(colourData), colour);
    EXPECT_EQ(pasteboard->fileURLs(), QList<QUrl>{QUrl::fromLocalFile("/tmp/one file")});
    // Types that cannot be written are refused.
    EXPECT_FALSE(pasteboard->setData("x", QStringLiteral("MULTIPLE")));
    EXPECT_FALSE(pasteboard->setData("bad", PasteboardType::color));
}

TEST_F(X11PasteboardTest, WriteAfterAnotherClientCopiedIsRefused)
{
    const qint64 cleared = pasteboard->clearContents();
    auto newer = display->copyWithXclip("newer");
    ASSERT_NE(newer, nullptr);
    EXPECT_FALSE(pasteboard->setString(QStringLiteral("too late")));
    EXPECT_EQ(pasteboard->changeCount(), cleared + 1);
    ASSERT_TRUE(waitContents());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("newer"));
}

// What takes back a copy whose owner went: a client that copied since the count was read keeps
// its copy and stays its owner; over an unchanged clipboard the program takes it.
TEST_F(X11PasteboardTest, ClearingOnlyIfUnchangedLeavesANewerCopyAlone)
{
    const qint64 seen = pasteboard->changeCount();
    auto newer = display->copyWithXclip("newer");
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(pasteboard->clearContentsIfUnchanged(seen), std::nullopt);
    EXPECT_FALSE(pasteboard->ownRepresentations());
    EXPECT_EQ(display->readClipboard(QStringLiteral("UTF8_STRING")), QByteArray("newer"));
    EXPECT_EQ(newer->state(), QProcess::Running);

    const qint64 now = pasteboard->changeCount();
    EXPECT_EQ(pasteboard->clearContentsIfUnchanged(now), now + 1);
    EXPECT_TRUE(pasteboard->ownRepresentations());
    EXPECT_TRUE(waitUntil([&] { return newer->state() == QProcess::NotRunning; })); // -quiet: gone with it
}

TEST_F(X11PasteboardTest, TargetsAreFoldedAndProtocolTargetsNeverRequested)
{
    QProcess *owner = startOwner({"UTF8_STRING=hello", "STRING=hello", "text/plain=hello",
                                  "text/plain;charset=utf-8=hello", "text/html=<i>hello</i>",
                                  "application/rtf={\\rtf1 hello}", "image/svg+xml=<svg/>",
                                  "image/x-vanto-unknown=zz", "application/x-color=12345678"});
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitContents());
    const QStringList types = pasteboard->types();
    EXPECT_EQ(types.count(PasteboardType::string), 1);
    for (const QString &type : {PasteboardType::html, PasteboardType::rtf, PasteboardType::color})
        EXPECT_TRUE(types.contains(type)) << qPrintable(type);
    for (const char *name : {"TARGETS", "TIMESTAMP", "MULTIPLE", "DELETE", "SAVE_TARGETS", "INSERT_SELECTION",
                             "UTF8_STRING", "text/plain", "application/rtf"})
        EXPECT_FALSE(types.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(pasteboard->string(), QStringLiteral("hello"));
    EXPECT_EQ(pasteboard->data(PasteboardType::rtf), QByteArray("{\\rtf1 hello}"));
    EXPECT_EQ(pasteboard->data(PasteboardType::html), QByteArray("<i>hello</i>"));
    // Only what capture reads is fetched: no colour data, and SVG and unknown image types are
    // no images.
    EXPECT_FALSE(pasteboard->data(PasteboardType::color).has_value());
    EXPECT_FALSE(pasteboard->data(QStringLiteral("image/svg+xml")).has_value());

    const QStringList requests = requestsOf(owner);
    EXPECT_TRUE(requests.contains("TARGETS"));
    for (const QString &request : requests) {
        EXPECT_FALSE(request != "TARGETS" && PasteboardType::isProtocolTarget(request)) << qPrintable(request);
        EXPECT_FALSE(request.startsWith("image/")) << qPrintable(request);
        EXPECT_NE(request, "application/x-color");
    }
}

// An office suite's copy of cells offers PNG and BMP renderings beside the text; a browser's
// Copy Image offers HTML beside the image and no text.
TEST_F(X11PasteboardTest, ImagesBesideTextAndRichTextAreRenderingsAndNotFetched)
{
    const QByteArray png = pngOf(12, 9);
    QTemporaryFile pngFile;
    ASSERT_TRUE(pngFile.open());
    pngFile.write(png);
    pngFile.flush();
    const QString image = QStringLiteral("@") + pngFile.fileName();

    struct Case {
        const char *label;
        QStringList offer;
        bool imageFetched;
        bool textKept;
    };
    const Case cases[] = {
        // LibreOffice Calc 7.4's targets for one cell, in its order.
        {"cells",
         {"application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\"=zz",
          "application/x-openoffice-objectdescriptor-xml;windows_formatname=\"Star Object Descriptor (XML)\";"
          "classname=\"47BBB4CB-CE4C-4E80-a591-42d9ae74950f\";typename=\"LibreOffice 7.4 Spreadsheet\";"
          "displayname=\"file:///tmp/cells.ods\";viewaspect=\"1\";width=\"527\";height=\"452\";posx=\"0\";posy=\"0\"=zz",
          "application/x-openoffice-gdimetafile;windows_formatname=\"GDIMetaFile\"=zz",
          "application/x-openoffice-emf;windows_formatname=\"Image EMF\"=zz",
          "application/x-openoffice-wmf;windows_formatname=\"Image WMF\"=zz", "image/png=" + image,
          "application/x-openoffice-bitmap;windows_formatname=\"Bitmap\"=zz", "image/bmp=" + image,
          "text/html=<td>4</td>", "application/x-openoffice-sylk;windows_formatname=\"Sylk\"=zz",
          "application/x-openoffice-link;windows_formatname=\"Link\"=zz",
          "application/x-openoffice-dif;windows_formatname=\"DIF\"=zz", "text/plain;charset=utf-16=zz",
          "application/x-libreoffice-tsvc=4", "text/rtf={\\rtf1 4}", "text/richtext={\\rtf1 4}",
          "text/plain;charset=utf-8=4", "UTF8_STRING=4", "STRING=4", "application/vnd.oasis.opendocument.text-flat-xml=zz",
          "application/x-libreoffice-internal-id-21579=zz"},
         false, true},
        {"a shape with blank text", {"text/rtf={\\rtf1 }", "image/png=" + image, "UTF8_STRING= \t"}, true, true},
        // Inkscape 1.2's shape: the SVG source as text, a canvas script as HTML.
        {"a drawing's shape",
         {"image/x-inkscape-svg=<svg/>", "image/svg+xml=<svg/>", "image/svg+xml-compressed=zz", "application/pdf=zz",
          "image/png=" + image, "image/bmp=zz", "text/plain=<svg/>", "UTF8_STRING=<svg/>", "text/html=<canvas/>"},
         true, false},
        // Firefox ESR's and Chromium's Copy Image.
        {"Firefox's image",
         {"text/html=<img src=\"a.png\">", "text/_moz_htmlinfo=0,0", "text/_moz_htmlcontext=<html>",
          "image/png=" + image, "image/jpeg=zz", "image/bmp=zz", "image/x-bmp=zz", "image/x-MS-bmp=zz",
          "image/x-icon=zz", "image/x-ico=zz", "image/x-win-bitmap=zz", "image/vnd.microsoft.icon=zz",
          "application/ico=zz", "image/ico=zz", "image/icon=zz", "text/ico=zz", "image/tiff=zz"},
         true, false},
        {"Chromium's image",
         {"image/png=" + image, "text/html=<img src=\"a.png\">", "chromium/x-internal-source-rfh-token=zz",
          "chromium/x-source-url=file:///a.html"},
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QProcess *owner = startOwner(c.offer);
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(waitContents());
        EXPECT_EQ(pasteboard->data(PasteboardType::png).has_value(), c.imageFetched);
        EXPECT_EQ(pasteboard->data(PasteboardType::string).has_value(), c.textKept);
        if (c.imageFetched) {
            EXPECT_EQ(pasteboard->data(PasteboardType::png), png);
        }
        const QStringList requests = requestsOf(owner);
        EXPECT_EQ(requests.contains("image/png"), c.imageFetched) << qPrintable(requests.join(' '));
        EXPECT_FALSE(requests.contains("image/bmp")) << qPrintable(requests.join(' '));
    }
}

TEST_F(X11PasteboardTest, TheTypeStepReadsTheTargetsAndThePasswordHintAlone)
{
    QProcess *owner = startOwner({"UTF8_STRING=hunter2", "text/html=<b>hunter2</b>", "x-kde-passwordManagerHint=secret"});
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::concealed));
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::string));
    EXPECT_EQ(pasteboard->data(PasteboardType::passwordManagerHint), QByteArray("secret"));
    EXPECT_FALSE(pasteboard->data(PasteboardType::string).has_value());
    // The reader is idle once the types are there: the owner's log is complete.
    EXPECT_EQ(requestsOf(owner), (QStringList{"TARGETS", "x-kde-passwordManagerHint"}));

    QProcess *second = startOwner({"UTF8_STRING=hunter3", "org.nspasteboard.TransientType=", "x-kde-passwordManagerHint=no"});
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitContents());
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::transient));
    EXPECT_FALSE(pasteboard->types().contains(PasteboardType::concealed));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("hunter3"));
    // Dropped once read: a later look finds nothing, and nothing is fetched again.
    pasteboard->discardContents();
    EXPECT_FALSE(pasteboard->string().has_value());
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::transient));
}

// The GUI thread is never held over 100 ms. Each call into the pasteboard is measured: a read
// that waited for the owner on the GUI thread would hold it for the read time-out (300 ms here).
constexpr qint64 allowedCallMs = 100;

TEST_F(X11PasteboardTest, StallingOwnerCostsABoundedWaitOffTheGuiThread)
{
    pasteboard->setReadTimeout(300);
    // A target that never answered has no data once the content was fetched.
    const QStringList cases[] = {
        {"--stall", "TARGETS", "UTF8_STRING=never"},
        {"--stall", "UTF8_STRING", "UTF8_STRING=never"},
        {"--chunk", "4096", "--stall-mid-incr", "UTF8_STRING", "UTF8_STRING=#200000"},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(qPrintable(arguments.join(' ')));
        QProcess *owner = startOwner(arguments);
        ASSERT_NE(owner, nullptr);
        longestCallMs = 0;
        ASSERT_TRUE(waitContents(128 * 1024 * 1024, 5000));
        EXPECT_LT(longestCallMs, allowedCallMs);
        EXPECT_FALSE(pasteboard->data(PasteboardType::string).has_value());

        auto next = copyAndWait("after the stall");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(pasteboard->string(), QStringLiteral("after the stall"));
    }
}

// The three answers the monitor tells apart: not fetched yet, fetched with nothing (an owner that
// never lists its types), fetched with these types; and a representation that did not come is
// absent from a content that is final.
TEST_F(X11PasteboardTest, TheFetchStateTellsNotYetFromNothingFromTypes)
{
    pasteboard->setReadTimeout(300);
    ASSERT_NE(startOwner({"--stall", "TARGETS", "UTF8_STRING=never listed"}), nullptr);
    pasteboard->changeCount();
    EXPECT_EQ(pasteboard->fetchState(), PasteboardFetchState::FetchingTypes);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(pasteboard->fetchState(), PasteboardFetchState::TypesFetched);
    EXPECT_TRUE(pasteboard->types().isEmpty());

    ASSERT_NE(startOwner({"--refuse", "text/html", "text/html=<b>x</b>", "text/rtf=", "UTF8_STRING=x"}), nullptr);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(pasteboard->fetchState(), PasteboardFetchState::TypesFetched);
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::html));
    ASSERT_TRUE(waitContents());
    EXPECT_EQ(pasteboard->fetchState(), PasteboardFetchState::ContentsFetched);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("x"));
    EXPECT_FALSE(pasteboard->data(PasteboardType::html));
    EXPECT_FALSE(pasteboard->data(PasteboardType::rtf));
}

// An owner that dies in the middle of a transfer empties the clipboard, but what it handed over
// whole stays readable under its copy's count: the broken-off representation is absent. The read
// ends with the death, not at a time-out.
TEST_F(X11PasteboardTest, AnOwnerDyingMidTransferLeavesWhatArrivedWhole)
{
    struct Case {
        const char *label;
        QStringList owner;
        std::optional<QByteArray> text;
    };
    const Case cases[] = {
        {"its text", {"--chunk", "4096", "--die-mid-incr", "UTF8_STRING", "UTF8_STRING=#200000"}, std::nullopt},
        {"a rich type after its text, 200 KB of 400 KB",
         {"--chunk", "204800", "--die-mid-incr", "text/html", "UTF8_STRING=kept beside", "text/html=#409600"},
         QByteArray("kept beside")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Long enough that a read left to time out would not end within the wait below.
        pasteboard->setReadTimeout(20000);
        const qint64 before = pasteboard->changeCount();
        QProcess *owner = startOwner(c.owner);
        ASSERT_NE(owner, nullptr);
        longestCallMs = 0;
        ASSERT_TRUE(waitReady());
        pasteboard->requestContents(128 * 1024 * 1024);
        ASSERT_TRUE(waitUntil([owner] { return owner->state() == QProcess::NotRunning; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return pasteboard->changeCount() == before + 2; }, 5000));
        EXPECT_EQ(pasteboard->contentsChangeCount(), before + 1);
        ASSERT_TRUE(waitUntil([&] { return timed([&] { return pasteboard->hasContents(); }); }, 5000));
        EXPECT_LT(longestCallMs, allowedCallMs);
        EXPECT_TRUE(pasteboard->types().contains(PasteboardType::string));
        EXPECT_EQ(pasteboard->data(PasteboardType::string), c.text);
        EXPECT_FALSE(pasteboard->data(PasteboardType::html).has_value());
    }
    pasteboard->setReadTimeout(1000);

    auto next = copyAndWait("after the death");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pasteboard->contentsChangeCount(), pasteboard->changeCount());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("after the death"));
}

// GTK 3 (mousepad's Control+C) answers "text/plain;charset=utf-8" with CR LF line ends and
// UTF8_STRING with the text as it is: the text is kept as the owner has it.
TEST_F(X11PasteboardTest, MultiLineTextOfAGtkThreeOwnerKeepsItsLineEnds)
{
    // mousepad 0.5's targets in its order, with the bytes it hands over.
    QProcess *owner = startOwner({"GTK_TEXT_BUFFER_CONTENTS=zz", "application/x-gtk-text-buffer-rich-text=zz",
                                  "UTF8_STRING=one\ntwo\n", "COMPOUND_TEXT=one\ntwo\n", "TEXT=one\ntwo\n",
                                  "STRING=one\ntwo\n", "text/plain;charset=utf-8=one\r\ntwo\r\n",
                                  "text/plain=one\r\ntwo\r\n"});
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitContents());
    EXPECT_EQ(pasteboard->data(PasteboardType::string), QByteArray("one\ntwo\n"));
    const QStringList requests = requestsOf(owner);
    EXPECT_TRUE(requests.contains("UTF8_STRING")) << qPrintable(requests.join(' '));
    EXPECT_FALSE(requests.contains("text/plain;charset=utf-8")) << qPrintable(requests.join(' '));
}

TEST_F(X11PasteboardTest, DataBeyondTheByteLimitIsCutAtTheLimit)
{
    auto plain = copyLargeWithXclip(pattern(50000), 10000);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(pasteboard->data(PasteboardType::string)->size(), 10000);

    QProcess *owner = startOwner({"--chunk", "4096", "UTF8_STRING=#50000"});
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(waitContents(10000));
    EXPECT_EQ(pasteboard->data(PasteboardType::string)->size(), 10000);

    auto small = copyAndWait("fits");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("fits"));
}

TEST_F(X11PasteboardTest, CopyInsideTheApplicationIsAChange)
{
    // A text field copies after a key press, which leaves Qt with a fresh server time: the
    // same holds once Qt has handled every event the server sent, those of the earlier tests'
    // owners included (a round trip on Qt's own connection, with the events before and after).
    QGuiApplication::sync();
    const qint64 before = pasteboard->changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("from a text field"));
    EXPECT_EQ(pasteboard->changeCount(), before + 1);
    EXPECT_EQ(pasteboard->types(), QStringList{PasteboardType::string});
    EXPECT_EQ(pasteboard->string(), QStringLiteral("from a text field"));

    // Our own write afterwards is ours again, and does not count.
    const qint64 cleared = pasteboard->clearContents();
    ASSERT_TRUE(pasteboard->setString(QStringLiteral("ours")));
    EXPECT_EQ(pasteboard->changeCount(), cleared);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("ours"));
}
