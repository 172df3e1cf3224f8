/*
 * Drives PreviewTextView along its whole path: content and a font size become a
 * PreviewRenderRequest, its resolve() gives a PreviewRenderedDocument, and from that a
 * QTextDocument is built and shown. Small content takes this path within the call and large
 * content in the background, so tests either read the result directly or wait for shownDocument().
 * Other tests go below the widget to buildDocument and the segment functions, which keep blocks
 * bounded in length while a copy still gives the original text. The clipboard and the global
 * thread pool are shared by the tests.
 */
#include "core/Preview/PreviewTextView.h"

#include "core/Preview/DisplaySegments.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PreviewTextSegments.h"
#include "core/RichText/RichTextDocument.h"
#include "core/RichText/RtfReader.h"
#include "core/Views/ViewAppearance.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QThreadPool>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace vanto {
namespace {

constexpr int conversionTimeoutMs = 120000;

// RTF of exactly `size` bytes: short paragraphs of words at 12 points.
QByteArray rtfOfSize(qsizetype size)
{
    const QByteArray head = "{\\rtf1\\ansi\\f0\\fs24 ";
    const QByteArray line = "some words of a paragraph\\par\n";
    QByteArray rtf = head;
    rtf.reserve(size);
    while (rtf.size() + line.size() + 1 <= size)
        rtf += line;
    while (rtf.size() + 1 < size)
        rtf += 'x';
    rtf += '}';
    return rtf;
}

// Lines of words, as texts are: `size` bytes of UTF-8.
QString wordsOfBytes(qsizetype size)
{
    // The line is ASCII, so one QChar is one byte of UTF-8 and truncating never splits a
    // character.
    const QString line = QStringLiteral("plain words on a line of text\n");
    QString text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.truncate(size);
    return text;
}

PreviewTextContent plainOfBytes(qsizetype size)
{
    return {wordsOfBytes(size), std::nullopt, std::nullopt, std::nullopt};
}

// The pixel size a run was given, in half points.
int halfPointsOfFirstRun(const PreviewRenderedDocument &document)
{
    // A run holds an index into the table of formats. value() gives a default for a missing run or
    // format, so an empty document is not read out of range.
    return document.text.charFormats.value(document.text.charRuns.value(0).format).halfPoints;
}

TEST(PreviewTextViewTest, SmallContentShowsAtOnceAndLargeContentConvertsInTheBackground)
{
    // Each case is checked three ways: the request's own forecast, the state of the view straight
    // after construction, and the document shown in the end, which must equal what resolve() gives
    // on this thread.
    struct Case {
        const char *name;
        PreviewTextContent content;
        std::optional<int> limit;
        bool synchronous;
    };
    const QByteArray rtf40k = rtfOfSize(40000);
    // The bounds are inclusive: 65536 bytes for RTF and RTFD together, 32768 bytes for HTML and
    // 262144 characters for plain text. 30000 and 40000 bytes each fit but make 70000 together. A
    // limit of 1000 makes 300000 characters of plain text synchronous, whereas a limit of 4000
    // does not do so for HTML. The 3 taken off the HTML sizes is the length of the opening tag.
    const Case cases[] = {
        {"rtf at the bound", {QStringLiteral("p"), std::nullopt, rtfOfSize(65536), std::nullopt}, std::nullopt, true},
        {"rtf over the bound", {QStringLiteral("p"), std::nullopt, rtfOfSize(65537), std::nullopt}, std::nullopt, false},
        {"rtf and rtfd together over the bound",
         {QStringLiteral("p"), QByteArray(30000, 'd'), rtf40k, std::nullopt}, std::nullopt, false},
        {"empty rtf and large html",
         {QStringLiteral("p"), std::nullopt, QByteArray(), wordsOfBytes(200000).toUtf8().replace('\n', "<br>")},
         std::nullopt, false},
        {"html at the bound", {QStringLiteral("p"), std::nullopt, std::nullopt, "<p>" + wordsOfBytes(32768 - 3).toUtf8()},
         std::nullopt, true},
        {"html over the bound", {QStringLiteral("p"), std::nullopt, std::nullopt, "<p>" + wordsOfBytes(32769 - 3).toUtf8()},
         4000, false},
        {"large plain text with a limit", plainOfBytes(300000), 1000, true},
        {"large plain text without a limit", plainOfBytes(300000), std::nullopt, false},
        {"plain text at the bound", plainOfBytes(262144), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewRenderRequest request{c.content, c.limit, QStringLiteral("cut"), 13};
        EXPECT_EQ(request.canResolveSynchronously(), c.synchronous);

        PreviewTextView view(c.content, c.limit, QStringLiteral("cut"), 13);
        EXPECT_EQ(view.isConverting(), !c.synchronous);
        EXPECT_EQ(view.shownDocument() != nullptr, c.synchronous);
        ASSERT_TRUE(test::waitUntil([&] { return view.shownDocument() != nullptr; }, conversionTimeoutMs));
        EXPECT_EQ(*view.shownDocument(), request.resolve());
        EXPECT_EQ(view.textBrowser()->document()->isEmpty(), false);
    }
    // Empties the pool so that a conversion left from this test cannot slow the next one, which
    // measures time.
    QThreadPool::globalInstance()->waitForDone();
}

TEST(PreviewTextViewTest, ProgressShowsOnlyAfterItsDelayAndAChangedFontNeverShowsTheOldDocument)
{
    // Large enough that converting it takes well over the delay on any machine.
    const PreviewTextContent content{QStringLiteral("p"), std::nullopt, rtfOfSize(256 << 10), std::nullopt};
    QElapsedTimer sinceStart;
    // The clock starts before the view exists, so it can only read more than the view's own delay,
    // never less.
    sinceStart.start();
    PreviewTextView view(content, std::nullopt, QString(), 13);
    QSignalSpy shown(&view, &PreviewTextView::documentShown);
    view.setFontSize(15);
    EXPECT_TRUE(view.isConverting());
    EXPECT_FALSE(view.isProgressIndicatorVisible());

    // Ends on whichever comes first; a machine that converts before the delay is up never shows
    // the indicator, and the check of the delay is then left out.
    ASSERT_TRUE(test::waitUntil([&] { return view.isProgressIndicatorVisible() || !view.isConverting(); },
                                conversionTimeoutMs));
    if (view.isProgressIndicatorVisible()) {
        EXPECT_GE(sinceStart.elapsed(), PreviewTextView::progressDelayMs);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !view.isConverting(); }, conversionTimeoutMs));
    EXPECT_FALSE(view.isProgressIndicatorVisible());

