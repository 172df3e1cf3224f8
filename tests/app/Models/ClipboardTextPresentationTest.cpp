#include "app/Models/ClipboardTextPresentation.h"
#include "core/Preview/GraphemeClusters.h"
#include "tests/support/GraphemeBorderTexts.h"

#include <QList>

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString repeated(const QString &unit, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += unit;
    return result;
}

const QString ellipsis = QString(QChar(0x2026));

} // namespace

TEST(ClipboardTextPresentation, BuildsOneTrimmedLine)
{
    const struct {
        const char *name;
        QString text;
        QString preview;
    } cases[] = {
        {"empty", "", ""},
        {"line breaks become spaces, CR LF one space", "\n\n  Hello\r\nworld  \n", "Hello world"},
        {"runs of line feeds never collapse", "a\n\n\nb", "a   b"},
        {"lone CR is dropped", "a\rb", "ab"},
        {"inner tab, no-break space and U+2028 stay", QString::fromUtf8("a\tb\u00a0c\u2028d"),
         QString::fromUtf8("a\tb\u00a0c\u2028d")},
        {"tab, U+2028, U+0085 and U+3000 trimmed at the ends", QString::fromUtf8("\t\u2028\u0085a\u3000\t"), "a"},
        {"only blanks", QString::fromUtf8(" \n\r\n\t\u2029 "), ""},
        {"line break before a combining mark", QString::fromUtf8("a\n\u0301b"), QString::fromUtf8("a \u0301b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardTextPresentation(c.text).preview(), c.preview);
    }
}

TEST(ClipboardTextPresentation, CutsAfter140CharactersWithoutSplittingOne)
{
    const QString exact = repeated("x", 140);
    EXPECT_EQ(ClipboardTextPresentation(exact).preview(), exact);
    EXPECT_EQ(ClipboardTextPresentation(exact + "y").preview(), exact + ellipsis);

    // A letter with two combining marks is one character, for the limit as for the count.
    const QString accented = QString::fromUtf8("e\u0301\u0323");
    const ClipboardTextPresentation marks(repeated(accented, 141));
    EXPECT_EQ(marks.preview(), repeated(accented, 140) + ellipsis);
    EXPECT_EQ(marks.characterCount(), 141);

    const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
    EXPECT_EQ(ClipboardTextPresentation(repeated(family, 150)).preview(), repeated(family, 140) + ellipsis);

    // Line breaks count as the spaces they become.
    EXPECT_EQ(ClipboardTextPresentation("ab\r\n" + repeated("c", 200)).preview(),
              "ab " + repeated("c", 137) + ellipsis);
}

TEST(ClipboardTextPresentation, CutsAHugeLineAfterAShortOne)
{
    // The second line alone is far longer than any chunk the builder reads at once.
    const QString text = "short\n" + repeated("0123456789", 200000);
    const ClipboardTextPresentation presentation(text);
    EXPECT_EQ(presentation.preview(), "short " + repeated("0123456789", 14).left(134) + ellipsis);
    EXPECT_EQ(presentation.characterCount(), 6 + 2000000);
}

TEST(ClipboardTextPresentation, APreviewStaysShortWhateverOneCharacterHolds)
{
    // One letter under 400,000 marks is a single character; the preview keeps a bounded part.
    const QString flood = "a" + QString(400000, QChar(0x0301));
    const ClipboardTextPresentation presentation(flood);
    EXPECT_EQ(presentation.characterCount(), 1);
    EXPECT_LE(presentation.preview().size(), 4097);
    EXPECT_TRUE(presentation.preview().startsWith("a" + QString(100, QChar(0x0301))));
    EXPECT_TRUE(presentation.preview().endsWith(ellipsis));
    // A flood made of pairs is never cut between the halves of one.
    const QString pairs = QString::fromUtf8("x") + repeated(QString::fromUtf8("\U0001D167"), 300000);
    const QString cut = ClipboardTextPresentation(pairs).preview();
    EXPECT_LE(cut.size(), 4097);
    EXPECT_FALSE(cut.chopped(1).back().isHighSurrogate());
}

TEST(ClipboardTextPresentation, CountsUserPerceivedCharactersOfTheWholeText)
{
    const struct {
        const char *name;
        QString text;
        qint64 count;
    } cases[] = {
        {"ascii", "abc", 3},
        {"CR LF is one character", "a\r\nb", 3},
        {"surrounding blanks count", "\n\n  Hello\r\nworld  \n", 18},
        {"combining marks", QString::fromUtf8("e\u0301a\u0308"), 2},
        {"flags", QString::fromUtf8("🇩🇪🇫🇷🇯🇵"), 3},
        {"odd regional indicator", QString::fromUtf8("🇩🇪🇫"), 2},
        {"ZWJ family", QString::fromUtf8("👨‍👩‍👧‍👦"), 1},
        {"skin tone modifier", QString::fromUtf8("👍🏽"), 1},
        {"flag after an emoji sequence", QString::fromUtf8("👨‍👩‍👧🇩🇪"), 2},
        {"keycap", QString::fromUtf8("1\uFE0F\u20E3"), 1},
        {"hangul jamo", QString::fromUtf8("\u1100\u1161\u11A8"), 1},
        {"only blanks", "  \n\t", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardTextPresentation(c.text).characterCount(), c.count);
        EXPECT_EQ(ClipboardTextPresentation::countCharacters(c.text), c.count);
    }
}

TEST(ClipboardTextPresentation, AbsentTextIsEmpty)
{
    const ClipboardTextPresentation absent(std::nullopt);
    EXPECT_EQ(absent.preview(), "");
    EXPECT_EQ(absent.characterCount(), 0);
    EXPECT_EQ(absent, ClipboardTextPresentation(QString()));
    EXPECT_NE(ClipboardTextPresentation(QString("a")), ClipboardTextPresentation(QString("a ")));
}

// ASCII runs are counted without the full rules: every way other characters can border them
// must count as the full rules count the whole text.
TEST(ClipboardTextPresentation, CountsAsciiRunsAsTheFullRulesDo)
{
    for (const QString &text : test::graphemeBorderTexts()) {
        SCOPED_TRACE(text.toStdString());
        // scan() without a limit is ICU's walk over the whole text, with no shortcut.
        EXPECT_EQ(ClipboardTextPresentation::countCharacters(ClipboardText(text)),
                  GraphemeClusters::scan(text, std::numeric_limits<qint64>::max()).count);
    }
}
