/*
 * Checks the parts of the pasteboard that work on plain values: sorting type names into images,
 * markers and protocol targets, judging whether an image only renders the text beside it, and
 * turning file lists and colours into bytes and back. The tests share no state and may run in any
 * order. Where a table holds the cases, a failure prints the row's label or input, so a new case
 * needs just a new row.
 */
#include "platform/clipboard/Pasteboard.h"

#include <gtest/gtest.h>

using namespace vanto;

// The "image/" prefix is not enough: SVG and an unknown image format have it and are still
// refused.
TEST(PasteboardTypeTest, ImagesAreTheDecodableImageTypesOnly)
{
    EXPECT_TRUE(PasteboardType::isImage(PasteboardType::png));
    EXPECT_TRUE(PasteboardType::isImage(PasteboardType::tiff));
    EXPECT_TRUE(PasteboardType::isImage(QStringLiteral("image/jpeg")));
    EXPECT_TRUE(PasteboardType::isImage(QStringLiteral("image/bmp")));
    EXPECT_FALSE(PasteboardType::isImage(QStringLiteral("image/svg+xml")));
    EXPECT_FALSE(PasteboardType::isImage(QStringLiteral("image/x-unknown-format")));
    EXPECT_FALSE(PasteboardType::isImage(QStringLiteral("text/html")));
}

TEST(PasteboardTypeTest, MarkersAndProtocolTargets)
{
    EXPECT_EQ(PasteboardType::privacyMarkers().size(), 5);
    EXPECT_TRUE(PasteboardType::isPrivacyMarker(QStringLiteral("de.plessmann.Passepartout")));
    // Differs from the real marker in upper and lower case only, so names must be compared
    // exactly.
    EXPECT_FALSE(PasteboardType::isPrivacyMarker(QStringLiteral("org.nspasteboard.concealedtype")));
    // The hint's presence alone says nothing, as its value decides: X11PasteboardTest.cpp has
    // "secret" conceal a copy and "no" leave it open.
    EXPECT_FALSE(PasteboardType::isPrivacyMarker(PasteboardType::passwordManagerHint));
    for (const char *name : {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "INCR", "DELETE",
                             "INSERT_SELECTION", "INSERT_PROPERTY", "ATOM_PAIR"})
        EXPECT_TRUE(PasteboardType::isProtocolTarget(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(PasteboardType::isProtocolTarget(QStringLiteral("UTF8_STRING")));
}

// Images beside plain text and rich text render that text (an office suite's cells), unless a
// vector image says the copy is a drawing.
TEST(PasteboardTypeTest, ImagesRenderTheTextOfOfficeCopiesButNotOfDrawings)
{
    using namespace PasteboardType;
    const QString svg = QStringLiteral("image/svg+xml");
    const QString bmp = QStringLiteral("image/bmp");
    struct Case {
        const char *label;
        QStringList types;
        bool rendersText;
    };
    // The browser's image has neither plain text nor RTF, and the fourth row lacks RTF. The last
    // row has both, so it alone shows that an SVG turns the answer round.
    const Case cases[] = {
        {"office cells", {png, bmp, html, rtf, string}, true},
        {"office text with RTF only", {rtf, png, string}, true},
        {"a browser's image", {html, png}, false},
        {"plain text and an image", {string, png}, false},
        {"a drawing's shape", {QStringLiteral("image/x-inkscape-svg"), svg, png, bmp, string, html}, false},
        {"a drawing's shape with RTF", {svg, rtf, png, string}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imagesRenderText(c.types), c.rendersText) << c.label;
}

TEST(PasteboardTest, ParsesFileListsKeepingOnlyFileUrisPercentDecoded)
{
    struct Case {
        QByteArray body;
        QStringList paths;
    };
    // Rows with a NUL give their length, since a QByteArray made from a bare literal would stop at
    // the first one: 17 + 2 + 17 characters and the NUL make 37. The "copy" and "cut" lines drop
    // out as they are no file URIs, and %C3%A9 is two bytes but one character.
    const Case cases[] = {
        {"file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n", {"/tmp/a b.txt", "/tmp/c"}},
        {"# comment\r\nhttps://example.com/x\r\nfile:///tmp/%C3%A9\r\n", {"/tmp/\u00e9"}},
        {"copy\nfile:///home/u/one\nfile:///home/u/two", {"/home/u/one", "/home/u/two"}},
        {"cut\nfile:///x", {"/x"}},
        // A file manager that ends its entries, the last included, with a NUL.
        {QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b.txt\0", 37), {"/tmp/a.txt", "/tmp/b.txt"}},
        {QByteArray("file:///tmp/only.txt\0", 21), {"/tmp/only.txt"}},
        {QByteArray("copy\nfile:///tmp/a\0file:///tmp/b\0", 33), {"/tmp/a", "/tmp/b"}},
        {"", {}},
        {"not a uri\r\n", {}},
    };
    for (const Case &c : cases) {
        QStringList paths;
        for (const QUrl &url : Pasteboard::parseFileURLs(c.body))
            paths << url.toLocalFile();
        EXPECT_EQ(paths, c.paths) << c.body.constData();
    }
}

TEST(PasteboardTest, FileRepresentationsRoundTrip)
{
    // The line feed in the second name has to be escaped when written; left as it is, it would
    // split the entry in two when the list is parsed.
    const QList<QUrl> urls = {QUrl::fromLocalFile(QStringLiteral("/tmp/a b")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/line\nfeed"))};
    const QList<PasteboardRepresentation> representations = Pasteboard::fileURLRepresentations(urls);
    // Stops the test here on a wrong count, as the lines below index up to 2.
    ASSERT_EQ(representations.size(), 3);
    EXPECT_EQ(representations[0].type, PasteboardType::fileURL);
    EXPECT_EQ(Pasteboard::parseFileURLs(representations[0].data), urls);
    EXPECT_EQ(representations[1].type, PasteboardType::gnomeCopiedFiles);
    EXPECT_EQ(Pasteboard::parseFileURLs(representations[1].data), urls);
    EXPECT_EQ(representations[2].type, PasteboardType::string);
}

TEST(PasteboardTest, ColourRoundTripAndBadLengths)
{
    // Four different channels, alpha among them, so that a swapped or dropped one is noticed. The
    // 8 bytes hold two for each channel; 7 bytes or none must give no colour at all.
    const QColor colour(0x12, 0x34, 0x56, 0x78);
    const QByteArray bytes = Pasteboard::encodeColor(colour);
    EXPECT_EQ(bytes.size(), 8);
    EXPECT_EQ(Pasteboard::decodeColor(bytes), colour);
    EXPECT_FALSE(Pasteboard::decodeColor(QByteArray(7, 'x')).has_value());
    EXPECT_FALSE(Pasteboard::decodeColor(QByteArray()).has_value());
}
