#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vanto {

enum class CodeTokenRole { Comment, Keyword, String, Number, Symbol, Literal };

// One coloured range, in UTF-16 code units of the text.
struct CodeSyntaxToken {
    qsizetype location = 0;
    qsizetype length = 0;
    CodeTokenRole role = CodeTokenRole::Comment;
    friend bool operator==(const CodeSyntaxToken &, const CodeSyntaxToken &) = default;
};

// Splits a text into coloured tokens by the rule table of its language: comments and strings
// enclose, and nothing else is coloured inside them. Callable from any thread, several calls at
// once; the rules of every language are compiled once, at the first call within the limit.
namespace CodeSyntaxHighlighter {

// No tokens for a text of more than `byteLimit` UTF-8 bytes, for plain text and for an
// unknown language. Enclosing tokens (in start order) come first, then the others in the
// order found; where those overlap, the later one's colour shows.
QList<CodeSyntaxToken> tokens(const QString &text, QStringView languageID, qint64 byteLimit);

} // namespace CodeSyntaxHighlighter

// sRGB components of a role's colour in the dark or the bright appearance; none for the
// comment, which takes the desktop's secondary text colour.
std::optional<std::array<double, 3>> codeTokenRoleColor(CodeTokenRole role, bool dark);

} // namespace vanto
