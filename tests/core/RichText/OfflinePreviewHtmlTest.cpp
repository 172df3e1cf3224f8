/*
 * Checks how a fragment of markup becomes a complete preview document: a fixed head with a
 * restrictive content policy, the fragment, and a fixed tail. The truncation tests go through
 * body(), which strips head and tail so that only the fragment is compared. The UTF-8 entry point
 * and the font size change are both checked against what document() gives for the same markup.
 */
#include "core/RichText/OfflinePreviewHtml.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

// Spelled out in full instead of being taken from the code under test, so a change to the policy
// or the base style has to be repeated here. The policy denies whatever it does not list and
// leaves room for inline styles and data: images.
const QString head = QStringLiteral(
    "<!doctype html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
    "content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:; script-src 'none'; "
    "connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'\">"
    "<style>html{color-scheme:light dark}body{font:13px -apple-system;overflow-wrap:anywhere;margin:8px}"
    "img{max-width:100%;height:auto}</style></head><body>");
const QString tail = QStringLiteral("</body></html>");

// Returns what lies between head and tail. The checks do not abort, since fatal assertions need a
// function returning void; if one fails, the slice returned is meaningless and the caller's
// comparison will probably fail as well.
QString body(const QString &document)
{
    EXPECT_TRUE(document.startsWith(head));
    EXPECT_TRUE(document.endsWith(tail));
    return document.mid(head.size(), document.size() - head.size() - tail.size());
}

TEST(OfflinePreviewHtmlTest, TemplateIsExactly)
{
    // Without a limit nothing is cut, so the empty notice leaves no paragraph behind.
    EXPECT_EQ(OfflinePreviewHtml::document(QStringLiteral("<p>x</p>"), std::nullopt, QString()),
              head + QStringLiteral("<p>x</p>") + tail);
}

TEST(OfflinePreviewHtmlTest, TruncatesVisibleTextWithoutBreakingTags)
{
    // Tags pass through uncounted: in the first case "ab" uses 2 of the 10 characters and
    // "cdefghij" the other 8. The b element is left open there and the notice follows as its own
    // paragraph. An entity counts as it is written, so the one in the "xyz" case uses up all 5.
    // The notice is plain text and gets escaped.
    const struct {
        QString html;
        qint64 limit;
        QString notice;
        QString body;
    } cases[] = {
        {QStringLiteral("ab<b>cdefghijklmn</b>op"), 10, QStringLiteral("Cut"),
         QStringLiteral("ab<b>cdefghij<p>Cut</p>")},
        // Raw-text elements are neither counted nor cut, whatever the tag's letter case.
        {QStringLiteral("<STYLE>p{color:red}</STYLE>abcdef"), 3, QStringLiteral("Cut"),
         QStringLiteral("<STYLE>p{color:red}</STYLE>abc<p>Cut</p>")},
        {QStringLiteral("<script>var long = 1;</script>abcdef"), 3, QStringLiteral("Cut"),
         QStringLiteral("<script>var long = 1;</script>abc<p>Cut</p>")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("a & <b> > c"),
         QStringLiteral("abc<p>a &amp; &lt;b&gt; &gt; c</p>")},
        // Longer in bytes, not in visible text: re-assembled, unclosed "<" dropped, no notice.
        {QStringLiteral("a<b>b</b><c"), 3, QStringLiteral("Cut"), QStringLiteral("a<b>b</b>c")},
        // Short input is used whole, unclosed "<" and all.
        {QStringLiteral("a<b"), 10, QStringLiteral("Cut"), QStringLiteral("a<b")},
        {QStringLiteral("&amp;xyz"), 5, QStringLiteral("Cut"), QStringLiteral("&amp;<p>Cut</p>")},
        // User-perceived characters: a skin-toned emoji is one.
        {QStringLiteral("<b>\U0001F44D\U0001F3FDab</b>"), 2, QStringLiteral("Cut"),
         QStringLiteral("<b>\U0001F44D\U0001F3FDa<p>Cut</p>")},
        {QStringLiteral("abc"), 0, QStringLiteral("Cut"), QStringLiteral("<p>Cut</p>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(body(OfflinePreviewHtml::document(c.html, c.limit, c.notice)), c.body);
    }
}

TEST(OfflinePreviewHtmlTest, MarkupWithoutTextIsCutNearTheLimitToo)
{
    // The visible text is the 4 characters of "deep", far below the limit of 4000, so the cut can
    // come only from the bound on markup.
    const int depth = 200000;
    const QString nested = QStringLiteral("<div>").repeated(depth) + QStringLiteral("deep")
        + QStringLiteral("</div>").repeated(depth);
    const QString cut = body(OfflinePreviewHtml::document(nested, 4000, QStringLiteral("Cut")));
    // The slack of 64 has to hold the notice paragraph, which is 10 characters here.
    EXPECT_LE(cut.size(), OfflinePreviewHtml::markupLimitFor(4000) + 64);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("<div><div>")));
    // The cut falls between two tags; a div split in the middle would fail this.
    EXPECT_TRUE(cut.endsWith(QStringLiteral("<div><p>Cut</p>")));

    // Text among much markup, within its room, is kept whole.
    QString styled;
    // One span is 55 characters of source with 3 visible, so a hundred make 5500 of source and 300
    // of text. The source is longer than 4000, which keeps this from passing merely as short
    // input.
    for (int i = 0; i < 100; ++i)
        styled += QStringLiteral("<span style=\"color:#123456;font-weight:bold\">w%1 </span>").arg(i % 10);
    EXPECT_EQ(body(OfflinePreviewHtml::document(styled, 4000, QStringLiteral("Cut"))), styled);

    // A flood of "<" that never closes is dropped; the text after it still counts.
    const QString unclosed = QStringLiteral("<").repeated(20000) + QStringLiteral("abc");
    EXPECT_EQ(body(OfflinePreviewHtml::document(unclosed, 2, QStringLiteral("Cut"))), QStringLiteral("ab<p>Cut</p>"));
}

