/*
 * Checks how content held in several forms turns into one preview document. The forms are tried in
 * a fixed order, RTFD, RTF, HTML, then plain text, and the first that reads decides the kind of
 * document. A character limit then cuts the text and adds a notice, for plain and for attributed
 * text alike. The last test covers the list of formats, narrowing content to one of them, and the
 * names the formats are stored under.
 */
#include "core/RichText/PreviewTextContent.h"

#include "core/RichText/OfflinePreviewHtml.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

using Kind = PreviewTextContent::Document::Kind;
using Type = PreviewTextContent::DocumentType;

const QByteArray rtf = "{\\rtf1\\ansi {\\b rich}}";
const QByteArray html = "<p>marked</p>";
const QString notice = QStringLiteral("Preview truncated");

// Arguments follow the field order of the aggregate: RTFD, RTF, HTML after the plain text. The
// plain text is fixed, so finding "plain" in a result means that no rich form was used.
PreviewTextContent content(std::optional<QByteArray> rtfd, std::optional<QByteArray> rtfData,
                           std::optional<QByteArray> htmlData)
{
    return PreviewTextContent{QStringLiteral("plain"), std::move(rtfd), std::move(rtfData), std::move(htmlData)};
}

TEST(PreviewTextContentTest, FirstFormThatReadsWins)
{
    // HTML cases leave the text empty because their expected document is built in the loop from
    // the shared html constant.
    const struct {
        const char *name;
        PreviewTextContent content;
        Kind kind;
        QString text; // the attributed text, or the plain text
    } cases[] = {
        {"rtf before html", content(std::nullopt, rtf, html), Kind::attributed, QStringLiteral("rich")},
        // RTFD never reads here; the RTF beside it does.
        {"rtfd falls to rtf", content(QByteArray("rtfd package"), rtf, html), Kind::attributed, QStringLiteral("rich")},
        {"rtfd alone falls to html", content(QByteArray("rtfd package"), std::nullopt, html), Kind::html, {}},
        {"unreadable rtf falls to html", content(std::nullopt, QByteArray("not rtf"), html), Kind::html, {}},
        {"html without >", content(std::nullopt, std::nullopt, QByteArray("a < b")), Kind::plain, QStringLiteral("plain")},
        {"html without <", content(std::nullopt, std::nullopt, QByteArray("a > b")), Kind::plain, QStringLiteral("plain")},
        {"html not utf-8", content(std::nullopt, std::nullopt, QByteArray("<p>\xff\xfe</p>")), Kind::plain, QStringLiteral("plain")},
        {"nothing rich", content(std::nullopt, std::nullopt, std::nullopt), Kind::plain, QStringLiteral("plain")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No limit is given, so what is tested is the choice of form and not the cutting.
        const PreviewTextContent::Document document = c.content.document(std::nullopt, notice);
        EXPECT_EQ(document.kind, c.kind);
        if (c.kind == Kind::attributed) {
            // The type names the form that was actually read, so it is RTF even where RTFD bytes
            // came first and were passed over.
            EXPECT_EQ(document.type, Type::rtf);
            EXPECT_EQ(document.attributed.text, c.text);
        } else if (c.kind == Kind::html) {
            EXPECT_EQ(document.text, OfflinePreviewHtml::document(QString::fromUtf8(html), std::nullopt, notice));
        } else {
            EXPECT_EQ(document.text, c.text);
        }
    }
}

// Three emoji tied by two zero-width joiners: 2 + 1 + 2 + 1 + 2 = 8 UTF-16 units that count as one
// character. The accented e below is two units and also one character. Counting units would split
// both.
const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
const QString combined = QStringLiteral("e\u0301");

TEST(PreviewTextContentTest, PlainTextIsCutByUserPerceivedCharacters)
{
    // In plain text the notice stands after an empty line, and the same string follows whatever
    // was kept.
    const QString cut = QStringLiteral("\n\n") + notice;
    // The notice appears only when something was left out: "abc" at limit 3 and empty text at
    // limit 0 come back bare. The letter with 400,000 marks is far below 4000 characters yet gets
    // the notice, because marks were dropped; with exactly 16 marks nothing is dropped and no
    // notice is added. Without a limit the marks are left alone.
    const struct {
        QString plain;
        std::optional<qint64> limit;
        QString expected;
    } cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abcd"), 3, QStringLiteral("abc") + cut},
        {QStringLiteral("abc"), 0, cut},
        {QString(), 0, QString()},
        {QStringLiteral("abc"), std::nullopt, QStringLiteral("abc")},
        {family + family, 1, family + cut},
        {family, 1, family},
        {combined + QStringLiteral("f"), 1, combined + cut},
        // A letter under 400,000 marks is one character: a limited preview keeps 16 of them.
        {QStringLiteral("a") + QString(400000, QChar(0x0301)), 4000,
         QStringLiteral("a") + QString(16, QChar(0x0301)) + cut},
        {QStringLiteral("a") + QString(16, QChar(0x0301)), 4000, QStringLiteral("a") + QString(16, QChar(0x0301))},
        {QStringLiteral("a") + QString(400000, QChar(0x0301)), std::nullopt,
         QStringLiteral("a") + QString(400000, QChar(0x0301))},
    };
    for (const auto &c : cases) {
        // Only the start of the text is traced, as some cases are 400,001 units long.
        SCOPED_TRACE(c.plain.left(20).toStdString());
        const PreviewTextContent::Document document = PreviewTextContent{c.plain, {}, {}, {}}.document(c.limit, notice);
        EXPECT_EQ(document.kind, Kind::plain);
        EXPECT_EQ(document.text, c.expected);
    }
}

