#include "core/TextEditor/CodeTextColumns.h"

#include "core/Preview/GraphemeClusters.h"

#include <algorithm>
#include <atomic>

namespace vanto {

namespace {

constexpr char16_t columnsNextLine = 0x85;

std::atomic<qint64> columnsWalked{0};

qint64 columnsCount(QStringView text)
{
    columnsWalked.fetch_add(text.size(), std::memory_order_relaxed);
    return GraphemeClusters::count(text);
}

// The start of the character that holds `at`: between two ASCII characters other than CR LF is
// always one, anywhere else ICU says.
qsizetype columnsCharacterStart(QStringView text, qsizetype at)
{
    const char16_t before = text[at - 1].unicode();
    const char16_t after = text[at].unicode();
    if (before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n'))
        return at;
    return GraphemeClusters::composedRange(text, {at, 0}).location;
}

} // namespace

CodeTextColumns CodeTextColumns::build(QStringView text, qsizetype stride)
{
    CodeTextColumns columns;
    const qsizetype size = text.size();
    stride = std::max<qsizetype>(stride, 1);
    qsizetype from = 0;
    qint64 before = 0;
    for (qsizetype target = stride; target < size; target += stride) {
        const qsizetype at = columnsCharacterStart(text, target);
        // Inside one long character (a base with a flood of marks): the next target.
        if (at <= from)
            continue;
        before += GraphemeClusters::count(text.sliced(from, at - from));
        columns.m_marks.append({at, before});
        from = at;
    }
    columns.m_total = before + GraphemeClusters::count(text.sliced(from));
    for (qsizetype i = 0; i < size; ++i)
        if (text[i].unicode() == columnsNextLine)
            columns.m_nextLines.append(i);
    columns.m_knownEnd = size;
    return columns;
}

const CodeTextColumns::Mark &CodeTextColumns::markAtOrBefore(qsizetype offset) const
{
    // The first mark is at 0 and always there.
    const auto after = std::upper_bound(m_marks.cbegin(), m_marks.cend(), offset,
                                        [](qsizetype value, const Mark &mark) { return value < mark.offset; });
    return *(after - 1);
}

qint64 CodeTextColumns::charactersBefore(QStringView text, qsizetype offset) const
{
    const Mark &mark = markAtOrBefore(offset);
    return mark.before + columnsCount(text.sliced(mark.offset, offset - mark.offset));
}

qint64 CodeTextColumns::charactersBetween(QStringView text, qsizetype from, qsizetype to) const
{
    const qsizetype size = text.size();
    from = std::clamp<qsizetype>(from, 0, size);
    to = std::clamp<qsizetype>(to, from, size);
    // Counted straight when no mark lies between them; else from the marks at both ends.
    if (markAtOrBefore(to).offset <= from)
        return columnsCount(text.sliced(from, to - from));
    return charactersBefore(text, to) - charactersBefore(text, from);
}

qsizetype CodeTextColumns::lineStart(QStringView text, qsizetype indexStart, qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    indexStart = std::clamp<qsizetype>(indexStart, 0, offset);
    // What changed since the build is looked at; the rest is known.
    const qsizetype known = std::min(offset, m_knownEnd);
    const qsizetype walkedTo = std::max(indexStart, known);
    columnsWalked.fetch_add(offset - walkedTo, std::memory_order_relaxed);
    for (qsizetype i = offset; i > walkedTo; --i)
        if (text[i - 1].unicode() == columnsNextLine)
            return i;
    const auto after = std::lower_bound(m_nextLines.cbegin(), m_nextLines.cend(), known);
    if (after != m_nextLines.cbegin() && *(after - 1) >= indexStart)
        return *(after - 1) + 1;
    return indexStart;
}

qint64 CodeTextColumns::walkedUnits()
{
    return columnsWalked.load(std::memory_order_relaxed);
}

void CodeTextColumns::forgetFrom(qsizetype location)
{
    location = std::max<qsizetype>(location, 0);
    if (location >= m_knownEnd)
        return;
    m_knownEnd = location;
    // A character start before the edit stays one: whether a character ends there depends on
    // what comes before it and on the next code unit only.
    const auto firstGone = std::lower_bound(m_marks.begin() + 1, m_marks.end(), location,
                                            [](const Mark &mark, qsizetype value) { return mark.offset < value; });
    m_marks.erase(firstGone, m_marks.end());
    m_nextLines.erase(std::lower_bound(m_nextLines.begin(), m_nextLines.end(), location), m_nextLines.end());
}

} // namespace vanto