    // Both conversions end; the one at the old size is dropped.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers what the ended conversions may have queued for this thread, so that a second
    // showing would reach the spy before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(), 1);
    ASSERT_TRUE(view.shownDocument());
    // The RTF asks for 12 points, which are 24 half points. At base 15 they grow by 15/13 to 27.7,
    // rounded to 28; the dropped conversion at 13 would have left 24.
    EXPECT_EQ(halfPointsOfFirstRun(*view.shownDocument()), 28);
    const QTextCharFormat format = view.textBrowser()->document()->firstBlock().begin().fragment().charFormat();
    EXPECT_DOUBLE_EQ(format.fontPointSize(), 14);
}

// A document laid out on a worker thread keeps that thread's font engines, which the GUI thread
// would then use.
TEST(PreviewTextViewTest, DocumentsBuiltOnAWorkerAreNotLaidOutThere)
{
    const PreviewRenderRequest requests[] = {
        {{QStringLiteral("p"), std::nullopt, rtfOfSize(4096), std::nullopt}, std::nullopt, QString(), 13},
        {{QStringLiteral("p"), std::nullopt, std::nullopt, QByteArray("<p>some <b>html</b></p><p>more</p>")},
         std::nullopt, QString(), 13},
        {plainOfBytes(4096), std::nullopt, QString(), 13},
    };
    for (const PreviewRenderRequest &request : requests) {
        // Stays at -1 if the worker never gets as far as counting, which the comparison with 0
        // then reports.
        int laidOutBlocks = -1;
        QThread *worker = QThread::create([&] {
            const std::unique_ptr<QTextDocument> document =
                PreviewTextView::buildDocument(request.resolve(), PreviewTextView::baseFont(13));
            laidOutBlocks = 0;
            // A block that was never laid out has a layout without lines, so asking for layout()
            // here does not itself add to the count.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                laidOutBlocks += block.layout()->lineCount() > 0 ? 1 : 0;
            // Rules out a build that gives a single empty block, for which a count of 0 would
            // prove nothing.
            EXPECT_GT(document->blockCount(), 1);
        });
        worker->start();
        // The lambda refers to locals of this loop, so the thread must have ended before the count
        // is read and the next request begins.
        ASSERT_TRUE(worker->wait(conversionTimeoutMs));
        delete worker;
        EXPECT_EQ(laidOutBlocks, 0);
    }
}