TEST(OfflinePreviewHtmlTest, MarkupGivenAsUtf8IsDecodedIntoTheSameDocument)
{
    // The second sample holds UTF-8 sequences of two, three and four bytes. The third shows that
    // having both angle brackets is enough, even with ">" first.
    const QByteArray wellFormed[] = {
        "<p>x</p>",
        "<b>caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x91\x8d</b>",
        "a > b < c",
    };
    for (const QByteArray &utf8 : wellFormed) {
        SCOPED_TRACE(utf8.toStdString());
        const std::optional<QString> decoded = OfflinePreviewHtml::documentOfUtf8(utf8);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, OfflinePreviewHtml::document(QString::fromUtf8(utf8), std::nullopt, QString()));
    }
    // One sample for each ground of refusal: a byte that cannot occur in UTF-8, no angle bracket
    // at all, and "<" without ">".
    for (const QByteArray &refused : {QByteArray("<p>\xff</p>"), QByteArray("no markup"), QByteArray("<p only")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_FALSE(OfflinePreviewHtml::documentOfUtf8(refused));
    }
}

TEST(OfflinePreviewHtmlTest, BaseFontSizeIsSetInTheTemplateOnly)
{
    // The markup repeats the template's own font declaration on purpose: a replacement over the
    // whole document would change it too, and the endsWith check below would fail. The size is
    // written with one decimal, so 15 becomes 15.0px.
    const QString markup = QStringLiteral("<p style=\"font:13px -apple-system\">x</p>");
    const QString document = OfflinePreviewHtml::document(markup, std::nullopt, QString());
    const QString sized = OfflinePreviewHtml::withBaseFontSize(document, 15);
    EXPECT_TRUE(sized.contains(QStringLiteral("<style>html{color-scheme:light dark}body{font:15.0px -apple-system;")));
    EXPECT_TRUE(sized.endsWith(QStringLiteral("<body>") + markup + tail));
    EXPECT_TRUE(OfflinePreviewHtml::withBaseFontSize(document, 14.5).contains(QStringLiteral("body{font:14.5px -apple-system;")));
}

} // namespace
} // namespace vanto
