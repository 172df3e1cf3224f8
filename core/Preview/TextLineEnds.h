#pragma once

#include <QChar>

namespace vanto::TextLineEnds {

// Where QTextDocument starts a new block in plain text it is given (setPlainText,
// QTextCursor::insertText): LF, CR (a CR LF is one end), U+2029 and Qt's frame marks U+FDD0 and
// U+FDD1. U+2028 starts none: it stays a character of its block and only breaks the block's
// layout into lines, so a block holding any number of them is laid out whole. Display segments
// are counted between these ends, and the code text view's document has a block for each.
constexpr bool startsBlock(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}
inline bool startsBlock(QChar c)
{
    return startsBlock(c.unicode());
}

// Where the editor's logical lines end, the ones it numbers: LF, CR (a CR LF is one end), U+2028
// and U+2029, and nothing else. Each also ends a row the text is shown in; all but U+2028 start a
// document block, and a frame mark starts a block inside a line.
constexpr bool endsLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}
inline bool endsLine(QChar c)
{
    return endsLine(c.unicode());
}

} // namespace vanto::TextLineEnds