TEST(PreviewTextContentTest, RichTextIsCutAtTheSameCharacterWithABareNotice)
{
    // "\u769" is a combining acute accent and "\u-10179?\u-8704?" an emoji: one character each.
    const QByteArray data = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\fs40 {\\b e\\u769?}\\u-10179?\\u-8704?xyz}";
    // The text is 5 characters: the accented e, the emoji, x, y and z. Limit 5 therefore keeps
    // everything without a notice, and limit 2 must keep both halves of the emoji's surrogate
    // pair.
    const struct {
        qint64 limit;
        QString kept;
        bool cut;
    } cases[] = {
        {1, combined, true},
        {2, combined + QString::fromUcs4(U"\U0001F600"), true},
        {5, combined + QString::fromUcs4(U"\U0001F600") + QStringLiteral("xyz"), false},
        {0, QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        const PreviewTextContent::Document document = PreviewTextContent{QStringLiteral("p"), {}, data, {}}.document(c.limit, notice);
        ASSERT_EQ(document.kind, Kind::attributed);
        const RichText &text = document.attributed;
        EXPECT_EQ(text.text, c.cut ? c.kept + QStringLiteral("\n\n") + notice : c.kept);
        // The notice, with its two line breaks, is a run of its own starting where the kept text
        // ends. It has default character and paragraph formats, so the red, 20 point text before
        // it must not carry over.
        if (c.cut) {
            EXPECT_EQ(text.formatOf(text.charRuns.last()), RichTextCharFormat());
            EXPECT_EQ(text.charRuns.last().start, c.kept.size());
            EXPECT_EQ(text.paragraphRuns.last().format, RichTextParagraphFormat());
        }
        // At limit 0 the first run is the notice itself, so there is no original format to look
        // for.
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(text.formatOf(text.charRuns.first()).foreground, qRgb(255, 0, 0));
            EXPECT_EQ(text.formatOf(text.charRuns.first()).halfPoints, 40);
        }
        // Cutting and appending both change paragraph lengths; a run left at its old length would
        // make the sum differ from the text.
        qsizetype covered = 0;
        for (const RichTextParagraphRun &run : text.paragraphRuns)
            covered += run.length;
        EXPECT_EQ(covered, text.text.size());
    }
}

