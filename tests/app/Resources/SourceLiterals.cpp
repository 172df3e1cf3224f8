/*
 * Turns C++ source bytes into a list of string literals, with escapes decoded and adjacent
 * literals joined, and keeps the code between them as each literal's gap. One lexer makes one
 * pass; its helpers share the cursor m_i and the line counter m_line, so each read or skip moves
 * the cursor past what it consumed. Two pattern checks then work on the results, one on a
 * literal's decoded text and one on its gap, which lets a caller pair a key with the default text
 * written after it.
 */
#include "tests/app/Resources/SourceLiterals.h"

#include <QRegularExpression>

#include <cstring>
#include <string>

namespace vanto::test {

namespace {

// Refers to the caller's bytes rather than copying them, so the array must outlive the lexer. The
// cursor and the collected literals are not reset, so one object serves for one run.
class Lexer {
public:
    explicit Lexer(const QByteArray &source)
        : m_s(source)
    {
    }

    QList<SourceLiteral> run()
    {
        // The first literal's gap begins at the start of the source; each later one begins where
        // the previous literal ended, so comments between literals are part of the gap.
        qsizetype gapStart = 0;
        while (m_i < m_s.size()) {
            // Comments and character literals are skipped before strings are looked for, or a
            // quote inside either of them would open a false string.
            if (skipCommentOrSpace())
                continue;
            const char c = m_s.at(m_i);
            if (c == '\'') {
                skipCharLiteral();
                continue;
            }
            qsizetype prefix = 0;
            bool raw = false;
            if (stringStart(prefix, raw)) {
                SourceLiteral literal;
                literal.gap = QString::fromUtf8(m_s.mid(gapStart, m_i - gapStart));
                literal.line = m_line;
                // Pieces are gathered as bytes and decoded once at the end, because one character
                // may be spread over several \x escapes.
                std::string bytes;
                for (;;) {
                    // Moves from the prefix to the quote, where both readers expect the cursor.
                    // stringStart() sets prefix and raw anew for each adjacent piece, so plain and
                    // raw pieces can be joined.
                    m_i += prefix;
                    if (raw)
                        readRaw(bytes);
                    else
                        readQuoted(bytes);
                    // Adjacent literals are one.
                    const qsizetype save = m_i;
                    const int saveLine = m_line;
                    while (m_i < m_s.size() && skipCommentOrSpace()) {
                    }
                    if (!(m_i < m_s.size() && stringStart(prefix, raw))) {
                        // What was skipped in search of another piece belongs to the next gap. The
                        // line goes back together with the cursor, or those newlines would be
                        // counted twice.
                        m_i = save;
                        m_line = saveLine;
                        break;
                    }
                }
                literal.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
                m_literals.append(literal);
                gapStart = m_i;
                continue;
            }
            ++m_i;
        }
        return m_literals;
    }

private:
    // Whether the source continues with `text` at m_i (without copying it).
    bool ahead(const char *text) const
    {
        // The length test comes first, so the comparison never reads past the end of the source.
        const qsizetype length = qsizetype(std::strlen(text));
        return m_i + length <= m_s.size() && std::memcmp(m_s.constData() + m_i, text, size_t(length)) == 0;
    }

    // Consumes one newline, one blank or one comment and tells whether it moved; callers loop over
    // it. The cursor must be inside the source on entry.
    bool skipCommentOrSpace()
    {
        if (m_s.at(m_i) == '\n') {
            ++m_line;
            ++m_i;
            return true;
        }
        if (m_s.at(m_i) == ' ' || m_s.at(m_i) == '\t' || m_s.at(m_i) == '\r') {
            ++m_i;
            return true;
        }
        if (ahead("//")) {
            // Stops on the newline without taking it, so that the next call counts the line.
            while (m_i < m_s.size() && m_s.at(m_i) != '\n')
                ++m_i;
            return true;
        }
        if (ahead("/*")) {
            const qsizetype end = m_s.indexOf("*/", m_i + 2);
            const qsizetype stop = end < 0 ? m_s.size() : end + 2;
            m_line += int(m_s.mid(m_i, stop - m_i).count('\n'));
            m_i = stop;
            return true;
        }
        return false;
    }

    // The cast matters: std::isalnum is undefined for negative values, which the bytes of
    // non-ASCII text can be where char is signed.
    static bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // A string literal starts here: an optional encoding prefix (u8, u, U, L), an optional R,
    // then a quote; never in the middle of an identifier.
    bool stringStart(qsizetype &prefix, bool &raw) const
    {
        if (m_i > 0 && identifierChar(m_s.at(m_i - 1)))
            return false;
        const char c = m_s.at(m_i);
        if (c != '"' && c != 'u' && c != 'U' && c != 'L' && c != 'R')
            return false;
        // Each entry ends in the quote, so a prefix counts only when a string really follows. For
        // u8R" the length is 4 and prefix becomes 3, the distance to the quote.
        for (const char *p : {"u8R\"", "uR\"", "UR\"", "LR\"", "R\"", "u8\"", "u\"", "U\"", "L\"", "\""}) {
            if (ahead(p)) {
                raw = std::strchr(p, 'R') != nullptr;
                prefix = qsizetype(std::strlen(p)) - 1;
                return true;
            }
        }
        return false;
    }

