#include "core/TextEditor/CodeJSON.h"

#include "core/Preview/GraphemeClusters.h"
#include "core/TextEditor/TextMeasure.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vanto::CodeJSON {

namespace {

// The grammar works on the text's code units: every unit that matters is ASCII, and any other
// unit stands for the bytes of its character, so offsets turn into UTF-8 bytes only on error.

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

class Parser {
public:
    explicit Parser(QStringView text)
        : m_text(text)
        , m_data(reinterpret_cast<const char16_t *>(text.utf16()))
        , m_size(text.size())
    {
    }

    // False on the first error; error() tells where.
    bool parseDocument()
    {
        if (!value())
            return false;
        space();
        return m_position == m_size;
    }

    CodeJSONError error() const
    {
        // After a wrong escape letter outside ASCII, a parser of the UTF-8 bytes stops inside that
        // letter's bytes, after its first one, which reads back as one replacement character.
        const qsizetype o = m_insideCharacter ? m_position - 1 : m_position;
        qint64 line = 1;
        qsizetype start = 0;
        for (qsizetype i = 0; i < o; ++i) {
            if (m_data[i] == u'\n') {
                ++line;
                start = i + 1;
            }
        }
        const qint64 extra = m_insideCharacter ? 1 : 0;
        return {utf8Length(m_text.first(o)) + extra, line,
                1 + GraphemeClusters::count(m_text.sliced(start, o - start)) + extra};
    }

private:
    bool atEnd() const { return m_position >= m_size; }
    char16_t current() const { return m_data[m_position]; }

    void space()
    {
        while (m_position < m_size && isSpace(m_data[m_position]))
            ++m_position;
    }

    bool token(char16_t expected)
    {
        space();
        if (atEnd() || current() != expected)
            return false;
        ++m_position;
        return true;
    }

    static bool isHex(char16_t c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }

    bool string()
    {
        space();
        if (atEnd() || current() != u'"')
            return false;
        ++m_position;
        while (true) {
            if (atEnd())
                return false;
            const char16_t c = m_data[m_position++];
            if (c == u'"')
                return true;
            if (c < 0x20)
                return false; // just after the control character
            if (c != u'\\')
                continue;
            if (atEnd())
                return false;
            const char16_t escape = m_data[m_position++];
            switch (escape) {
            case u'"': case u'/': case u'\\': case u'b': case u'f': case u'n': case u'r': case u't':
                break;
            case u'u':
                for (int i = 0; i < 4; ++i) {
                    if (atEnd() || !isHex(current()))
                        return false;
                    ++m_position;
                }
                break;
            default:
                m_insideCharacter = escape >= 0x80;
                return false; // just after the wrong letter
            }
        }
    }

    bool literal(const char *word)
    {
        for (const char *p = word; *p; ++p) {
            if (atEnd() || current() != char16_t(*p))
                return false;
            ++m_position;
        }
        return true;
    }

    void digits()
    {
        while (!atEnd() && current() >= u'0' && current() <= u'9')
            ++m_position;
    }

    bool number()
    {
        if (!atEnd() && current() == u'-')
            ++m_position;
        if (atEnd())
            return false;
        if (current() == u'0') {
            ++m_position;
        } else if (current() >= u'1' && current() <= u'9') {
            digits();
        } else {
            return false;
        }
        if (!atEnd() && current() == u'.') {
            ++m_position;
            const qsizetype before = m_position;
            digits();
            if (m_position == before)
                return false;
        }
        if (!atEnd() && (current() == u'e' || current() == u'E')) {
            ++m_position;
            if (!atEnd() && (current() == u'+' || current() == u'-'))
                ++m_position;
            const qsizetype before = m_position;
            digits();
            if (m_position == before)
                return false;
        }
        return true;
    }

    // One value, containers included. Open containers live on a stack of their own rather than
    // on the call stack, so that any depth the input limit lets through is parsed.
    bool value()
    {
        std::vector<char16_t> open;
        while (true) {
            space();
            if (atEnd())
                return false;
            switch (current()) {
            case u'"':
                if (!string())
                    return false;
                break;
            case u'[':
            case u'{': {
                const char16_t opening = current();
                const char16_t closing = opening == u'[' ? u']' : u'}';
                ++m_position;
                space();
                if (!atEnd() && current() == closing) {
                    ++m_position;
                    break;
                }
                open.push_back(opening);
                if (opening == u'{' && (!string() || !token(u':')))
                    return false;
                continue; // the first member's value
            }
            case u't':
                if (!literal("true"))
                    return false;
                break;
            case u'f':
                if (!literal("false"))
                    return false;
                break;
            case u'n':
                if (!literal("null"))
                    return false;
                break;
            default:
                if (!number())
                    return false;
                break;
            }
            // A value ended: close what it ended, or go on to the next member.
            while (true) {
                if (open.empty())
                    return true;
                space();
                const char16_t closing = open.back() == u'[' ? u']' : u'}';
                if (!atEnd() && current() == closing) {
                    ++m_position;
                    open.pop_back();
                    continue;
                }
                if (!token(u','))
                    return false;
                if (open.back() == u'{' && (!string() || !token(u':')))
                    return false;
                break;
            }
        }
    }

