/*
 * Checks that rich text from HTML and RTF is shown without reaching for anything outside the item.
 * The fixture puts red files in a temporary directory and feeds markup to a text preview; a red
 * pixel in a grab of the view means that something was loaded. Images inside the markup must still
 * appear, within a limit on their claimed size, and clicked links must change nothing. Two further
 * tests work on documents without a view: one flattens deep HTML nesting, the other turns RTF into
 * blocks, formats and pictures.
 */
#include "core/RichText/OfflineHtmlDocument.h"

#include "core/RichText/BoundedImageDecoder.h"
#include "core/RichText/OfflineHtmlNesting.h"
#include "core/Preview/PreviewTextView.h"
#include "core/RichText/RichTextDocument.h"
#include "core/RichText/RtfReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// The buffer has no file name to take a type from, so the format must be named.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray redPng()
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    return png(image);
}

// The bitwise CRC-32 that PNG chunks carry, starting from all ones and inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed. Without the cast a byte such as 0x89 would be extended with ones and
        // spoil the upper 24 bits.
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives all ones or zero, so the polynomial is mixed in
        // exactly when the bit shifted out was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims the given size and that holds no pixels at all.
QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    // PNG stores numbers with the highest byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    // The length counts the data alone, while the checksum covers type and data. For IHDR that is
    // 4 + 4 + 5 = 13 bytes.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    // The lengths are passed because the IHDR and IDAT strings contain zero bytes, at which a
    // QByteArray built from a plain literal would end.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5))
        + chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", QByteArray());
}

QString dataUrl(const QByteArray &bytes)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// One matching pixel is enough. The bounds leave room for blended edges, and grab() renders the
// widget even if it isn't on screen.
bool showsRed(QWidget &widget)
{
    const QImage shot = widget.grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                return true;
        }
    }
    return false;
}

// Records every address handed to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must stay a slot with this name: setUrlHandler() finds it by the string "open".
    void open(const QUrl &url) { urls.append(url); }
};

// The HTML of an item as the program shows it: in the text preview.
void show(PreviewTextView &view, const QString &markup)
{
    // The first field is the plain text and the last one the HTML. The check that follows makes
    // sure the view really shows a document and not the word "plain".
    view.setContent({QStringLiteral("plain"), std::nullopt, std::nullopt, markup.toUtf8()});
    ASSERT_TRUE(view.shownDocument());
    view.textBrowser()->document()->size(); // lays out, which asks for every resource
}

class OfflineHtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        // Each file would leave red in the view if it were loaded: as a picture, as a style or as
        // a page.
        writeFile(QStringLiteral("red.png"), redPng());
        writeFile(QStringLiteral("red.css"), "body{background-color:#ff0000} p{color:#ff0000}");
        writeFile(QStringLiteral("red.html"), "<body style=\"background-color:#ff0000\"><p>navigated</p></body>");
        view.resize(320, 240);
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        // The destructor closes the file, so the bytes are on disk when the function returns.
        QFile file(directory.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString path(const QString &name) const { return directory.filePath(name); }

    QTemporaryDir directory;
    PreviewTextView view{{QStringLiteral("plain"), std::nullopt, std::nullopt, std::nullopt}, std::nullopt, QString(), 13};
    // Must stay below the view, since members are built in order and this reference points into
    // it.
    QTextBrowser &browser = *view.textBrowser();
};

TEST_F(OfflineHtmlViewTest, LoadsNothingFromFilesOrAddresses)
{
    QTcpServer listener;
    // Without a given port the system picks a free one, which the address below takes from
    // serverPort().
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(listener.serverPort());
    const QString markups[] = {
        QStringLiteral("<img src=\"/etc/hostname\">"),
        QStringLiteral("<img src=\"%1\">").arg(path(QStringLiteral("red.png"))),
        QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(path(QStringLiteral("red.png"))).toString()),
        QStringLiteral("<img src=\"%1red.png\">").arg(address),
        QStringLiteral("<link rel=\"stylesheet\" href=\"%1\"><p>styled</p>")
            .arg(QUrl::fromLocalFile(path(QStringLiteral("red.css"))).toString()),
        QStringLiteral("<link rel=\"stylesheet\" href=\"%1red.css\"><p>styled</p>").arg(address),
        QStringLiteral("<p style=\"background-image:url(%1)\">styled</p>").arg(path(QStringLiteral("red.png"))),
        QStringLiteral("<table background=\"%1\" width=\"200\" height=\"100\"><tr><td>cell</td></tr></table>")
            .arg(path(QStringLiteral("red.png"))),
        QStringLiteral("<style>@import url(\"%1\");</style><p>styled</p>")
            .arg(QUrl::fromLocalFile(path(QStringLiteral("red.css"))).toString()),
    };
    for (const QString &markup : markups) {
        SCOPED_TRACE(markup.toStdString());
        show(view, markup);
        EXPECT_FALSE(showsRed(view));
    }
    QCoreApplication::processEvents();
    // The listener answers for the addresses: a request would leave a connection waiting here even
    // if no red ever appeared. A timeout of 0 looks without blocking.
    EXPECT_FALSE(listener.waitForNewConnection(0));
    EXPECT_FALSE(listener.hasPendingConnections());
}

TEST_F(OfflineHtmlViewTest, DataImageShows)
{
    show(view, QStringLiteral("<img src=\"%1\">").arg(dataUrl(redPng())));
    // Also proves the detector: if showsRed() couldn't see a loaded image, the test above would
    // pass for the wrong reason.
    EXPECT_TRUE(showsRed(view));
}

