/*
 * Checks JSON text with a recursive descent parser and rewrites it from the tokens found. The text
 * is parsed as UTF-8 bytes; the parser records each token as a slice of those bytes, without
 * whitespace, and stops at the first error, whose place becomes the failure. Only when the whole
 * document has parsed are the tokens written out again, joined directly or with line breaks and
 * indentation, under a byte limit. Numbers and strings are copied as spelled, so no precision,
 * escape or key order is lost.
 */
#include "core/Preview/CodeJSON.h"

#include "core/Preview/GraphemeClusters.h"

#include <QByteArray>

#include <vector>

namespace vanto::CodeJSON {

namespace {

// Bounds the recursion of value(), and so the stack. The outermost value has depth 0, so a value
// inside 512 nested arrays is still accepted.
constexpr int maximumDepth = 512;

// A slice of the parsed bytes, in byte offsets. Strings keep their quotes and are at least two
// bytes long, so a token of one byte that is a bracket, comma or colon is always structure.
struct Token {
    qsizetype offset;
    qsizetype length;
};

// Keeps a bare pointer to the bytes, so the array must outlive the parser unchanged. Every parsing
// method moves m_position forward only and, on failure, leaves it where the error is reported.
class Parser {
public:
    explicit Parser(const QByteArray &bytes)
        : m_data(bytes.constData())
        , m_size(bytes.size())
    {
    }

    // False on the first error; position() is where it stopped.
    bool parseDocument()
    {
        if (!value(0))
            return false;
        // Anything but whitespace after the value is an error, which also rejects an empty
        // remainder of a number: in 01 the 0 is a number and parsing stops at offset 1.
        space();
        return m_position == m_size;
    }

    qsizetype position() const { return m_position; }
    const std::vector<Token> &tokens() const { return m_tokens; }

    CodeJSONError error() const
    {
        const qsizetype o = m_position;
        qint64 line = 1;
        qsizetype start = 0;
        for (qsizetype i = 0; i < o; ++i) {
            if (m_data[i] == '\n') {
                ++line;
                start = i + 1;
            }
        }
        const QString piece = QString::fromUtf8(m_data + start, o - start);
        return {o, line, 1 + GraphemeClusters::count(piece)};
    }

private:
    bool atEnd() const { return m_position >= m_size; }
    char current() const { return m_data[m_position]; }

    void record(qsizetype from) { m_tokens.push_back({from, m_position - from}); }

    void space()
    {
        while (m_position < m_size) {
            const char c = m_data[m_position];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return;
            ++m_position;
        }
    }

    // On a mismatch the whitespace stays consumed, so the error points at the unexpected byte and
    // not at the gap before it.
    bool token(char expected)
    {
        space();
        if (atEnd() || current() != expected)
            return false;
        ++m_position;
        record(m_position - 1);
        return true;
    }

    static bool isHex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    // Checks escapes without decoding them; the token holds the string as written, quotes
    // included.
    bool string()
    {
        space();
        if (atEnd() || current() != '"')
            return false;
        const qsizetype from = m_position;
        ++m_position;
        while (true) {
            if (atEnd())
                return false;
            // Unsigned, because the bytes of non-ASCII characters could otherwise be negative and
            // be taken for control characters below.
            const auto c = static_cast<unsigned char>(m_data[m_position++]);
            if (c == '"')
                break;
            if (c < 0x20)
                return false; // just after the control character
            if (c == '\\') {
                if (atEnd())
                    return false;
                const char escape = m_data[m_position++];
                switch (escape) {
                case '"': case '/': case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
                    break;
                case 'u':
                    for (int i = 0; i < 4; ++i) {
                        if (atEnd() || !isHex(current()))
                            return false;
                        ++m_position;
                    }
                    break;
                default:
                    return false; // just after the wrong letter
                }
            }
        }
        record(from);
        return true;
    }

    // Looks at no byte beyond the word: in truex the literal passes and the caller then fails at
    // the x.
    bool literal(const char *word)
    {
        const qsizetype from = m_position;
        for (const char *p = word; *p; ++p) {
            if (atEnd() || current() != *p)
                return false;
            ++m_position;
        }
        record(from);
        return true;
    }

    void digits()
    {
        while (!atEnd() && current() >= '0' && current() <= '9')
            ++m_position;
    }

    // Follows the JSON grammar: a leading zero stands alone, and a point or an exponent needs at
    // least one digit after it. So 1. and 1e+ fail just past their last byte, and +1 or .5 at
    // their first.
    bool number()
    {
        const qsizetype from = m_position;
        if (!atEnd() && current() == '-')
            ++m_position;
        if (atEnd())
            return false;
        if (current() == '0') {
            ++m_position;
        } else if (current() >= '1' && current() <= '9') {
            digits();
        } else {
            return false;
        }
        if (!atEnd() && current() == '.') {
            ++m_position;
            const qsizetype before = m_position;
            digits();
            if (m_position == before)
                return false;
        }
        if (!atEnd() && (current() == 'e' || current() == 'E')) {
            ++m_position;
            if (!atEnd() && (current() == '+' || current() == '-'))
                ++m_position;
            const qsizetype before = m_position;
            digits();
            if (m_position == before)
                return false;
        }
        record(from);
        return true;
    }