    QStringView m_text;
    const char16_t *m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
    bool m_insideCharacter = false;
};

struct Token {
    qsizetype offset;
    qsizetype length;
};

// Reads the tokens of text that the parser accepted, without checking it again: the printers
// walk the text a second time instead of keeping a list of every token.
class Tokens {
public:
    explicit Tokens(QStringView text)
        : m_data(reinterpret_cast<const char16_t *>(text.utf16()))
        , m_size(text.size())
    {
    }

    std::optional<Token> next()
    {
        while (m_position < m_size && isSpace(m_data[m_position]))
            ++m_position;
        if (m_position >= m_size)
            return std::nullopt;
        const qsizetype from = m_position;
        const char16_t c = m_data[m_position++];
        if (c == u'"') {
            while (m_position < m_size) {
                const char16_t d = m_data[m_position++];
                if (d == u'\\')
                    ++m_position;
                else if (d == u'"')
                    break;
            }
        } else if (!isStructural(c)) {
            while (m_position < m_size && !isSpace(m_data[m_position]) && !isStructural(m_data[m_position]))
                ++m_position;
        }
        return Token{from, m_position - from};
    }

private:
    static bool isStructural(char16_t c)
    {
        return c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u',' || c == u':';
    }

    const char16_t *m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
};

// Appends pieces while the output stays within the limit, counted in UTF-8 bytes; or only
// counts them, to learn the output's size before any of it is made.
class Output {
public:
    Output(qint64 limit, std::optional<qsizetype> reserve)
        : m_limit(limit)
        , m_writes(reserve.has_value())
    {
        if (reserve)
            m_text.reserve(*reserve);
    }
    bool append(QStringView piece, bool ascii)
    {
        const qint64 bytes = ascii ? piece.size() : utf8Length(piece);
        if (m_bytes + bytes > m_limit)
            return false;
        m_bytes += bytes;
        m_units += piece.size();
        if (m_writes)
            m_text.append(piece);
        return true;
    }
    bool indent(qsizetype level)
    {
        static const QString spaces(1024, u' ');
        qsizetype width = 2 * level;
        if (m_bytes + 1 + width > m_limit)
            return false;
        m_bytes += 1 + width;
        m_units += 1 + width;
        if (!m_writes)
            return true;
        m_text.append(u'\n');
        while (width > 0) {
            const qsizetype part = std::min(width, spaces.size());
            m_text.append(QStringView(spaces).first(part));
            width -= part;
        }
        return true;
    }
    qsizetype units() const { return m_units; }
    QString &text() { return m_text; }

private:
    qint64 m_limit;
    bool m_writes;
    qint64 m_bytes = 0;
    qsizetype m_units = 0;
    QString m_text;
};

} // namespace

Result<QString, CodeJSONFailure> process(const QString &text, CodeJSONAction action, qint64 outputByteLimit)
{
    using R = Result<QString, CodeJSONFailure>;
    Parser parser(text);
    if (!parser.parseDocument())
        return R::failure(parser.error());
    if (action == CodeJSONAction::Validate)
        return R::success(text);

    const QStringView view(text);
    const auto piece = [view](const Token &t) { return view.sliced(t.offset, t.length); };
    // Only strings may hold characters outside ASCII.
    const auto isString = [view](const Token &t) { return view[t.offset] == u'"'; };
    const auto isOpening = [view](const Token &t) { return t.length == 1 && (view[t.offset] == u'{' || view[t.offset] == u'['); };
    const auto isClosing = [view](const Token &t) { return t.length == 1 && (view[t.offset] == u'}' || view[t.offset] == u']'); };

    // False once the output would pass the limit.
    const auto write = [&](Output &out) {
        Tokens tokens(view);
        if (action == CodeJSONAction::Minify) {
            while (const auto token = tokens.next()) {
                if (!out.append(piece(*token), !isString(*token)))
                    return false;
            }
            return true;
        }
        qsizetype level = 0;
        std::optional<Token> previous;
        std::optional<Token> current = tokens.next();
        while (current) {
            const std::optional<Token> following = tokens.next();
            const Token &token = *current;
            const char16_t first = view[token.offset].unicode();
            bool ok = true;
            if (isOpening(token)) {
                ok = out.append(piece(token), true);
                ++level;
                if (ok && following && !isClosing(*following))
                    ok = out.indent(level);
            } else if (isClosing(token)) {
                --level;
                if (!(previous && isOpening(*previous)))
                    ok = out.indent(level);
                ok = ok && out.append(piece(token), true);
            } else if (token.length == 1 && first == u',') {
                ok = out.append(u",", true) && out.indent(level);
            } else if (token.length == 1 && first == u':') {
                ok = out.append(u": ", true);
            } else {
                ok = out.append(piece(token), !isString(token));
            }
            if (!ok)
                return false;
            previous = current;
            current = following;
        }
        return true;
    };

    // Counted first: an output past the limit is refused before any of it is made, and one
    // within it is made in a string of its exact size.
    Output counted(outputByteLimit, std::nullopt);
    if (!write(counted))
        return R::failure(CodeJSONLimitError::OutputTooLarge);
    Output out(outputByteLimit, counted.units());
    write(out);
    return R::success(std::move(out.text()));
}

} // namespace vanto::CodeJSON
