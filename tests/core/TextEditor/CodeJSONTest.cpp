/*
 * Checks CodeJSON::process through two helpers: errorOf validates and returns where the text
 * broke, run returns the output or a marker for failure. The cases fix the error positions, the
 * exact output, very deep nesting and the byte at which the limit sets in.
 */
#include "core/TextEditor/CodeJSON.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace vanto {
namespace {

// Far above the size of every output that is made with it.
constexpr qint64 noLimit = 1 << 30;

// Gives nothing for valid text. A limit error here would make std::get throw, so the test would
// fail instead of passing it off as a syntax error.
std::optional<CodeJSONError> errorOf(const QString &text)
{
    const auto result = CodeJSON::process(text, CodeJSONAction::Validate, noLimit);
    if (result.hasValue())
        return std::nullopt;
    return std::get<CodeJSONError>(result.error());
}

// The marker is not JSON, so it cannot be mistaken for a result.
QString run(const QString &text, CodeJSONAction action, qint64 limit = noLimit)
{
    const auto result = CodeJSON::process(text, action, limit);
    return result.hasValue() ? result.value() : QStringLiteral("<failed>");
}

TEST(CodeJSONTest, ErrorsReportByteOffsetLineAndColumn)
{
    struct Case {
        QString text;
        std::optional<CodeJSONError> error;
    };
    const std::vector<Case> cases{
        {"", CodeJSONError{0, 1, 1}},
        {" \n\t", CodeJSONError{3, 2, 2}},
        {"[1,2,]", CodeJSONError{5, 1, 6}},
        {"01", CodeJSONError{1, 1, 2}},
        {"-x", CodeJSONError{1, 1, 2}},
        {"1.", CodeJSONError{2, 1, 3}},
        {"1e", CodeJSONError{2, 1, 3}},
        {"1e+5", std::nullopt},
        {"-0.5E-3", std::nullopt},
        {"\"a\tb\"", CodeJSONError{3, 1, 4}},
        {"\"a\\xb\"", CodeJSONError{4, 1, 5}},
        {"\"\\u12G4\"", CodeJSONError{5, 1, 6}},
        {"[true,false,null]", std::nullopt},
        {"nul", CodeJSONError{3, 1, 4}},
        {"truex", CodeJSONError{4, 1, 5}},
        {"1 2", CodeJSONError{2, 1, 3}},
        {"{\"a\":1,\"a\":2}", std::nullopt},
        {"{1:2}", CodeJSONError{1, 1, 2}},
        {"[1,\r\n  x]", CodeJSONError{7, 2, 3}},
        {"[1,\r  x]", CodeJSONError{6, 1, 7}},        // a lone CR starts no line
        {QString::fromUtf8("[\"é\u0301\", x]"), CodeJSONError{9, 1, 7}}, // bytes, then characters
        {"{\"a\" 1}", CodeJSONError{5, 1, 6}},
        {"\"open", CodeJSONError{5, 1, 6}},
        {QString::fromUtf8("[\"\\é\"]"), CodeJSONError{4, 1, 5}}, // inside the é, after its first byte
        {QString::fromUtf8("\"\u00e9\u00e9\" x"), CodeJSONError{7, 1, 6}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text.toStdString();
}

TEST(CodeJSONTest, FormatAndMinifyKeepTokensAsWritten)
{
    EXPECT_EQ(run("[1,[],{}]", CodeJSONAction::Format), "[\n  1,\n  [],\n  {}\n]");
    EXPECT_EQ(run("[\n  1,\n  [],\n  {}\n]", CodeJSONAction::Minify), "[1,[],{}]");
    EXPECT_EQ(run(" {\"b\":{\"x\":[1.50e3,\"\\u00e9\"]},\"a\":null} ", CodeJSONAction::Format),
              "{\n  \"b\": {\n    \"x\": [\n      1.50e3,\n      \"\\u00e9\"\n    ]\n  },\n  \"a\": null\n}");
    EXPECT_EQ(run(" { \"b\" : [ 1.50e3 , \"\\u00e9\" ] } ", CodeJSONAction::Minify), "{\"b\":[1.50e3,\"\\u00e9\"]}");
    EXPECT_EQ(run(" 42 ", CodeJSONAction::Format), "42");
    EXPECT_EQ(run(" [1, 2] ", CodeJSONAction::Validate), " [1, 2] ");
}

// A parser that called itself for each level would run out of stack at these depths.
TEST(CodeJSONTest, DeepNestingIsParsedWithoutADepthLimit)
{
    const auto arrays = [](int depth, const QString &inside) {
        return QString(depth, u'[') + inside + QString(depth, u']');
    };
    QString objects;
    for (int i = 0; i < 100000; ++i)
        objects += QStringLiteral("{\"a\":");
    objects += u'1' + QString(100000, u'}');
    struct Case {
        QString text;
        std::optional<CodeJSONError> error;
    };
    // The fourth text has 400001 characters before the last bracket is cut off, so the input ends
    // at offset 400000, column 400001.
    const std::vector<Case> cases{
        {arrays(513, "1"), std::nullopt},
        {arrays(500000, ""), std::nullopt},
        {objects, std::nullopt},
        // Broken far down: the error stands where the input broke, not at a depth.
        {arrays(200000, "1").chopped(1), CodeJSONError{400000, 1, 400001}},
        {arrays(200000, "x"), CodeJSONError{200000, 1, 200001}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text.left(20).toStdString();

    // Indentation goes on past any fixed depth; an output over the limit is refused, not cut.
    const QStringList lines = run(arrays(600, "1"), CodeJSONAction::Format).split(u'\n');
    ASSERT_EQ(lines.size(), 1201);
    EXPECT_EQ(lines.at(600), QString(1200, u' ') + u'1');
    EXPECT_EQ(run(objects, CodeJSONAction::Minify), objects);
    // Indenting 100000 levels would take about 20 GB, so the limit has to stop the work while the
    // output is being written.
    const auto formatted = CodeJSON::process(objects, CodeJSONAction::Format, 2097152);
    ASSERT_FALSE(formatted.hasValue());
    EXPECT_TRUE(std::holds_alternative<CodeJSONLimitError>(formatted.error()));
}

TEST(CodeJSONTest, OutputLimitIsExact)
{
    const QString text = "{\"a\":[1,2]}";
    const QString formatted = run(text, CodeJSONAction::Format);
    // The limit counts UTF-8 bytes of the output, and an output of exactly that size is still
    // allowed.
    const qint64 bytes = formatted.toUtf8().size();
    EXPECT_EQ(run(text, CodeJSONAction::Format, bytes), formatted);
    const auto over = CodeJSON::process(text, CodeJSONAction::Format, bytes - 1);
    ASSERT_FALSE(over.hasValue());
    EXPECT_TRUE(std::holds_alternative<CodeJSONLimitError>(over.error()));
    // The text is minified already and plain ASCII, so the output is its own 11 bytes: a limit of
    // 11 passes and 10 fails.
    EXPECT_EQ(run(text, CodeJSONAction::Minify, text.size()), text);
    EXPECT_EQ(run(text, CodeJSONAction::Minify, text.size() - 1), "<failed>");
}

} // namespace
} // namespace vanto