TEST_F(OfflineHtmlViewTest, DataImageClaimingTooManyPixelsIsRefused)
{
    // 60000 x 60000 is 3.6 billion pixels claimed by a file of well under a hundred bytes, so the
    // refusal has to come from the header and not from the amount of data.
    const QByteArray claimed = pngHeaderClaiming(60000, 60000);
    EXPECT_EQ(BoundedImageDecoder::decode(claimed).status, BoundedImageDecoder::Status::tooManyPixels);
    show(view, QStringLiteral("<p>x</p>"));
    QTextDocument *document = browser.document();
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl(dataUrl(claimed))).isNull());
    // The small image takes the same route and must load, so the null above is due to the size and
    // not to the form of the address.
    EXPECT_FALSE(document->resource(QTextDocument::ImageResource, QUrl(dataUrl(redPng()))).isNull());
    // Only images: the same data as a style sheet is refused.
    EXPECT_TRUE(document->resource(QTextDocument::StyleSheetResource, QUrl(dataUrl(redPng()))).isNull());
}

TEST_F(OfflineHtmlViewTest, LinksOpenNothing)
{
    OpenedUrls opened;
    // While these handlers are set, an attempt to open a link ends up in the list instead of
    // starting a program.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    const QUrl targets[] = {QUrl::fromLocalFile(path(QStringLiteral("red.html"))),
                            QUrl(QStringLiteral("https://example.org/red.html"))};
    for (const QUrl &target : targets) {
        SCOPED_TRACE(target.toString().toStdString());
        show(view, QStringLiteral("<p><a href=\"%1\">link link link</a></p>").arg(target.toString()));
        // The widget's own show(), unlike the helper called above, puts the view on screen so that
        // the click can be delivered.
        view.show();
        const QString shown = browser.toPlainText();
        QSignalSpy clicked(&browser, &QTextBrowser::anchorClicked);
        QTextCursor cursor(browser.document());
        // Position 3 lies inside the first "link", so the centre of its caret is a point on the
        // anchor.
        cursor.setPosition(3);
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, browser.cursorRect(cursor).center());
        EXPECT_EQ(clicked.count(), 1); // the click did reach the link
        QCoreApplication::processEvents();
        EXPECT_EQ(browser.toPlainText(), shown);
        EXPECT_TRUE(browser.source().isEmpty());

        // Goes past the click and asks the browser directly. A plain QTextBrowser would load the
        // local page here and show "navigated" on red.
        browser.setSource(target);
        EXPECT_EQ(browser.toPlainText(), shown);
        EXPECT_FALSE(showsRed(view));
    }
    EXPECT_TRUE(opened.urls.isEmpty());
    // The handlers apply to the whole process, so they are removed before other tests run.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(OfflineHtmlDocumentTest, DeepNestingIsShownFlattenedWithItsTextWhole)
{
    // Each level's margin adds up: the shown margin tells how many levels the import saw.
    const int levels = 1000;
    // Each div adds 1 to the margin, so without flattening the text would sit at 1000.
    const QString nested = QStringLiteral("<div style=\"margin-left:1px\">").repeated(levels) + QStringLiteral("deep")
        + QStringLiteral("</div>").repeated(levels) + QStringLiteral("<p>after</p>");
    OfflineHtmlDocument document;
    document.showHtml(nested);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("deep\nafter"));
    EXPECT_EQ(document.firstBlock().blockFormat().leftMargin(), OfflineHtmlNesting::maxDepth);
    // The paragraph after the divs is back at 0, so dropping levels must not leave closing tags
    // unmatched.
    EXPECT_EQ(document.lastBlock().blockFormat().leftMargin(), 0);
}

TEST(RichTextDocumentTest, ShowsRunsParagraphsAndPictures)
{
    // Needs VANTO_SOURCE_DIR to name the source tree; otherwise the open fails and the test stops
    // at the assertion.
    QFile file(qEnvironmentVariable("VANTO_SOURCE_DIR") + QStringLiteral("/tests/core/RichText/rtf/picture.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<RichText> picture = RtfReader::read(file.readAll());
    ASSERT_TRUE(picture);
    const std::optional<RichText> styled =
        RtfReader::read("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\qc {\\b\\cf1 bold}\\par\\pard\\li300 next\\line line}");
    ASSERT_TRUE(styled);

    QTextDocument document;
    RichTextDocument::fill(&document, *styled);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("bold\nnext\nline"));
    // Three lines of text but two blocks: \par starts a new block, while \line breaks the line
    // within one.
    ASSERT_EQ(document.blockCount(), 2);
    EXPECT_EQ(document.firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    // 300 twips are 15 points, or 20 pixels at 96 dpi. \pard also ends the centring, so it holds
    // for the first block alone.
    EXPECT_EQ(document.lastBlock().blockFormat().leftMargin(), 20);
    const QTextCharFormat bold = document.firstBlock().begin().fragment().charFormat();
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_EQ(bold.foreground().color(), QColor(0, 0, 255));

    // Fills the same document a second time; the text below shows that nothing of the styled
    // content is left.
    RichTextDocument::fill(&document, *picture);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("before\ufffc after"));
    QTextBlock::iterator fragment = document.firstBlock().begin();
    // The picture has its own character format and so its own fragment, right after the one that
    // holds "before".
    ++fragment;
    const QTextImageFormat image = fragment.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 20);
    // The stored image keeps its 2 x 2 pixels under the name used in the format; the width of 20
    // is just the size at which it is shown.
    EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().size(), QSize(2, 2));
}

} // namespace
} // namespace vanto

#include "OfflineHtmlDocumentTest.moc"
