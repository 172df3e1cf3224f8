/*
 * Compares a compact colour map with the highlighter it is built from. The tokens are painted one
 * after another onto a plain array with one role per code unit, and that array is the reference.
 * The map must give the same answer when asked unit by unit and when read as runs. The inputs are
 * hand-picked snippets and random mixtures of syntax; further tests cover the byte limit, cutting
 * runs to a range and the size in memory.
 */
#include "core/TextEditor/CodeColourMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vanto {
namespace colourmaptest {

using namespace Qt::Literals::StringLiterals;
using R = CodeTokenRole;
constexpr qint64 limit = 250000;

// The role of every unit (-1 for none) after painting the highlighter's tokens in their order.
std::vector<int> paintedTokens(const QString &text, const QString &language, qint64 byteLimit)
{
    std::vector<int> roles(size_t(text.size()), -1);
    // Tokens may overlap, and a later one overwrites what an earlier one painted. The order is
    // therefore part of the expected result and must not be sorted.
    for (const CodeSyntaxToken &token : CodeSyntaxHighlighter::tokens(text, language, byteLimit))
        for (qsizetype i = token.location; i < token.location + token.length; ++i)
            roles[size_t(i)] = int(token.role);
    return roles;
}

std::vector<int> mappedRoles(const CodeColourMap &map, qsizetype units)
{
    std::vector<int> roles(size_t(units), -1);
    for (qsizetype i = 0; i < units; ++i)
        if (const auto role = map.roleAt(i))
            roles[size_t(i)] = int(*role);
    return roles;
}

// The same roles read from the runs, which must also be maximal: no two neighbours of one role.
std::vector<int> rolesFromRuns(const CodeColourMap &map, qsizetype units)
{
    std::vector<int> roles(size_t(units), -1);
    const QList<CodeColourMap::Run> runs = map.runs(0, units);
    for (qsizetype r = 0; r < runs.size(); ++r) {
        EXPECT_GT(runs[r].length, 0);
        // Only runs that touch must differ in role. Two runs of one role are fine when uncoloured
        // units lie between them.
        if (r > 0 && runs[r - 1].location + runs[r - 1].length == runs[r].location) {
            EXPECT_NE(runs[r - 1].role, runs[r].role) << "run " << r;
        }
        for (qsizetype i = runs[r].location; i < runs[r].location + runs[r].length; ++i)
            roles[size_t(i)] = int(runs[r].role);
    }
    return roles;
}

// Holds for any text, coloured or not. Without a single coloured unit the map must be empty, and
// its unit count is then left unchecked, but both readings must still give no role at every
// position.
void expectSamePaint(const QString &text, const QString &language, qint64 byteLimit = limit)
{
    const std::vector<int> expected = paintedTokens(text, language, byteLimit);
    const CodeColourMap map = CodeColourMap::build(text, language, byteLimit);
    const bool anyColour = std::any_of(expected.cbegin(), expected.cend(), [](int r) { return r >= 0; });
    EXPECT_EQ(map.isEmpty(), !anyColour);
    if (!map.isEmpty()) {
        EXPECT_EQ(map.unitCount(), text.size());
    }
    EXPECT_EQ(mappedRoles(map, text.size()), expected);
    EXPECT_EQ(rolesFromRuns(map, text.size()), expected);
}

// Puts a single UTF-16 unit into the text, which allows half a surrogate pair that a string
// literal could not spell.
QString withUnit(QString text, qsizetype at, char16_t unit)
{
    text.insert(at, QChar(unit));
    return text;
}

TEST(CodeColourMapTest, PaintsWhatTheHighlightersTokensPaint)
{
    struct Case {
        const char *name;
        QString language;
        QString text;
    };
    // Position 6 lies between the a and the space inside the quotes, so the broken character sits
    // within a string token. The low one goes to position 0 and shifts every later token by one
    // unit.
    const QString loneHigh = withUnit(u"s = \"a b\" # x 1"_s, 6, 0xD800);
    const QString loneLow = withUnit(u"x = 1 // y 'q'"_s, 0, 0xDC00);
    // Each snippet sets traps for its language, such as comment marks inside strings, quotes
    // inside comments, constructs left open at the end, and line breaks of two units. The rows
    // near the end have nothing to colour or no known language and must give an empty map.
    const std::vector<Case> cases{
        {"json", "json", u"{\"key\" \n : [\"v\", TRUE, 2], \"k2\":Null, \"s\" \"t\":1, \"esc\\\"\": 3.5}"_s},
        {"yaml", "yaml", u"name: \"x\" # c\nok: yes\n  # 'q'\nn: 12"_s},
        {"toml", "toml", u"[a]\nkey = 'v' # 1\nx = true"_s},
        {"sql", "sql", u"SELECT '--x' /* a\n'b */ from t -- it's\nWHERE n = 3 /* open"_s},
        {"shell", "shell", u"sudo apt-get install -y $HOME ${X} # '\necho \"$Y\" 'z'"_s},
        {"markdown", "markdown", u"# Head `code`\n## See [a](b) `x\n`y`"_s},
        {"xml", "xml", u"<a href=\"x\" b='y'>t</a><c d=\"e\nf\"/>"_s},
        {"css", "css", u"/* c */\ncolor: #fff; /* 'x' */ a: \"/*\";\nb: #12345678"_s},
        {"dockerfile", "dockerfile", u"FROM node:18\n# RUN no\nRUN echo \"a # b\" 2"_s},
        {"regex", "regex", u"(\\d+)\\w[a-z](\\s[x)]"_s},
        {"python", "python", u"x = 1 # not a comment\n  # yes 2\ns = 'it''s' \"a\\\"b\" class"_s},
        {"c", "c", u"a = \"7 // x\"; /* 6 */\n/* 8\n9 */ 10 //* a */ b\nint"_s},
        {"nested and overlapping", "javascript", u"/* \"a */ \"b /* c\" */ 'd \"e' \"f 'g\" // \"h\n// /* i\nj */"_s},
        {"unterminated", "javascript", u"x = \"never closed\ny = 'half /* also never\nreturn 2"_s},
        {"equal starts", "c", u"//* a */ b\nc /**/ d"_s},
        {"CR LF", "sql", u"SELECT 1 -- a\r\nFROM t\r\n-- b\r\n'c\r\nd'"_s},
        {"CR LF json keys", "json", u"{\"a\"\r\n:1,\r\n\"b\"\r\n}"_s},
        {"surrogate pairs", "python", u"s = \"\U0001F600 x\" # \U0001F600\nclass \U0001F600 1"_s},
        {"lone high surrogate", "python", loneHigh},
        {"lone low surrogate", "c", loneLow},
        {"lone surrogate at the end", "json", withUnit(u"{\"a\": 1}"_s, 8, 0xD83D)},
        {"empty", "json", QString()},
        {"plain text", "plain-text", u"let x = 1 // y"_s},
        {"no language", "", u"let x = 1"_s},
        {"unknown language", "cobol", u"let x = 1"_s},
        {"nothing to colour", "c", u"abc def"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectSamePaint(c.text, c.language);
    }
}

// Soups of every language's syntax, quotes and comments cut anywhere: the same paint for each.
TEST(CodeColourMapTest, PaintsWhatTheTokensPaintOverSoupsOfEveryLanguage)
{
    // Many pieces are deliberate halves, such as a lone quote, an opening or closing comment mark,
    // or half a surrogate pair, so that joining them at random leaves constructs open or
    // overlapping.
    const QStringList fragments{
        u"\"a\\\"b\""_s, u"'x'"_s, u"\""_s, u"'"_s, u"/* c */"_s, u"/*"_s, u"*/"_s, u"// l"_s, u"-- s"_s,
        u"# h"_s, u"  # i"_s, u"SELECT "_s, u"from "_s, u"<a href="_s, u"/>"_s, u"`code`"_s, u"`"_s,
        u"[a](b)"_s, u"\\d"_s, u"(x)"_s, u"[y]"_s, u"12"_s, u"3.5"_s, u"true "_s, u"null"_s, u": "_s,
        u" :"_s, u"\r\n"_s, u"\n"_s, u"\r"_s, u" "_s, u"$HOME"_s, u"-f "_s, u"class "_s, u"\U0001F600"_s,
        QString(QChar(0xDC00)), u"color: #fff;"_s, u"key = v"_s, u"{"_s, u"}"_s, u"FROM "_s, u"\\"_s,
    };
    const QStringList languages{"json", "yaml", "sql", "shell", "markdown", "xml", "css", "dockerfile", "regex",
                                "python", "javascript"};
    // The standard fixes the output of mt19937 for a given seed, so each run builds the same texts
    // and a failure can be repeated.
    std::mt19937 random(7);
    for (const QString &language : languages) {
        for (int soup = 0; soup < 4; ++soup) {
            QString text;
            // Stops after the fragment that reaches 1500 units, so no fragment is cut off at the
            // end.
            while (text.size() < 1500)
                text += fragments[qsizetype(random() % fragments.size())];
            SCOPED_TRACE((language + u' ' + QString::number(soup)).toStdString());
            expectSamePaint(text, language);
        }
    }
}

TEST(CodeColourMapTest, NothingOverTheByteLimit)
{
    const QString text = QString::fromUtf8("\"é\" 1"); // 6 bytes, 5 code units
    // The limit counts UTF-8 bytes, not code units, and a text exactly at the limit is still
    // coloured. If units were counted, the 5 below would let this text through.
    EXPECT_FALSE(CodeColourMap::build(text, u"python", 6).isEmpty());
    EXPECT_TRUE(CodeColourMap::build(text, u"python", 5).isEmpty());
    // The highlighter must refuse at the same limit, or the empty map would no longer match its
    // tokens.
    expectSamePaint(text, "python", 5);
}

TEST(CodeColourMapTest, RunsAreCutAtTheRangeAndMarkEnclosedUnits)
{
    // x = "hello" 42 # c: the string at 4..11, the number at 12..14, the comment from 15 on.
    const QString text = u"x = \"hello\" 42 # c"_s;
    const CodeColourMap map = CodeColourMap::build(text, u"python", limit);
    using Run = CodeColourMap::Run;
    struct Case {
        qsizetype start, end;
        QList<Run> runs;
    };
    // A run is reported only as far as it lies within the range: 6 to 13 keeps five units of the
    // string, from 6 to 10, and only the first digit of 42. Bounds outside the text are pulled in,
    // so -5 to 5 gives the opening quote alone, and an empty range gives no runs.
    const std::vector<Case> cases{
        {6, 13, {{6, 5, R::String}, {12, 1, R::Number}}},
        {0, 4, {}},
        {5, 6, {{5, 1, R::String}}},
        {13, 100, {{13, 1, R::Number}}},
        {-5, 5, {{4, 1, R::String}}},
        {9, 9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(map.runs(c.start, c.end), c.runs);
    }
    // Both quotes of the string count as enclosed. The number at 12 has a role but is not
    // enclosed, so the mark cannot be derived from whether a unit is coloured.
    EXPECT_TRUE(map.enclosedAt(4));
    EXPECT_TRUE(map.enclosedAt(10));
    EXPECT_FALSE(map.enclosedAt(12));
    EXPECT_FALSE(map.enclosedAt(11));
    EXPECT_EQ(map.roleAt(11), std::nullopt);
    // Positions just past either end of the text are valid questions and answer with no role.
    EXPECT_EQ(map.roleAt(text.size()), std::nullopt);
    EXPECT_EQ(map.roleAt(-1), std::nullopt);
}

TEST(CodeColourMapTest, TakesHalfAByteAUnit)
{
    // Two units share a byte, and an odd count is rounded up: 5 and 6 units both take 3 bytes,
    // 200001 take 100001.
    for (const qsizetype units : {qsizetype(5), qsizetype(6), qsizetype(200001)}) {
        SCOPED_TRACE(units);
        QString text = u"1"_s.repeated(units);
        // A limit of 1048576 bytes lets the longest text through.
        const CodeColourMap map = CodeColourMap::build(text, u"c", 1 << 20);
        ASSERT_FALSE(map.isEmpty());
        EXPECT_EQ(map.byteSize(), (units + 1) / 2);
        // With an odd count the last unit has a byte to itself, which is where a rounding mistake
        // would show.
        EXPECT_EQ(map.roleAt(units - 1), R::Number);
    }
}

} // namespace colourmaptest
} // namespace vanto
