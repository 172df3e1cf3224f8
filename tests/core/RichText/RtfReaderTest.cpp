/*
 * Checks the RTF reader on fixture files and on short documents written inline. Results are text
 * plus character runs, paragraph runs and images that refer to positions in it, so the helpers
 * find a format by searching for a piece of text and then the run that holds it. Later tests lower
 * one limit at a time to show whether going past it refuses the document, shortens the result or
 * falls back to defaults. The fixtures are found through the VANTO_SOURCE_DIR environment
 * variable, which must name the source root.
 */
#include "core/RichText/RtfReader.h"

#include "core/RichText/RtfCodepages.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// A file that does not open is recorded as a failure here and yields no bytes. That matters for
// the tests that expect a refusal: empty input is refused too, so without this check a missing
// fixture would pass for a correct result.
QByteArray fixture(const char *name)
{
    QFile file(qEnvironmentVariable("VANTO_SOURCE_DIR") + QStringLiteral("/tests/core/RichText/rtf/")
               + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A refused document is reported and replaced by an empty one, so the calling test goes on to its
// own checks instead of reading an empty optional.
RichText readFixture(const char *name)
{
    std::optional<RichText> read = RtfReader::read(fixture(name));
    EXPECT_TRUE(read.has_value()) << name;
    return read.value_or(RichText());
}

// The format of the run holding the first character of `needle`.
RichTextCharFormat formatOf(const RichText &text, const QString &needle)
{
    // The first occurrence counts, so a needle must be long enough to be unique up to its first
    // character, whose format is the one returned.
    const qsizetype at = text.text.indexOf(needle);
    EXPECT_GE(at, 0) << needle.toStdString();
    for (const RichTextCharRun &run : text.charRuns) {
        if (at >= run.start && at < run.start + run.length)
            return text.formatOf(run);
    }
    ADD_FAILURE() << "no run at " << needle.toStdString();
    return {};
}

RichTextParagraphFormat paragraphOf(const RichText &text, const QString &needle)
{
    // There is no separate check for a missing needle: indexOf then gives -1, which lies before
    // every run, and the failure at the end reports it.
    const qsizetype at = text.text.indexOf(needle);
    for (const RichTextParagraphRun &run : text.paragraphRuns) {
        if (at >= run.start && at < run.start + run.length)
            return run.format;
    }
    ADD_FAILURE() << "no paragraph at " << needle.toStdString();
    return {};
}

// Runs and paragraphs must cover the text in order, without gaps or overlaps.
void expectCovered(const RichText &text)
{
    // `next` is where the following run has to start. Character runs must not be empty, while
    // paragraph runs are not checked for that. The closing comparison catches runs that stop short
    // of the end of the text.
    qsizetype next = 0;
    for (const RichTextCharRun &run : text.charRuns) {
        EXPECT_EQ(run.start, next);
        EXPECT_GT(run.length, 0);
        next = run.start + run.length;
    }
    EXPECT_EQ(next, text.text.size());
    next = 0;
    for (const RichTextParagraphRun &run : text.paragraphRuns) {
        EXPECT_EQ(run.start, next);
        next = run.start + run.length;
    }
    EXPECT_EQ(next, text.text.size());
}

TEST(RtfReaderTest, FixturesReadToTheirText)
{
    // The expected strings show how structure becomes text: a line break inside a paragraph is
    // U+2028 while a paragraph ends in a newline, table cells are set apart by tabs, and a picture
    // leaves U+FFFC as its placeholder. Groups left open at the end do not make a document
    // unreadable.
    const struct {
        const char *fixture;
        QString text;
    } cases[] = {
        {"styles.rtf", QStringLiteral("plain bold italic under none gone x2 H2O big\ncentred\nright\u2028next\ttab\u00a0nbsp\n")},
        {"colors.rtf", QStringLiteral("red auto green on red lit beyond\n")},
        {"codepages.rtf", QStringLiteral("caf\u00e9 \u0439\u3042\n")},
        {"cp1251.rtf", QStringLiteral("\u0439\u0442\n")},
        {"unicode.rtf", QStringLiteral("a\u00e9b c\u00e9de\u2014 f ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("g\n")},
        // The instructions are never acted on: only the results show.
        {"field.rtf", QStringLiteral("link shownobject result\n")},
        {"picture.rtf", QStringLiteral("before\ufffc after\n")},
        {"table.rtf", QStringLiteral("a\tb\nc\t\nafter\n")},
        {"unknown-destination.rtf", QStringLiteral("visible\n")},
        {"unclosed.rtf", QStringLiteral("open bold")},
        {"extra-close.rtf", QStringLiteral("inside")},
        {"bin.rtf", QStringLiteral("ab")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const RichText read = readFixture(c.fixture);
        EXPECT_EQ(read.text, c.text);
        expectCovered(read);
    }
}

TEST(RtfReaderTest, RefusesWhatDoesNotRead)
{
    for (const char *name : {"not-rtf.txt", "deep.rtf", "lying-bin.rtf"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RtfReader::read(fixture(name)).has_value());
    }
    // Empty input, a header that is cut short, RTF that does not stand at the very start, and a
    // binary block of negative length. Each refuses the whole document instead of giving part of
    // it.
    for (const QByteArray &data : {QByteArray(), QByteArray("{\\rt"), QByteArray("<html>{\\rtf1 x}"),
                                   QByteArray("{\\rtf1 a\\bin-1 b}")}) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_FALSE(RtfReader::read(data).has_value());
    }
}

TEST(RtfReaderTest, NestingIsCappedAtTheLimit)
{
    // The outer group counts as the first level, hence depth - 1 inner braces: a depth of 3 gives
    // the outer group with two more around the x.
    const auto nested = [](int depth) {
        return QByteArray("{\\rtf1 ") + QByteArray(depth - 1, '{') + "x" + QByteArray(depth - 1, '}') + "}";
    };
    RtfReader::Limits limits;
    // The limit is inclusive: exactly maxDepth levels read, and one more refuses the document.
    EXPECT_EQ(RtfReader::read(nested(limits.maxDepth), limits).value_or(RichText()).text, QStringLiteral("x"));
    EXPECT_FALSE(RtfReader::read(nested(limits.maxDepth + 1), limits).has_value());
}

TEST(RtfReaderTest, CharacterFormats)
{
    const RichText read = readFixture("styles.rtf");
    const RichTextCharFormat plain = formatOf(read, QStringLiteral("plain"));
    EXPECT_EQ(plain.fontFamily, QStringLiteral("Helvetica"));
    // Sizes are in half points, so 24 is 12 point.
    EXPECT_EQ(plain.halfPoints, 24);
    EXPECT_FALSE(plain.bold || plain.italic || plain.underline || plain.strikeOut);
    EXPECT_TRUE(formatOf(read, QStringLiteral("bold")).bold);
    EXPECT_TRUE(formatOf(read, QStringLiteral("italic")).italic);
    EXPECT_TRUE(formatOf(read, QStringLiteral("under")).underline);
    EXPECT_FALSE(formatOf(read, QStringLiteral("none")).underline);
    EXPECT_TRUE(formatOf(read, QStringLiteral("gone")).strikeOut);
    // The text reads "x2 H2O big". A bare "2" would find the raised one in both lookups, so the
    // next letter is added: "2 H" starts at the superscript and "2O" at the subscript.
    EXPECT_EQ(formatOf(read, QStringLiteral("2 H")).verticalAlignment, RichTextCharFormat::VerticalAlignment::superscript);
    EXPECT_EQ(formatOf(read, QStringLiteral("2O")).verticalAlignment, RichTextCharFormat::VerticalAlignment::subscript);
    EXPECT_EQ(formatOf(read, QStringLiteral("O big")).verticalAlignment, RichTextCharFormat::VerticalAlignment::normal);
    const RichTextCharFormat big = formatOf(read, QStringLiteral("big"));
    EXPECT_EQ(big.fontFamily, QStringLiteral("Times New Roman"));
    EXPECT_EQ(big.halfPoints, 48);
}

TEST(RtfReaderTest, ParagraphFormats)
{
    const RichText read = readFixture("styles.rtf");
    EXPECT_EQ(paragraphOf(read, QStringLiteral("plain")), RichTextParagraphFormat());
    // The whole format is compared, so a property that leaks in from a neighbouring paragraph
    // fails as surely as a missing one.
    RichTextParagraphFormat centred;
    centred.alignment = RichTextParagraphFormat::Alignment::center;
    centred.leftIndent = 720;
    centred.rightIndent = 360;
    centred.firstLineIndent = -180;
    centred.spaceBefore = 120;
    centred.spaceAfter = 240;
    EXPECT_EQ(paragraphOf(read, QStringLiteral("centred")), centred);
    RichTextParagraphFormat right;
    right.alignment = RichTextParagraphFormat::Alignment::right;
    // "next" stands after the line separator that follows "right". Its alignment shows that a line
    // break does not start a new paragraph.
    EXPECT_EQ(paragraphOf(read, QStringLiteral("next")), right);
}

TEST(RtfReaderTest, ColourTableWithAuto)
{
    const RichText read = readFixture("colors.rtf");
    EXPECT_EQ(formatOf(read, QStringLiteral("red")).foreground, qRgb(255, 0, 0));
    // An automatic colour has no value of its own, so the foreground stays unset and the display
    // decides.
    EXPECT_EQ(formatOf(read, QStringLiteral("auto")).foreground, std::nullopt);
    const RichTextCharFormat green = formatOf(read, QStringLiteral("green"));
    EXPECT_EQ(green.foreground, qRgb(0, 128, 0));
    EXPECT_EQ(green.background, qRgb(255, 0, 0));
    EXPECT_EQ(formatOf(read, QStringLiteral("lit")).background, qRgb(0, 128, 0));
    // An index past the table is the reader's own colour, not a crash or a guess.
    EXPECT_EQ(formatOf(read, QStringLiteral("beyond")).foreground, std::nullopt);
}

TEST(RtfReaderTest, PngPictureStandsAtItsPlaceholder)
{
    const RichText read = readFixture("picture.rtf");
    // Stops the test when the count is wrong, because first() must not be called on an empty list.
    ASSERT_EQ(read.images.size(), 1);
    const RichTextImage &image = read.images.first();
    // The image refers to the text by index, so inserting or removing text before it without
    // moving the position would break this link.
    EXPECT_EQ(read.text.at(image.position), RichText::objectReplacement);
    EXPECT_EQ(image.image.size(), QSize(2, 2));
    EXPECT_EQ(image.image.pixel(0, 0), qRgb(255, 0, 0));
    // The size to show is kept apart from the 2 x 2 pixels and need not have the same proportions.
    EXPECT_EQ(image.displaySize, QSizeF(15, 7.5));
}

TEST(RtfReaderTest, CapsBoundTheResult)
{
    RtfReader::Limits limits;
    // Text past this limit is dropped and the document still reads.
    limits.maxTextLength = 5;
    EXPECT_EQ(RtfReader::read("{\\rtf1 abcdefgh}", limits).value_or(RichText()).text, QStringLiteral("abcde"));

    limits = {};
    // A picture over the limit vanishes together with its placeholder, so no U+FFFC is left
    // without an image.
    limits.maxPictureBytes = 10;
    const RichText withoutPicture = RtfReader::read(fixture("picture.rtf"), limits).value_or(RichText());
    EXPECT_EQ(withoutPicture.text, QStringLiteral("before after\n"));
    EXPECT_TRUE(withoutPicture.images.isEmpty());

    // Pixels are counted from the picture's header, before it is decoded.
    for (const qint64 pixels : {3, 4}) {
        limits = {};
        limits.maxPicturePixels = pixels;
        const RichText read = RtfReader::read(fixture("picture.rtf"), limits).value_or(RichText());
        EXPECT_EQ(read.images.size(), pixels < 4 ? 0 : 1) << pixels; // the picture is 2 x 2
        // "before after" and the newline are 13 characters, and the placeholder makes 14. The
        // picture has 4 pixels, so a limit of 3 drops it and a limit of 4 keeps it.
        EXPECT_EQ(read.text.size(), pixels < 4 ? 13 : 14) << pixels;
    }

    limits = {};
    // The empty first entry of the colour table takes one of the two places. Index 1 is then the
    // last one stored, and index 2 is treated like any index past the table.
    limits.maxTableEntries = 2;
    const RichText colours =
        RtfReader::read("{\\rtf1{\\colortbl;\\red1;\\red2;\\red3;}\\cf1 a\\cf2 b}", limits).value_or(RichText());
    EXPECT_EQ(formatOf(colours, QStringLiteral("a")).foreground, qRgb(1, 0, 0));
    EXPECT_EQ(formatOf(colours, QStringLiteral("b")).foreground, std::nullopt);

    // Numbers saturate instead of overflowing.
    const RichText huge = RtfReader::read("{\\rtf1\\fs99999999999999999999 x\\li-99999999999 y}").value_or(RichText());
    // The font size has 20 digits, more than 64 bits can hold, and ends at the highest size the
    // reader gives. The indent is out of range as well, and the text after it is still read.
    EXPECT_EQ(formatOf(huge, QStringLiteral("x")).halfPoints, 3276);
    EXPECT_EQ(huge.text, QStringLiteral("xy"));
}

TEST(RtfReaderTest, FormatsPastTheCapKeepOnlyTheirStyle)
{
    RtfReader::Limits limits;
    // The a and the first b use up the two places. The c then gets a fallback with bold only, d
    // one with bold and italic, and e shares the fallback of d although its font differs. The last
    // b asks for the same format as the first, which is already stored, so it keeps its font and
    // colour despite the cap.
    limits.maxCharFormats = 2;
    const RichText read = RtfReader::read("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f2 C;}}{\\colortbl;\\red1;\\red2;\\red3;}"
                                          "\\f0\\cf1 a\\f1\\cf2 b\\f2\\cf3\\b\\fs40 c\\i d\\f0 e\\f1\\cf2\\b0\\i0\\fs24 b}",
                                          limits)
                              .value_or(RichText());
    EXPECT_EQ(read.text, QStringLiteral("abcdeb"));
    expectCovered(read);
    const RichTextCharFormat first = formatOf(read, QStringLiteral("a"));
    EXPECT_EQ(first.fontFamily, QStringLiteral("A"));
    EXPECT_EQ(first.foreground, qRgb(1, 0, 0));
    // Past the cap: the style stays, the font, size and colours are the defaults.
    RichTextCharFormat bold;
    bold.bold = true;
    // 24 half points is also the size of text that sets none: the first b has no size command and
    // the last one asks for 24, yet both have the same format.
    bold.halfPoints = 24;
    EXPECT_EQ(formatOf(read, QStringLiteral("c")), bold);
    RichTextCharFormat boldItalic = bold;
    boldItalic.italic = true;
    EXPECT_EQ(formatOf(read, QStringLiteral("d")), boldItalic);
    EXPECT_EQ(read.charRuns.size(), 5); // "de" share their fallback
    EXPECT_EQ(read.text.mid(read.charRuns.at(4).start), QStringLiteral("b"));
    EXPECT_EQ(read.formatOf(read.charRuns.at(4)), formatOf(read, QStringLiteral("b")));
    // Two full formats and two fallbacks, bold and bold italic. The five runs share them.
    EXPECT_EQ(read.charFormats.size(), 4);

    // A format at every character costs no more formats than the cap and its fallbacks.
    QByteArray changing = "{\\rtf1{\\colortbl;" + QByteArray("\\red9;").repeated(4000) + "}";
    // The pair of colour index and size differs for each x: i = 0 and i = 4000 both use colour 0,
    // but with sizes 2 and 3. Bold alternates on top of that.
    for (int i = 0; i < 10000; ++i)
        changing += "\\cf" + QByteArray::number(i % 4000) + "\\fs" + QByteArray::number(2 + i / 4000) + (i % 2 ? "\\b" : "\\b0") + " x";
    const RichText flood = RtfReader::read(changing + "}").value_or(RichText());
    EXPECT_EQ(flood.text, QString(10000, QLatin1Char('x')));
    // Bold is the only style that varies here, so at most two fallbacks, plain and bold, can join
    // the capped formats.
    EXPECT_LE(flood.charFormats.size(), RtfReader::Limits().maxCharFormats + 2);
    expectCovered(flood);
}

TEST(RtfReaderTest, FontNamesKeepTheirStart)
{
    // The name is 1,048,576 letters long and ends in an escaped "A". The result must be the first
    // maxFontNameBytes letters alone, so the escaped byte must not slip in after the cap is
    // reached.
    const RichText read =
        RtfReader::read("{\\rtf1{\\fonttbl{\\f0 " + QByteArray(1 << 20, 'n') + "\\'41;}}\\f0 a}").value_or(RichText());
    EXPECT_EQ(formatOf(read, QStringLiteral("a")).fontFamily, QString(RtfReader::Limits().maxFontNameBytes, QLatin1Char('n')));
}

TEST(RtfReaderTest, CodePagesPastTheCapReadAsWindows1252)
{
    // U+0439 in Windows-1251, U+00E9 in Windows-1252.
    EXPECT_EQ(RtfReader::read("{\\rtf1\\ansicpg1251 \\'e9}").value_or(RichText()).text, QStringLiteral("\u0439"));
    // The read above shows that 1251 is honoured when it comes first. Here maxCodepages different
    // numbers come before it, so the same byte under 1251 now gives U+00E9 like the rest, which
    // makes maxCodepages + 1 equal characters.
    QByteArray many = "{\\rtf1";
    for (size_t i = 0; i < RtfCodepages::maxCodepages; ++i)
        many += "\\ansicpg" + QByteArray::number(qulonglong(70000 + i)) + " \\'e9";
    const RichText read = RtfReader::read(many + "\\ansicpg1251 \\'e9}").value_or(RichText());
    EXPECT_EQ(read.text, QString(int(RtfCodepages::maxCodepages) + 1, QChar(0x00e9)));
}

TEST(RtfReaderTest, ResultsCompareAsValues)
{
    // The fixture is read twice into separate objects, so equality has to come from comparing
    // contents.
    EXPECT_EQ(readFixture("styles.rtf"), readFixture("styles.rtf"));
    EXPECT_NE(readFixture("styles.rtf"), readFixture("colors.rtf"));
}

} // namespace
} // namespace vanto
