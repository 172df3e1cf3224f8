/*
 * Runs the highlighter on small texts and compares the role, place and length of each token,
 * mostly through a helper that turns tokens into readable strings. Further tests cover the byte
 * limit, very long strings and the role colours. A last group checks the UTF-8 length helpers
 * against Qt's own encoding, since limits are given in bytes while tokens are placed in UTF-16
 * units.
 */
#include "core/TextEditor/CodeSyntaxHighlighter.h"
#include "core/TextEditor/TextMeasure.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

using R = CodeTokenRole;
constexpr qint64 limit = 250000;

// The tokens as "role:text" in result order, to read the cases at a glance.
QStringList tokenTexts(const QString &text, const QString &language, qint64 byteLimit = limit)
{
    // Indexed by the numeric value of the role, so the order here must follow the order of the
    // enumerators.
    static const char *const names[] = {"comment", "keyword", "string", "number", "symbol", "literal"};
    QStringList out;
    for (const CodeSyntaxToken &token : CodeSyntaxHighlighter::tokens(text, language, byteLimit))
        out << QString::fromLatin1(names[int(token.role)]) + u':' + text.mid(token.location, token.length);
    return out;
}

TEST(CodeSyntaxHighlighterTest, RuleTablesAndOverlaps)
{
    struct Case {
        QString language;
        QString text;
        QStringList tokens;
    };
    // Tokens are expected in the order the highlighter returns them, which is not text order: in
    // the JavaScript case the comment at the end comes first. In the python case a # after code
    // starts no comment, while one at the start of a line does, and the token takes in the
    // indentation before it. The json case tells keys from values by the colon, even across a line
    // break.
    const std::vector<Case> cases{
        {"plain-text", "let x = 1", {}},
        {"", "let x = 1", {}},
        {"cobol", "let x = 1", {}},
        {" JavaScript ", "let x = 1 // 2", {"comment:// 2", "keyword:let", "number:1"}},
        // The "//" inside the string matches to the end of its line and is dropped with it.
        {"c", "a = \"7 // x\"; /* 6 */\n/* 8\n9 */ 10", {"string:\"7 // x\"", "comment:/* 8\n9 */", "number:6", "number:10"}},
        {"swift", "Class class None", {"keyword:class", "keyword:None"}},
        {"python", "x = 1 # not a comment\n  # yes 2", {"comment:  # yes 2", "number:1"}},
        {"sql", "SELECT '--x'\n-- it's\nfrom t 'a'",
         {"string:'--x'", "comment:-- it's", "keyword:SELECT", "keyword:from"}},
        {"json", "{\"key\" \n : [\"v\", TRUE, 2], \"k2\": Null}",
         {"symbol:\"key\"", "string:\"v\"", "symbol:\"k2\"", "literal:TRUE", "literal:Null", "number:2"}},
        {"shell", "sudo apt-get install -y $HOME ${X}",
         {"literal:$HOME", "literal:${X}", "symbol:-get", "symbol:-y", "keyword:sudo apt-get"}},
        {"markdown", "# Head `code`\n## See [a](b)",
         {"string:`code`", "symbol:## See [a](b)", "keyword:[a](b)"}},
        {"regex", "(\\d+)\\w[a-z]", {"string:(\\d+)", "keyword:\\w", "symbol:[a-z]"}},
        {"html", "<a href=\"x\">t</a>", {"string:\"x\"", "symbol:<a", "symbol:>", "symbol:</a", "symbol:>", "keyword:href"}},
        {"css", "/* c */\ncolor: #fff;", {"comment:/* c */", "symbol:color", "literal:#fff"}},
        {"yaml", "name: \"x\" # c\nok: yes", {"string:\"x\"", "symbol:name", "symbol:ok", "literal:yes"}},
        {"dockerfile", "FROM node:18\nRUN x", {"keyword:FROM", "keyword:RUN", "number:18"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokenTexts(c.text, c.language), c.tokens) << c.language.toStdString() << ": " << c.text.toStdString();
}

TEST(CodeSyntaxHighlighterTest, LongerEnclosingTokenWinsAtTheSameStart)
{
    // Both the line comment and the block comment start at 0; the longer one is kept.
    EXPECT_EQ(tokenTexts("//* a */ b\nc", "c"), (QStringList{"comment://* a */ b"}));
}

TEST(CodeSyntaxHighlighterTest, ByteLimitCountsUTF8WhileRangesCountUTF16)
{
    const QString text = QString::fromUtf8("\"é\" 1"); // 6 bytes, 5 code units
    const auto tokens = CodeSyntaxHighlighter::tokens(text, u"python", 6);
    ASSERT_EQ(tokens.size(), 2);
    // The string is 4 bytes but 3 code units long, so the number after the space stands at 4, not
    // 5.
    EXPECT_EQ(tokens[0], (CodeSyntaxToken{0, 3, R::String}));
    EXPECT_EQ(tokens[1], (CodeSyntaxToken{4, 1, R::Number}));
    // One byte over the limit gives no tokens at all, rather than tokens for the part that fits.
    EXPECT_TRUE(CodeSyntaxHighlighter::tokens(text, u"python", 5).isEmpty());
}

TEST(CodeSyntaxHighlighterTest, VeryLongStringsStayOneToken)
{
    const QString plain = "x = \"" + QString(240000, u'a') + "\" 1";
    auto tokens = CodeSyntaxHighlighter::tokens(plain, u"javascript", 1 << 20);
    ASSERT_EQ(tokens.size(), 2);
    // The opening quote stands at 4, and the length is the 240000 letters plus both quotes.
    EXPECT_EQ(tokens[0], (CodeSyntaxToken{4, 240002, R::String}));
    EXPECT_EQ(tokens[1].role, R::Number);

    QString escaped = "{\"";
    // Each round adds an escaped quote, which must not end the key.
    for (int i = 0; i < 60000; ++i)
        escaped += "ab\\\"";
    escaped += "\": 1}";
    tokens = CodeSyntaxHighlighter::tokens(escaped, u"json", 1 << 20);
    ASSERT_EQ(tokens.size(), 2);
    // The key is everything except the opening brace and the four units ": 1}" after the closing
    // quote, hence the size less 5. The other token is the number.
    EXPECT_EQ(tokens[0], (CodeSyntaxToken{1, escaped.size() - 5, R::Symbol}));
}

TEST(CodeSyntaxHighlighterTest, RoleColours)
{
    // Comments have no colour of their own here, so the result tests false instead of holding
    // three components.
    EXPECT_FALSE(codeTokenRoleColor(R::Comment, true));
    EXPECT_EQ(codeTokenRoleColor(R::Keyword, true), (std::array<double, 3>{0.78, 0.58, 0.92}));
    EXPECT_EQ(codeTokenRoleColor(R::Literal, false), (std::array<double, 3>{0.7, 0.14, 0.3}));
}

} // namespace
} // namespace vanto

namespace vanto {
namespace {

TEST(TextMeasureTest, UTF8LengthMatchesTheEncoding)
{
    // The 31 letters put the two halves of the emoji at indexes 31 and 32, on either side of a
    // multiple of 32, where a count made in blocks could split the pair.
    const QString pairAcrossBlocks = QString(31, u'a') + QString::fromUtf8("😀") + QString(40, u'\u00e9');
    const QStringList texts{"", "a", QString::fromUtf8("é€😀"), pairAcrossBlocks, QString(100, QChar(0x4E2D))};
    for (const QString &text : texts) {
        EXPECT_EQ(utf8Length(text), text.toUtf8().size()) << text.toStdString();
        EXPECT_FALSE(utf8LengthExceeds(text, text.toUtf8().size()));
        // The limit itself is still allowed and one byte less is not. For the empty text this asks
        // about -1, which a length of 0 exceeds.
        EXPECT_TRUE(utf8LengthExceeds(text, text.toUtf8().size() - 1));
    }
    // An unpaired surrogate counts as the replacement character it becomes.
    EXPECT_EQ(utf8Length(QString(QChar(0xD800)) + u'x'), 4);
}

} // namespace
} // namespace vanto