TEST(PreviewTextContentTest, ALimitedRichTextPreviewReadsNoFurtherThanItsCharacters)
{
    // Past the first 200,000 characters the document nests deeper than the reader allows: a
    // preview that reads it to the end finds no rich text at all.
    const QByteArray words = QByteArray("abcdefghi ").repeated(20000);
    const QByteArray tooDeep = QByteArray(1000, '{') + "x" + QByteArray(1000, '}');
    const PreviewTextContent content{QStringLiteral("p"), {}, "{\\rtf1\\ansi " + words + tooDeep + "}", {}};
    // Confirms the premise: read without a limit, this document is refused as rich text. Otherwise
    // the check below would pass even for a reader that goes on to the end.
    ASSERT_NE(content.document(std::nullopt, notice).kind, Kind::attributed);

    // The 4000 characters are the first 400 of the 20,000 words, so the reader can stop long
    // before the braces that would make it fail.
    const PreviewTextContent::Document document = content.document(4000, notice);
    ASSERT_EQ(document.kind, Kind::attributed);
    EXPECT_EQ(document.attributed.text, QString::fromLatin1(words.left(4000)) + QStringLiteral("\n\n") + notice);

    // One letter under more marks than the room holds is cut where the reading stopped.
    const QByteArray marks = "{\\rtf1\\uc0 e" + QByteArray("\\u769").repeated(300000) + "}";
    const PreviewTextContent::Document marked = PreviewTextContent{QStringLiteral("p"), {}, marks, {}}.document(10, notice);
    ASSERT_EQ(marked.kind, Kind::attributed);
    // The marks belong to a single character, so the limit of 10 characters alone would never stop
    // the reading. The size is checked loosely because the point is that it stays bounded, not
    // where exactly it stops.
    EXPECT_TRUE(marked.attributed.text.endsWith(QStringLiteral("\u0301\n\n") + notice));
    EXPECT_LT(marked.attributed.text.size(), 1000);
}

TEST(PreviewTextContentTest, AvailableFormatsAndSelection)
{
    // The four buffers differ, so a form returned under the wrong format would show. The expected
    // list also fixes the order, from plain text to the richest form.
    const PreviewTextContent all{QStringLiteral("plain"), QByteArray("d"), QByteArray("r"), QByteArray("h")};
    const QList<PreviewTextFormat> everything{PreviewTextFormat::plainText, PreviewTextFormat::html,
                                              PreviewTextFormat::rtf, PreviewTextFormat::rtfd};
    EXPECT_EQ(all.availableFormats(), everything);
    // The HTML here is present but empty, and it is not offered as a format. Equality below still
    // tells an empty buffer from an absent one, so the two checks follow different rules.
    EXPECT_EQ((PreviewTextContent{QStringLiteral("p"), {}, QByteArray("r"), QByteArray()}.availableFormats()),
              (QList<PreviewTextFormat>{PreviewTextFormat::plainText, PreviewTextFormat::rtf}));

    // Selecting a format keeps the plain text and clears the other rich forms. The plain text has
    // to stay, since it is what the preview falls back to when the selected form does not read.
    EXPECT_EQ(all.selecting(PreviewTextFormat::plainText), (PreviewTextContent{QStringLiteral("plain"), {}, {}, {}}));
    EXPECT_EQ(all.selecting(PreviewTextFormat::rtf), (PreviewTextContent{QStringLiteral("plain"), {}, QByteArray("r"), {}}));
    EXPECT_EQ(all.selecting(PreviewTextFormat::html), (PreviewTextContent{QStringLiteral("plain"), {}, {}, QByteArray("h")}));
    EXPECT_EQ(all.selecting(PreviewTextFormat::rtfd), (PreviewTextContent{QStringLiteral("plain"), QByteArray("d"), {}, {}}));
    // An empty buffer is present, and differs from an absent one.
    EXPECT_NE((PreviewTextContent{QStringLiteral("p"), {}, QByteArray(), {}}), (PreviewTextContent{QStringLiteral("p"), {}, {}, {}}));

    EXPECT_EQ(allPreviewTextFormats(), everything);
    // Each format must survive the trip to its name and back. The lookup is exact in letter case,
    // as the two refused spellings at the end show.
    for (PreviewTextFormat format : everything)
        EXPECT_EQ(previewTextFormat(rawValue(format)), format);
    EXPECT_EQ(rawValue(PreviewTextFormat::plainText), QStringLiteral("plainText"));
    EXPECT_EQ(previewTextFormat(u"plaintext"), std::nullopt);
    EXPECT_EQ(previewTextFormat(u"RTF"), std::nullopt);
}

} // namespace
} // namespace vanto
