#include "core/Preview/DisplaySegments.h"

#include <QChar>

#include <algorithm>

namespace vanto::DisplaySegments {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
        || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

bool isBoundary(QStringView text, qsizetype offset)
{
    if (offset <= 0 || offset >= text.size())
        return false;
    const QChar c = text[offset];
    const QChar before = text[offset - 1];
    if (isLineEnd(c) || isLineEnd(before))
        return false;
    if (c.isLowSurrogate() && before.isHighSurrogate())
        return false;
    if (before == QChar(0x200D)) // a joiner binds the next character to the one before
        return false;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && offset + 1 < text.size() && text[offset + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text[offset + 1]);
    if (QChar::isMark(code) || code == 0x200D)
        return false;
    // Emoji modifiers and tag characters stay with their base.
    if ((code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F))
        return false;
    return true;
}

QList<qsizetype> breaks(QStringView text, qsizetype from, qsizetype to)
{
    QList<qsizetype> result;
    to = std::min(to, text.size());
    qsizetype lineStart = std::max<qsizetype>(from, 0);
    while (lineStart < to) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < to && !isLineEnd(text[lineEnd]))
            ++lineEnd;
        if (lineEnd - lineStart > longestSegment) {
            qsizetype segmentStart = lineStart;
            while (lineEnd - segmentStart > longestSegment) {
                const qsizetype cut = segmentStart + segmentLength;
                qsizetype at = cut;
                while (at > cut - boundarySearch && !isBoundary(text, at))
                    --at;
                if (at <= cut - boundarySearch) {
                    // No good place near: any place that keeps a surrogate pair whole.
                    at = cut;
                    if (text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
                        ++at;
                }
                result.append(at);
                segmentStart = at;
            }
        }
        lineStart = lineEnd + 1;
    }
    return result;
}

} // namespace vanto::DisplaySegments