TEST(PreviewTextViewTest, RunsAreScaledToTheBaseSizeAndDarkTextTakesThePaletteColour)
{
    struct Case {
        const char *name;
        RichTextCharFormat format;
        double fontSize;
        int halfPoints;
        std::optional<QRgb> foreground;
    };
    RichTextCharFormat twelve;
    twelve.halfPoints = 24;
    RichTextCharFormat nine;
    nine.halfPoints = 18;
    RichTextCharFormat seven;
    seven.halfPoints = 14;
    RichTextCharFormat noSize;
    RichTextCharFormat black = twelve;
    black.foreground = qRgb(0, 0, 0);
    RichTextCharFormat blackOnYellow = black;
    blackOnYellow.background = qRgb(255, 255, 0);
    RichTextCharFormat autoOnYellow = twelve;
    autoOnYellow.background = qRgb(255, 255, 0);
    RichTextCharFormat whiteOnYellow = autoOnYellow;
    whiteOnYellow.foreground = qRgb(255, 255, 255);
    RichTextCharFormat grey = twelve;
    grey.foreground = qRgb(128, 128, 128);
    RichTextCharFormat white = twelve;
    white.foreground = qRgb(255, 255, 255);
    RichTextCharFormat nearBlack = twelve;
    nearBlack.foreground = qRgb(4, 4, 4);
    // The sizes fit a factor of base/13, rounded to half points, with a floor of 16: 18 × 11/13 =
    // 15.2 becomes 16. A run without a size takes twice the base, 14.5 giving 29. Black, near
    // black and white lose their colour when nothing is behind them, so that the palette decides.
    // On a background they keep it, and automatic text is fixed to black, since a light palette
    // colour would be hard to read on yellow.
    const Case cases[] = {
        {"12 at base 15", twelve, 15, 28, std::nullopt},
        {"9 at base 11 stops at 8", nine, 11, 16, std::nullopt},
        {"7 at base 13 grows to 8", seven, 13, 16, std::nullopt},
        {"no size takes the base", noSize, 14.5, 29, std::nullopt},
        {"black without background", black, 13, 24, std::nullopt},
        {"near black without background", nearBlack, 13, 24, std::nullopt},
        {"white without background", white, 13, 24, std::nullopt},
        {"black on yellow", blackOnYellow, 13, 24, qRgb(0, 0, 0)},
        {"automatic on yellow is the document's black", autoOnYellow, 13, 24, qRgb(0, 0, 0)},
        {"white on yellow", whiteOnYellow, 13, 24, qRgb(255, 255, 255)},
        {"mid grey", grey, 13, 24, qRgb(128, 128, 128)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RichText text;
        text.append(u"run", c.format);
        PreviewTextStyling::prepare(text, c.fontSize);
        // Read back through the run, since prepare() works on the text's own formats and leaves
        // c.format as it was.
        const RichTextCharFormat &styled = text.formatOf(text.charRuns.at(0));
        EXPECT_EQ(styled.halfPoints, c.halfPoints);
        EXPECT_EQ(styled.foreground, c.foreground);
        EXPECT_EQ(styled.background, c.format.background);
    }

    // Through the conversion: read RTF, and HTML's base size in its font rule.
    const PreviewRenderRequest rtf{{QStringLiteral("p"), std::nullopt,
                                    QByteArray("{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\fs24\\cf1 dark}"),
                                    std::nullopt},
                                   std::nullopt, QString(), 15};
    // \cf1 picks the first colour after the empty automatic entry, here black, and \fs24 is 12
    // points, so both rules meet in one run: 28 half points at base 15 and no colour of its own.
    const PreviewRenderedDocument fromRtf = rtf.resolve();
    EXPECT_EQ(halfPointsOfFirstRun(fromRtf), 28);
    EXPECT_EQ(fromRtf.text.charFormats.value(fromRtf.text.charRuns.value(0).format).foreground, std::nullopt);
    // Automatic colour (\cf0) under a highlight.
    const PreviewRenderRequest highlighted{
        {QStringLiteral("p"), std::nullopt,
         QByteArray("{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}\\cf0\\highlight1 marked}"), std::nullopt},
        std::nullopt, QString(), 13};
    const PreviewRenderedDocument fromHighlighted = highlighted.resolve();
    const RichTextCharFormat marked = fromHighlighted.text.charFormats.value(fromHighlighted.text.charRuns.value(0).format);
    // \cf0 names no colour, so the black was put in because of the highlight.
    EXPECT_EQ(marked.foreground, qRgb(0, 0, 0));
    EXPECT_EQ(marked.background, qRgb(255, 255, 0));
    const PreviewRenderRequest html{{QStringLiteral("p"), std::nullopt, std::nullopt, QByteArray("<b>bold</b>")},
                                    std::nullopt, QString(), 15};
    const PreviewRenderedDocument fromHtml = html.resolve();
    EXPECT_EQ(fromHtml.kind, PreviewRenderedDocument::Kind::html);
    EXPECT_TRUE(fromHtml.html.contains(QStringLiteral("font:15.0px -apple-system")));
    const PreviewRenderRequest plain{{QStringLiteral("plain"), std::nullopt, std::nullopt, std::nullopt},
                                     std::nullopt, QString(), 16};
    // Plain text states no size and takes the base: 16 points are 32 half points.
    EXPECT_EQ(halfPointsOfFirstRun(plain.resolve()), 32);
}

TEST(PreviewTextViewTest, TheSameTextKeepsTheScrollAndADifferentOneStartsAtTheTop)
{
    QString lines;
    for (int i = 0; i < 400; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    // The limit lies far above the text's 3490 characters, so nothing is cut and the view has its
    // document from the constructor on.
    PreviewTextView view({lines, std::nullopt, std::nullopt, std::nullopt}, 100000, QStringLiteral("cut"), 13);
    QSignalSpy laidOut(&view, &PreviewTextView::documentLaidOut);
    view.resize(300, 200);
    view.show();
    QScrollBar *scroll = view.textBrowser()->verticalScrollBar();
    // The whole text is laid out in slices, and the scroll bar spans it.
    ASSERT_TRUE(test::waitUntil([&] { return laidOut.count() > 0; }));
    // Half the height of 400 lines leaves room for the viewport and for differences in line
    // spacing, yet a layout of the visible part alone would fall short.
    EXPECT_GT(scroll->maximum(), 400 * QFontMetrics(view.textBrowser()->font()).height() / 2);
    scroll->setValue(100);

    // Other content whose document is the same text: an empty RTF reads as nothing.
    QSignalSpy shown(&view, &PreviewTextView::documentShown);
    view.setContent({lines, std::nullopt, QByteArray(), std::nullopt});
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(scroll->value(), 100);

    view.setContent({lines + QStringLiteral("more"), std::nullopt, std::nullopt, std::nullopt});
    // Counted without waiting: content this small is converted and shown within setContent.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(scroll->value(), 0);
}

// Pixels of a grab by lightness: text drawn light, and text drawn dark, on a mid-grey ground.
struct InkCount {
    int light = 0;
    int dark = 0;
    int red = 0;
};

InkCount inkOf(QWidget &widget)
{
    InkCount ink;
    const QImage shot = widget.grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Each comparison adds 0 or 1. The grey ground has lightness 128 and pure red 127, the
            // mean of its largest and smallest channel, so neither counts as light or dark, nor do
            // blended edges in between.
            ink.light += pixel.lightness() > 210;
            ink.dark += pixel.lightness() < 45;
            ink.red += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
        }
    return ink;
}

// Text without a colour of its own reads in the label colour of the appearance it is drawn in,
// and follows a change of it at once, also under a style sheet that holds the widgets' palettes
// (as the panel's is); a host's own colour wins.
TEST(PreviewTextViewTest, UncolouredTextFollowsTheAppearance)
{
    QWidget host;
    host.setObjectName(QStringLiteral("previewHost"));
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet(QStringLiteral("#previewHost { background: rgb(128, 128, 128); }"));
    host.resize(400, 160);
    auto *view = new PreviewTextView({QStringLiteral("MMMMMMMM"), std::nullopt, std::nullopt, std::nullopt},
                                     std::nullopt, QString(), 40, &host);
    view->resize(host.size());
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->shownDocument() != nullptr; }));

    // An empty host means that the host sets no colour. The last three fields tell which inks must
    // be present; one that is false must be absent.
    struct Step {
        const char *name;
        std::optional<bool> dark;
        std::optional<QColor> host;
        bool light, darkInk, red;
    };
    const Step steps[] = {
        {"bright", false, std::nullopt, false, true, false},
        {"dark", true, std::nullopt, true, false, false},
        {"bright again", false, std::nullopt, false, true, false},
        {"the host's colour", true, QColor(Qt::red), false, false, true},
        {"the label colour again", true, std::nullopt, true, false, false},
    };
    std::optional<QColor> hostColour;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ViewAppearance::set(&host, step.dark);
        // Called only when the host's colour changes. In the steps that switch the appearance
        // alone the view gets no call, so it has to notice the change by itself.
        if (step.host != hostColour)
            view->setTextColor(step.host);
        hostColour = step.host;
        // The grab is repeated until the inks match. More than 50 pixels count as present, which
        // ignores a few stray ones.
        ASSERT_TRUE(test::waitUntil([&] {
            const InkCount ink = inkOf(host);
            return (ink.light > 50) == step.light && (ink.dark > 50) == step.darkInk && (ink.red > 50) == step.red;
        }));
    }
}

