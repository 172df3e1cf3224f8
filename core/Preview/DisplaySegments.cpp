#include "core/Preview/DisplaySegments.h"

#include "core/Preview/TextLineEnds.h"

#include <QChar>

#include <algorithm>

namespace vanto::DisplaySegments {

bool isBoundary(QStringView text, qsizetype offset)
{
    if (offset <= 0 || offset >= text.size())
        return false;
    const QChar c = text[offset];
    const QChar before = text[offset - 1];
    if (TextLineEnds::startsBlock(c) || TextLineEnds::startsBlock(before))
        return false;
    // Beside a line separator a break would show an empty row.
    if (c == QChar::LineSeparator || before == QChar::LineSeparator)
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

namespace {

// Appends the cuts that keep every run without a boundary in text[start, end) (one segment, so
// no line end inside) within longestCluster code units.
void cutLongClusters(QStringView text, qsizetype start, qsizetype end, QList<qsizetype> &result)
{
    const char16_t *units = text.utf16();
    qsizetype runStart = start;
    for (qsizetype at = start + 1; at < end; ++at) {
        // Letters below the first combining mark, ideographs and Hangul syllables are never
        // marks: after anything but a joiner or a high surrogate they start a character.
        const char16_t c = units[at];
        const char16_t before = units[at - 1];
        const bool plain = c < 0x300 || (c >= 0x3400 && c < 0xA000) || (c >= 0xAC00 && c < 0xD800);
        // A line separator is a character of its own that ends a shaped row: no run goes over it.
        if ((plain && before < 0xD800 && before != 0x200D) || c == QChar::LineSeparator || before == QChar::LineSeparator
            || isBoundary(text, at)) {
            runStart = at;
            continue;
        }
        if (at - runStart < longestCluster)
            continue;
        // Before the pair rather than inside it.
        const qsizetype cut = QChar::isLowSurrogate(c) && QChar::isHighSurrogate(before) ? at - 1 : at;
        result.append(cut);
        runStart = cut;
    }
}

} // namespace

QList<qsizetype> breaks(QStringView text, qsizetype from, qsizetype to, LineEnds ends)
{
    const bool separatorsEnd = ends == LineEnds::BlocksAndLineSeparators;
    const auto endsLine = [separatorsEnd](QChar c) {
        return TextLineEnds::startsBlock(c) || (separatorsEnd && c == QChar::LineSeparator);
    };
    QList<qsizetype> result;
    to = std::min(to, text.size());
    qsizetype lineStart = std::max<qsizetype>(from, 0);
    while (lineStart < to) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < to && !endsLine(text[lineEnd]))
            ++lineEnd;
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
            cutLongClusters(text, segmentStart, at, result);
            result.append(at);
            segmentStart = at;
        }
        cutLongClusters(text, segmentStart, lineEnd, result);
        lineStart = lineEnd + 1;
    }
    return result;
}

} // namespace vanto::DisplaySegments
