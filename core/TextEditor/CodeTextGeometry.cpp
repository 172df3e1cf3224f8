/*
 * Finds where the lines of a text begin and keeps that list current as the text is edited. A full
 * scan builds the list; processEdit() then either shifts the later starts or rescans a short
 * stretch around the edit with the same scanner, and falls back to the full scan when the edit
 * does not fit the length it has recorded. Edits must therefore arrive one by one and in order,
 * each with the text as it stands after it.
 */
#include "core/TextEditor/CodeTextGeometry.h"

#include "core/Preview/TextLineEnds.h"

#include <algorithm>

namespace vanto {

namespace {

// Number of entries less than or equal to `value`.
qsizetype countAtMost(const QList<qsizetype> &starts, qsizetype value)
{
    return std::upper_bound(starts.cbegin(), starts.cend(), value) - starts.cbegin();
}

void appendStarts(QList<qsizetype> &out, QStringView text, qsizetype base)
{
    const qsizetype count = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype i = 0;
    while (i < count) {
        const char16_t c = units[i];
        qsizetype next = i + 1;
        // CR LF is stepped over as one, so "a\r\nb" gives a start at 3 and none between the two.
        if (c == u'\r' && next < count && units[next] == u'\n')
            next = i + 2;
        if (TextLineEnds::endsLine(c))
            out.append(base + next);
        i = next;
    }
}

} // namespace

QList<qsizetype> CodeTextGeometry::lineStarts(QStringView text)
{
    QList<qsizetype> result{0};
    appendStarts(result, text, 0);
    return result;
}

void CodeTextLineIndex::processEdit(QStringView text, qsizetype location, qsizetype newLength, qsizetype delta)
{
    const qsizetype newTextLength = text.size();
    const qsizetype oldLength = newLength - delta;
    const qsizetype oldEnd = location + oldLength;
    const auto rebuild = [&] {
        starts = CodeTextGeometry::lineStarts(text);
        length = newTextLength;
    };
    // Checks the edit against both the old length and the new text, before any index is used.
    if (location < 0 || newLength < 0 || oldLength < 0 || location > length || length - location < oldLength
        || length + delta != newTextLength || location + newLength > newTextLength) {
        rebuild();
        return;
    }
    const qsizetype entries = starts.size();

    // Typing inside a line: shift the later starts.
    const qsizetype k = std::max<qsizetype>(countAtMost(starts, location), 1);
    // Stops two units short of the next start, since the break there may be CR LF. In "a\rx\n"
    // (starts 0, 2, 4), deleting the "x" has oldEnd 3 and safeEnd 2, so it is rescanned: the CR
    // and the LF now form one break.
    const qsizetype safeEnd = k < entries ? starts[k] - 2 : length;
    bool insertsBreak = false;
    for (qsizetype i = location; i < location + newLength && !insertsBreak; ++i)
        insertsBreak = TextLineEnds::endsLine(text[i]);
    if (!insertsBreak && oldEnd <= safeEnd) {
        if (delta != 0) {
            for (qsizetype i = k; i < entries; ++i)
                starts[i] += delta;
        }
        length = newTextLength;
        return;
    }

    // Rescan from the line before the edit to the second line after it, so that a CR and an
    // LF joined or parted at either end are counted right.
    const qsizetype a = countAtMost(starts, location);
    const qsizetype t = std::max<qsizetype>(0, a - 2);
    const qsizetype b = countAtMost(starts, oldEnd);
    const qsizetype w = std::min(b + 1, entries);
    const qsizetype v = starts[t];
    // Entries from w on are kept and only shifted, so the rescan ends where the entry at w lands
    // in the new text.
    const qsizetype stretchEnd = w < entries ? starts[w] + delta : newTextLength;
    if (stretchEnd < v || stretchEnd > newTextLength) {
        rebuild();
        return;
    }
    QList<qsizetype> local{v};
    appendStarts(local, text.sliced(v, stretchEnd - v), v);
    // The scan also finds the start at stretchEnd itself, which the kept entry at w already holds.
    if (w < entries) {
        while (!local.isEmpty() && local.last() >= stretchEnd)
            local.removeLast();
    }
    if (delta != 0) {
        for (qsizetype i = w; i < entries; ++i)
            starts[i] += delta;
    }
    // Resizes the gap [t, w) to fit the rescanned starts. The shift above comes first because w
    // counts in the list before resizing. For "a\rx\n" without its "x", local is {0, 3} in place
    // of three entries, so one is removed.
    const qsizetype grow = local.size() - (w - t);
    if (grow > 0)
        starts.insert(t, grow, 0);
    else if (grow < 0)
        starts.remove(t, -grow);
    std::copy(local.cbegin(), local.cend(), starts.begin() + t);
    length = newTextLength;
}

} // namespace vanto