TEST(PreviewTextViewTest, TheTextViewIsAReadOnlyPreviewInputWithInertLinks)
{
    PreviewTextView view({QStringLiteral("p"), std::nullopt, std::nullopt,
                          QByteArray("<a href=\"https://example.org/\">link</a> text")},
                         std::nullopt, QString(), 13);
    QTextBrowser *browser = view.textBrowser();
    EXPECT_TRUE(PreviewFocus::ownsInput(browser));
    EXPECT_TRUE(browser->isReadOnly());
    EXPECT_EQ(browser->document()->documentMargin(), 8);
    EXPECT_EQ(browser->toPlainText(), QStringLiteral("link text"));
    // A QTextBrowser follows a link by way of setSource, so the text staying as it was shows that
    // no navigation took place.
    browser->setSource(QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(browser->toPlainText(), QStringLiteral("link text"));
}

} // namespace
} // namespace vanto

namespace vanto {
namespace {

// A paragraph of hundreds of thousands of characters is shown as blocks no longer than a display
// segment, and a copy across their breaks gives the paragraph's text without them.
TEST(PreviewTextViewLongLineTest, ALongParagraphShowsAsBoundedBlocksAndCopiesWhole)
{
    // Numbered words make a piece that is lost, doubled or moved at a break show up in the
    // comparison.
    QString line;
    for (int i = 0; line.size() < 300'000; ++i)
        line += QStringLiteral("word%1 ").arg(i % 1000);
    struct Case {
        const char *name;
        PreviewTextContent content;
    };
    const std::vector<Case> cases{
        {"plain", {QStringLiteral("head\n") + line + QStringLiteral("\ntail"), std::nullopt, std::nullopt, std::nullopt}},
        {"html", {QStringLiteral("p"), std::nullopt, std::nullopt,
                  QByteArray("<p>head</p><p>") + line.toUtf8() + QByteArray("</p><p>tail</p>")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewTextView view(c.content, std::nullopt, QString(), 13);
        view.resize(500, 400);
        view.show();
        ASSERT_TRUE(test::waitUntil([&] { return !view.isConverting() && view.shownDocument(); }, conversionTimeoutMs));
        QTextDocument *document = view.textBrowser()->document();
        int longest = 0;
        // length() counts the block's separator too, which is taken off to get the characters.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length() - 1);
        EXPECT_LE(longest, DisplaySegments::longestSegment);
        // Over 300,000 characters cannot fit in fewer blocks of that length, and the head and tail
        // have blocks of their own.
        EXPECT_GT(document->blockCount(), 300'000 / DisplaySegments::longestSegment);

        // From inside the first line to inside the last, over every break of the long one.
        const QString whole = QStringLiteral("head\n") + line + QStringLiteral("\ntail");
        // Positions count one for each block break as well. Starting at 2 skips "he" and the step
        // to the left skips "il", so the selection runs from "ad" to "ta", 4 characters short of
        // the whole.
        const int from = 2;
        QTextCursor cursor(document);
        cursor.setPosition(from);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
        // The copy goes through the widget, because the display breaks are in the document and
        // have to be left out on the way to the clipboard. The breaks after head and before tail
        // are real and stay.
        view.textBrowser()->setTextCursor(cursor);
        view.textBrowser()->copy();
        QString copied = QGuiApplication::clipboard()->text();
        EXPECT_EQ(copied.size(), whole.size() - 4) << copied.left(40).toStdString();
        EXPECT_EQ(copied, whole.mid(2, whole.size() - 4));
    }
}

// Plain text goes into its document in pieces; the document is the one the rich-text filler and
// the segmenter make together.
TEST(PreviewTextViewLongLineTest, PlainTextFilledInPiecesEqualsTheFilledAndSegmentedDocument)
{
    QString line;
    for (int i = 0; line.size() < 9000; ++i)
        line += QStringLiteral("w%1 ").arg(i % 100);
    // Twenty combining accents in a row, at 1990 to 2009, all belong to the character before them,
    // so a cut that would fall among them must end up in the same place both ways.
    QString marked = line;
    for (qsizetype at = 1990; at < 2010; ++at)
        marked[at] = QChar(0x0301);
    // The entries cover \n, \r\n, \r, U+2028 and U+2029 as breaks, breaks at the very end, long
    // lines next to short ones and floods of thousands of breaks.
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("a\nb"),
        QStringLiteral("a\r\nb\rc"),
        QStringLiteral("a\n"),
        QStringLiteral("a\n\n"),
        QStringLiteral("a\u2029b\u2028c"),
        QStringLiteral("head\n") + line + QStringLiteral("\ntail\n"),
        line + QStringLiteral("\r") + line,
        marked,
        line + QChar(0x2028) + line,
        QStringLiteral("x") + QString(6000, u'\n') + QStringLiteral("tail\n"),
        QStringLiteral("ab\n").repeated(5000) + line + QStringLiteral("\n") + QStringLiteral("cd\n").repeated(300),
        QStringLiteral("ab\u2028").repeated(3000) + QStringLiteral("\nab\u2028cd\n").repeated(5000) + line
            + QStringLiteral("\u2028ef").repeated(2000),
    };
    RichTextCharFormat format;
    format.halfPoints = 26;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        RichText rich;
        rich.append(text, format);
        QTextDocument filled;
        filled.setUndoRedoEnabled(false);
        RichTextDocument::fill(&filled, rich);
        PreviewTextSegments::segmentLongBlocks(filled);
        QTextDocument pieces;
        pieces.setUndoRedoEnabled(false);
        ASSERT_TRUE(PreviewTextSegments::fillSegmented(pieces, rich));
        // A mismatch must stop the test here, because the walk below ends on a alone and would
        // step b past its last block.
        ASSERT_EQ(pieces.blockCount(), filled.blockCount());
        for (QTextBlock a = filled.begin(), b = pieces.begin(); a.isValid(); a = a.next(), b = b.next()) {
            EXPECT_EQ(b.text(), a.text());
            EXPECT_EQ(b.blockFormat(), a.blockFormat());
            EXPECT_EQ(b.charFormat(), a.charFormat());
            // One format covers the whole text, so the first fragment stands for all of its block.
            EXPECT_EQ(b.begin().fragment().charFormat(), a.begin().fragment().charFormat());
        }
    }
    // Anything richer goes through the filler.
    RichText bold;
    bold.append(QStringLiteral("a"), format);
    // From here the text holds two formats, which fillSegmented refuses by returning false.
    format.bold = true;
    bold.append(QStringLiteral("b"), format);
    QTextDocument unused;
    EXPECT_FALSE(PreviewTextSegments::fillSegmented(unused, bold));
}

// Floods of empty or short paragraphs and of line breaks, as plain text, RTF or HTML, keep the
// document's blocks few and short, and its text whole.
TEST(PreviewTextViewLongLineTest, ParagraphFloodsStayInFewShortBlocksAndWhole)
{
    QString line;
    while (line.size() < 300)
        line += QStringLiteral("long paragraph ");
    struct Flood {
        const char *name;
        // Exactly one of plain, rtf and html is filled, and the expected text is taken from that
        // one.
        QString plain;
        QByteArray rtf;
        QByteArray html;
        int spacedBlocks = -1; // how many blocks have space after them, where it matters
    };
    const QByteArray rtfHead = "{\\rtf1\\ansi ";
    const QString lineBreak(QChar::LineSeparator);
    // The \sa200 case is a single paragraph full of line breaks. However many blocks it is spread
    // over, its space after may appear only once, hence the 1.
    const Flood floods[] = {
        {"line feeds", QStringLiteral("x") + QString(200000, u'\n'), {}, {}},
        {"short lines", QStringLiteral("ab\n").repeated(100000), {}, {}},
        {"mixed breaks", QStringLiteral("x") + QStringLiteral("\r\n\u2029").repeated(60000) + u'y', {}, {}},
        {"short lines between long ones", (QStringLiteral("a\n").repeated(20) + line + u'\n').repeated(5000), {}, {}},
        {"line separators", QStringLiteral("x") + QString(200000, QChar::LineSeparator) + u'y', {}, {}},
        {"words between line separators", (QStringLiteral("ab") + lineBreak).repeated(60000) + QStringLiteral("end"), {}, {}},
        {"rtf empty paragraphs", {}, rtfHead + QByteArray("\\par ").repeated(200000) + '}', {}},
        {"rtf short paragraphs", {}, rtfHead + QByteArray("\\pard\\qc ab\\par ").repeated(60000) + '}', {}},
        {"rtf rows", {}, rtfHead + QByteArray("\\row ").repeated(100000) + '}', {}},
        {"rtf line breaks", {}, rtfHead + QByteArray("\\line ").repeated(100000) + '}', {}},
        {"rtf words between line breaks", {}, rtfHead + "\\sa200 " + QByteArray("\\qc ab\\line ").repeated(60000) + '}', {}, 1},
        {"html line breaks", {}, {}, "<p>a" + QByteArray("<br>").repeated(100000) + "b</p>"},
        {"html empty paragraphs", {}, {}, "<p>a</p>" + QByteArray("<p></p>").repeated(30000) + "<p>b</p>"},
    };
    for (const Flood &flood : floods) {
        SCOPED_TRACE(flood.name);
        QString expected;
        PreviewTextContent content{flood.plain, std::nullopt, std::nullopt, std::nullopt};
        if (!flood.rtf.isEmpty()) {
            content.rtf = flood.rtf;
            // The reader's own text is the reference, so these cases check how the blocks are
            // built and not how RTF is read.
            std::optional<RichText> read = RtfReader::read(flood.rtf);
            ASSERT_TRUE(read);
            expected = read->text;
        } else if (!flood.html.isEmpty()) {
            content.html = flood.html;
            // What Qt's own import of the markup reads.
            QTextDocument reference;
            reference.setHtml(QString::fromUtf8(flood.html));
            expected = reference.toPlainText();
        } else {
            expected = flood.plain;
        }
        const std::unique_ptr<QTextDocument> document =
            PreviewTextView::buildDocument(PreviewRenderRequest{content, std::nullopt, QString(), 13}.resolve(),
                                           PreviewTextView::baseFont(13));
        // Each replacement is one character for one, so \r\n counts as two breaks and the lengths
        // remain comparable.
        expected.replace(u'\r', u'\n').replace(QChar::ParagraphSeparator, u'\n');
        // A final paragraph break ends its paragraph without opening another: "a\n" is shown as
        // "a". This comes before the line separators turn into \n, since a trailing one of those
        // is part of the text and must stay.
        if (expected.endsWith(u'\n'))
            expected.chop(1);
        expected.replace(QChar::LineSeparator, u'\n');
        const qsizetype units = expected.size();
        // Beyond the first separateBlocks blocks this allows one block for each half of
        // joinedParagraphUnits characters, however many paragraphs there are. The line feeds case
        // has 200000 characters, 199999 of them breaks, which must not become a block each.
        EXPECT_LE(document->blockCount(), RichTextDocument::separateBlocks + 2 * units / RichTextDocument::joinedParagraphUnits + 1);
        int longest = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length() - 1);
        // Leaves a joined block room for one more short paragraph past joinedBlockUnits, and a
        // line of 300 characters room to stand alone.
        EXPECT_LE(longest, std::max<qsizetype>(line.size(), RichTextDocument::joinedBlockUnits + RichTextDocument::joinedParagraphUnits));
        if (flood.spacedBlocks >= 0) {
            int spaced = 0;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                spaced += block.blockFormat().bottomMargin() > 0;
            EXPECT_EQ(spaced, flood.spacedBlocks);
        }
        const QString shown = document->toPlainText();
        // Sizes are compared first, and the texts inside EXPECT_TRUE, so that a failure prints two
        // numbers and not hundreds of thousands of characters.
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);

        // A copy of everything gives the text as it was.
        QTextCursor all(document.get());
        all.select(QTextCursor::Document);
        // When joinedSelection gives no value, the selection's own plain text is taken instead;
        // both have to match the expected text.
        QString copied = PreviewTextSegments::joinedSelection(all).value_or(all.selection().toPlainText());
        EXPECT_TRUE(copied == expected);
    }
}

// A plain text too long to lay out at once is within reach at once: End and Ctrl+End show its last
// line and Home and Ctrl+Home its first, at the key press, and a copy of it all is the text.
TEST(PreviewTextViewLongLineTest, TheEndsOfALongTextAreWithinReachAtOnce)
{
    QString line;
    for (int i = 0; line.size() < PreviewTextView::plainLayoutUnits + 100'000; ++i)
        line += QStringLiteral("word%1 ").arg(i % 1000);
    const QString text = QStringLiteral("first line\n") + line + QStringLiteral("\nlast line");
    PreviewTextView view({text, std::nullopt, std::nullopt, std::nullopt}, std::nullopt, QString(), 13);
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.shownDocument() != nullptr; }, conversionTimeoutMs));
    QAbstractScrollArea *area = view.textArea();
    // The view may show its text in a QPlainTextEdit or a QTextEdit, which share no
    // cursorForPosition, so the lambda asks whichever it is. The point is in viewport coordinates.
    const auto blockAt = [area](int y) {
        const QPoint point(10, y);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(area))
            return plain->cursorForPosition(point).block();
        return qobject_cast<QTextEdit *>(area)->cursorForPosition(point).block();
    };
    // The order matters: each End starts from the top and each Home from the end, so each press
    // has to cross the whole text.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool end;
    } presses[] = {
        {Qt::Key_End, Qt::NoModifier, true},
        {Qt::Key_Home, Qt::NoModifier, false},
        {Qt::Key_End, Qt::ControlModifier, true},
        {Qt::Key_Home, Qt::ControlModifier, false},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(QKeySequence(press.key | press.modifiers).toString().toStdString());
        // No wait follows, so the view must have moved by the time the key press returns.
        QTest::keyClick(area, press.key, press.modifiers);
        const int height = area->viewport()->height();
        if (press.end) {
            // Twelve pixels above the lower edge the last line must appear; left(20) keeps a
            // failure message short should the long line be there instead.
            EXPECT_EQ(blockAt(height - 12).text().left(20).toStdString(), "last line");
        } else {
            EXPECT_EQ(blockAt(12).text().left(20).toStdString(), "first line");
        }
    }

    // QAbstractScrollArea declares neither slot, so they are called by name, which works for both
    // kinds of editor and, on the same thread, runs at once.
    QMetaObject::invokeMethod(area, "selectAll");
    QMetaObject::invokeMethod(area, "copy");
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == text);
}