    // Dispatches on the first byte of the value. Containers call back in with a greater depth, and
    // their brackets, commas and colons are recorded in source order between the tokens of their
    // contents.
    bool value(int depth)
    {
        space();
        if (depth > maximumDepth || atEnd())
            return false;
        switch (current()) {
        case '"':
            return string();
        case '[':
            if (!token('['))
                return false;
            space();
            if (!atEnd() && current() == ']')
                return token(']');
            // The closing bracket is looked for only after a value, never after a comma, so a
            // trailing comma is an error.
            while (true) {
                if (!value(depth + 1))
                    return false;
                space();
                if (!atEnd() && current() == ']')
                    return token(']');
                if (!token(','))
                    return false;
            }
        case '{':
            if (!token('{'))
                return false;
            space();
            if (!atEnd() && current() == '}')
                return token('}');
            while (true) {
                if (!string() || !token(':') || !value(depth + 1))
                    return false;
                space();
                if (!atEnd() && current() == '}')
                    return token('}');
                if (!token(','))
                    return false;
            }
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
    std::vector<Token> m_tokens;
};

// Appends pieces while the output stays within the limit.
class Output {
public:
    explicit Output(qint64 limit)
        : m_limit(limit)
    {
    }
    // Takes a piece whole or not at all; reaching the limit exactly is allowed.
    bool append(const char *data, qsizetype length)
    {
        if (qint64(m_bytes.size()) + length > m_limit)
            return false;
        m_bytes.append(data, length);
        return true;
    }
    // Starts a new line with two spaces per level, so level 2 costs 5 bytes; all of them are
    // checked before the first is written.
    bool indent(int level)
    {
        const qsizetype length = 1 + 2 * qsizetype(level);
        if (qint64(m_bytes.size()) + length > m_limit)
            return false;
        m_bytes.append('\n');
        m_bytes.append(2 * qsizetype(level), ' ');
        return true;
    }
    void reserve(qsizetype size) { m_bytes.reserve(size); }
    QByteArray &bytes() { return m_bytes; }

private:
    qint64 m_limit;
    QByteArray m_bytes;
};

} // namespace

Result<QString, CodeJSONFailure> process(const QString &text, CodeJSONAction action, qint64 outputByteLimit)
{
    using R = Result<QString, CodeJSONFailure>;
    const QByteArray bytes = text.toUtf8();
    Parser parser(bytes);
    if (!parser.parseDocument())
        return R::failure(parser.error());
    if (action == CodeJSONAction::Validate)
        return R::success(text);

    const std::vector<Token> &tokens = parser.tokens();
    const char *data = bytes.constData();
    Output out(outputByteLimit);
    // Only a first guess at the size, held to the limit; deeply indented output may still grow
    // past twice the input.
    out.reserve(std::min<qint64>(outputByteLimit, qint64(bytes.size()) * (action == CodeJSONAction::Format ? 2 : 1)));
    const auto tooLarge = [] { return R::failure(CodeJSONLimitError::OutputTooLarge); };

    if (action == CodeJSONAction::Minify) {
        for (const Token &token : tokens) {
            if (!out.append(data + token.offset, token.length))
                return tooLarge();
        }
        return R::success(QString::fromUtf8(out.bytes()));
    }

    // The level rises after an opening bracket and falls before a closing one, so a closing
    // bracket lines up with the line that opened it. In {"a":[1]} the key is indented by 2 spaces,
    // the 1 by 4, the ] by 2 and the } by none.
    int level = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        const char first = data[token.offset];
        const bool single = token.length == 1;
        bool ok = true;
        if (single && (first == '{' || first == '[')) {
            ok = out.append(&first, 1);
            ++level;
            // Looks ahead so that an empty container stays together as {} or []; the closing
            // branch makes the matching check backwards, and the two must agree.
            if (ok && i + 1 < tokens.size()) {
                const Token &next = tokens[i + 1];
                const char n = data[next.offset];
                if (!(next.length == 1 && (n == '}' || n == ']')))
                    ok = out.indent(level);
            }
        } else if (single && (first == '}' || first == ']')) {
            --level;
            const Token *previous = i > 0 ? &tokens[i - 1] : nullptr;
            const bool opensRightBefore = previous && previous->length == 1
                && (data[previous->offset] == '{' || data[previous->offset] == '[');
            if (!opensRightBefore)
                ok = out.indent(level);
            ok = ok && out.append(&first, 1);
        } else if (single && first == ',') {
            ok = out.append(",", 1) && out.indent(level);
        } else if (single && first == ':') {
            ok = out.append(": ", 2);
        } else {
            ok = out.append(data + token.offset, token.length);
        }
        if (!ok)
            return tooLarge();
    }
    return R::success(QString::fromUtf8(out.bytes()));
}

} // namespace vanto::CodeJSON