    void skipCharLiteral()
    {
        // A digit separator (1'000) is no literal.
        qsizetype start = m_i;
        // From the quote in 1'000 this walks back to the digit 1, so only the quote is stepped
        // over. From L'a' it reaches a letter, and the literal is skipped whole.
        while (start > 0 && (identifierChar(m_s.at(start - 1)) || m_s.at(start - 1) == '.'))
            --start;
        if (start < m_i && std::isdigit(static_cast<unsigned char>(m_s.at(start)))) {
            ++m_i;
            return;
        }
        ++m_i;
        while (m_i < m_s.size() && m_s.at(m_i) != '\'' && m_s.at(m_i) != '\n') {
            // Steps over the escaped character too, so the middle quote of '\'' does not end the
            // literal.
            if (m_s.at(m_i) == '\\')
                ++m_i;
            ++m_i;
        }
        ++m_i;
    }

    // Writes one code point as one to four bytes, by its range. U+2318 takes the three-byte branch
    // and becomes E2 8C 98.
    static void appendUtf8(std::string &out, char32_t code)
    {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    // Only counts the digits, up to `most`, and leaves the cursor to the caller. The result may be
    // 0.
    qsizetype hexDigits(qsizetype from, qsizetype most) const
    {
        qsizetype n = 0;
        while (n < most && from + n < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s.at(from + n))))
            ++n;
        return n;
    }

    void readQuoted(std::string &out)
    {
        ++m_i; // the opening quote
        while (m_i < m_s.size() && m_s.at(m_i) != '"') {
            const char c = m_s.at(m_i);
            if (c == '\n') // unterminated: stop at the line's end
                break;
            if (c != '\\') {
                out.push_back(c);
                ++m_i;
                continue;
            }
            // A backslash that is the last byte of the source stands for itself. The cursor may
            // then pass the end, which the callers' "less than size" tests allow for.
            const char e = m_i + 1 < m_s.size() ? m_s.at(m_i + 1) : '\\';
            m_i += 2;
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'u':
            case 'U': {
                const qsizetype n = hexDigits(m_i, e == 'u' ? 4 : 8);
                appendUtf8(out, char32_t(m_s.mid(m_i, n).toUInt(nullptr, 16)));
                m_i += n;
                break;
            }
            case 'x': {
                // A value below 0x100 is stored as a raw byte, so \xE2\x8C\x98 gives the three
                // bytes of U+2318; a larger value is encoded as a code point.
                const qsizetype n = hexDigits(m_i, 8);
                const uint value = m_s.mid(m_i, n).toUInt(nullptr, 16);
                if (value < 0x100)
                    out.push_back(char(value));
                else
                    appendUtf8(out, char32_t(value));
                m_i += n;
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // The cursor is already past the first digit, hence the m_i - 1. For \101 n
                    // reaches 3, the byte is 65, and the cursor moves on by the two remaining
                    // digits.
                    qsizetype n = 1;
                    while (n < 3 && m_i - 1 + n < m_s.size() && m_s.at(m_i - 1 + n) >= '0' && m_s.at(m_i - 1 + n) <= '7')
                        ++n;
                    out.push_back(char(m_s.mid(m_i - 1, n).toUInt(nullptr, 8)));
                    m_i += n - 1;
                } else {
                    out.push_back(e);
                }
            }
        }
        ++m_i; // the closing quote
    }

    void readRaw(std::string &out)
    {
        ++m_i; // the quote
        const qsizetype open = m_s.indexOf('(', m_i);
        if (open < 0) {
            m_i = m_s.size();
            return;
        }
        // The text between the quote and the parenthesis is the delimiter: R"x(...)x" ends only at
        // )x", so plain quotes inside the body do not close it. Without an end, the rest of the
        // source is the body.
        const QByteArray end = ')' + m_s.mid(m_i, open - m_i) + '"';
        const qsizetype close = m_s.indexOf(end, open + 1);
        const qsizetype stop = close < 0 ? m_s.size() : close;
        const QByteArray body = m_s.mid(open + 1, stop - open - 1);
        out.append(body.constData(), size_t(body.size()));
        m_line += int(body.count('\n'));
        m_i = close < 0 ? m_s.size() : close + end.size();
    }

    const QByteArray &m_s;
    qsizetype m_i = 0;
    int m_line = 1;
    QList<SourceLiteral> m_literals;
};

} // namespace

QList<SourceLiteral> sourceLiterals(const QByteArray &source)
{
    return Lexer(source).run();
}

bool looksLikeTextKey(const QString &text)
{
    // Tests the shape alone: "panel.reset_filters" passes and "undo" fails for want of a dot, but
    // a file name such as "en.json" passes as well.
    static const QRegularExpression shape(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+$"));
    return shape.match(text).hasMatch();
}

bool followsAsNextArgument(const SourceLiteral &second)
{
    // For L10n(QStringLiteral("some.key"), QStringLiteral("Undo")) the second gap is "),
    // QStringLiteral(", which matches. The pattern allows one closing parenthesis and one comma,
    // so a gap that holds a semicolon, a comment or another argument does not.
    static const QRegularExpression between(QStringLiteral(
        "^\\s*\\)?\\s*,\\s*(QStringLiteral|QLatin1String|QString::fromUtf8|QString::fromLatin1|QStringView|tr)?\\s*\\(?\\s*$"));
    return between.match(second.gap).hasMatch();
}

} // namespace vanto::test