// The preview shares the history's text rather than copying it, and a conversion in the
// background first lets go of the document it replaces.
TEST(PreviewTextViewLongLineTest, ThePreviewKeepsNoCopiesOfTheText)
{
    const PreviewTextContent content = plainOfBytes(1 << 20);
    PreviewTextView view(content, std::nullopt, QString(), 13);
    ASSERT_TRUE(test::waitUntil([&] { return view.shownDocument() != nullptr; }, conversionTimeoutMs));
    // The test's content still holds the string, so the same buffer here means that neither the
    // view nor the conversion made its own copy.
    EXPECT_TRUE(view.shownDocument()->text.text.isSharedWith(content.plain));

    // QPointer becomes null when the document is destroyed, so it shows the end of the document
    // without keeping it alive.
    QPointer<QTextDocument> shown = view.textBrowser()->document();
    view.setFontSize(20);
    ASSERT_TRUE(view.isConverting());
    // Gone already while the new conversion runs, so the old and the new document of a large text
    // are not in memory together.
    EXPECT_FALSE(shown);
    ASSERT_TRUE(test::waitUntil([&] { return view.shownDocument() != nullptr; }, conversionTimeoutMs));
    // characterCount() includes the final paragraph separator, hence the 1. The text stops in the
    // middle of a line, at 1048576 = 34952 × 30 + 16, so it has no closing break to lose.
    EXPECT_EQ(view.textBrowser()->document()->characterCount(), content.plain.size() + 1);
}

} // namespace
} // namespace vanto
