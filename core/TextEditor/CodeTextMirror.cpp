#include "core/TextEditor/CodeTextMirror.h"

#include "core/Preview/DisplaySegments.h"
#include "core/Preview/TextLineEnds.h"

#include <algorithm>

namespace vanto {

void CodeTextMirror::reset(const QString &text)
{
    m_text = text;
    m_pairs.clear();
    // Read through a view: QString's non-const operator[] would give the mirror a copy of its own.
    const QStringView units(m_text);
    for (qsizetype i = 0; i + 1 < units.size(); ++i)
        if (units[i] == u'\r' && units[i + 1] == u'\n')
            m_pairs.append(i);
    m_breaks = DisplaySegments::breaks(m_text, 0, m_text.size());
    m_lines = {CodeTextGeometry::lineStarts(m_text), m_text.size()};
}

QString CodeTextMirror::documentText() const
{
    if (m_breaks.isEmpty())
        return m_text;
    QString shown;
    shown.reserve(m_text.size() + m_breaks.size());
    qsizetype from = 0;
    for (const qsizetype at : m_breaks) {
        shown.append(QStringView(m_text).mid(from, at - from));
        shown.append(QChar::ParagraphSeparator);
        from = at;
    }
    shown.append(QStringView(m_text).mid(from));
    return shown;
}

CodeTextMirror::Edit CodeTextMirror::replace(qsizetype location, qsizetype length, const QString &replacement)
{
    const qsizetype delta = replacement.size() - length;
    // Pairs touched by the edit go; the rest after it shift; pairs formed at its edges come in.
    const auto first = std::lower_bound(m_pairs.begin(), m_pairs.end(), location - 1);
    auto last = std::lower_bound(first, m_pairs.end(), location + length);
    for (auto it = last; it != m_pairs.end(); ++it)
        *it += delta;
    const qsizetype index = first - m_pairs.begin();
    m_pairs.erase(first, last);

    // Breaks inside the replaced range go; the rest after it shift. Text typed where a break
    // stands joins the segment before it.
    auto firstBreak = length == 0 ? std::lower_bound(m_breaks.begin(), m_breaks.end(), location)
                                  : std::upper_bound(m_breaks.begin(), m_breaks.end(), location);
    auto lastBreak = std::lower_bound(firstBreak, m_breaks.end(), location + length);
    for (auto it = lastBreak; it != m_breaks.end(); ++it)
        *it += delta;
    bool touches = firstBreak != lastBreak;
    qsizetype breakIndex = firstBreak - m_breaks.begin();
    m_breaks.erase(firstBreak, lastBreak);

    m_text.replace(location, length, replacement);
    QList<qsizetype> formed;
    for (qsizetype i = std::max<qsizetype>(location - 1, 0);
         i < location + replacement.size() && i + 1 < m_text.size(); ++i)
        if (m_text[i] == u'\r' && m_text[i + 1] == u'\n')
            formed.append(i);
    m_pairs.insert(index, formed.size(), 0);
    std::copy(formed.cbegin(), formed.cend(), m_pairs.begin() + index);
    m_lines.processEdit(m_text, location, replacement.size(), delta);

    // A break the edit left at a block's edge, inside a surrogate pair or beside another goes.
    const qsizetype size = m_text.size();
    auto invalid = [&](qsizetype i) {
        const qsizetype at = m_breaks[i];
        if (at <= 0 || at >= size || TextLineEnds::startsBlock(m_text[at]) || TextLineEnds::startsBlock(m_text[at - 1]))
            return true;
        if (m_text[at].isLowSurrogate() && m_text[at - 1].isHighSurrogate())
            return true;
        return i > 0 && m_breaks[i - 1] >= at;
    };
    for (qsizetype i = std::max<qsizetype>(breakIndex - 1, 0); i < std::min(breakIndex + 2, m_breaks.size());) {
        if (invalid(i)) {
            m_breaks.removeAt(i);
            touches = true;
            if (i < breakIndex)
                --breakIndex;
        } else {
            ++i;
        }
    }

    // The segment the edit lands in, cut again when it grew too long: from the block start or the
    // break before the edit to the block end or the break after it, each within a segment's
    // length of the edit.
    const QStringView units(m_text);
    const qsizetype editEnd = location + replacement.size();
    const auto breakAfter = std::upper_bound(m_breaks.cbegin(), m_breaks.cend(), location);
    const qsizetype breakBefore = breakAfter == m_breaks.cbegin() ? 0 : *(breakAfter - 1);
    qsizetype spanStart = location;
    while (spanStart > breakBefore && !TextLineEnds::startsBlock(units[spanStart - 1]))
        --spanStart;
    const auto nextBreak = std::lower_bound(m_breaks.cbegin(), m_breaks.cend(), std::max(editEnd, spanStart + 1));
    const qsizetype limit = nextBreak == m_breaks.cend() ? size : *nextBreak;
    qsizetype spanEnd = editEnd;
    while (spanEnd < limit && !TextLineEnds::startsBlock(units[spanEnd]))
        ++spanEnd;
    // Over the block's end too (a CR LF is one).
    if (spanEnd < limit)
        spanEnd += units[spanEnd] == u'\r' && spanEnd + 1 < size && units[spanEnd + 1] == u'\n' ? 2 : 1;
    const bool bordersBreak = (breakAfter != m_breaks.cbegin() && breakBefore == spanStart)
        || (nextBreak != m_breaks.cend() && *nextBreak == spanEnd);
    const QList<qsizetype> cuts = DisplaySegments::breaks(m_text, spanStart, spanEnd);
    if (!cuts.isEmpty()) {
        const qsizetype at = std::lower_bound(m_breaks.cbegin(), m_breaks.cend(), cuts.first()) - m_breaks.cbegin();
        m_breaks.insert(at, cuts.size(), 0);
        std::copy(cuts.cbegin(), cuts.cend(), m_breaks.begin() + at);
        touches = true;
    }
    return {touches || bordersBreak, {spanStart, spanEnd}};
}

qsizetype CodeTextMirror::rawPosition(qsizetype offset) const
{
    // Each CR LF before the offset is one position in the document; inside a pair counts as after
    // it. Each display break at or before the offset adds one.
    const auto pairs = std::lower_bound(m_pairs.cbegin(), m_pairs.cend(), offset - 1) - m_pairs.cbegin();
    const auto breaks = std::upper_bound(m_breaks.cbegin(), m_breaks.cend(), offset) - m_breaks.cbegin();
    return offset - pairs + breaks;
}

qsizetype CodeTextMirror::firstOffsetAt(qsizetype position) const
{
    // The first offset whose document position is at or past `position`.
    qsizetype low = 0;
    qsizetype high = m_text.size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (rawPosition(mid) < position)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int CodeTextMirror::documentPosition(qsizetype offset) const
{
    return int(rawPosition(std::clamp<qsizetype>(offset, 0, m_text.size())));
}

qsizetype CodeTextMirror::offsetOf(int position) const
{
    if (m_breaks.isEmpty()) {
        // The i-th pair sits at document position pairs[i] - i.
        qsizetype low = 0;
        qsizetype high = m_pairs.size();
        while (low < high) {
            const qsizetype mid = (low + high) / 2;
            if (m_pairs[mid] - mid < position)
                low = mid + 1;
            else
                high = mid;
        }
        return std::min<qsizetype>(position + low, m_text.size());
    }
    qsizetype offset = firstOffsetAt(position);
    // Between a CR and its LF is after the pair.
    if (offset > 0 && offset < m_text.size() && m_text[offset - 1] == u'\r' && m_text[offset] == u'\n')
        ++offset;
    return offset;
}

bool CodeTextMirror::isDisplayBreakBefore(int position) const
{
    if (m_breaks.isEmpty() || position <= 0)
        return false;
    const qsizetype offset = firstOffsetAt(position - 1);
    return offset < m_text.size() && rawPosition(offset) > position - 1;
}

QChar CodeTextMirror::documentChar(int position) const
{
    if (isDisplayBreakBefore(position + 1))
        return QChar::ParagraphSeparator;
    const qsizetype offset = offsetOf(position);
    if (offset >= m_text.size())
        return QChar::ParagraphSeparator;
    const QChar c = m_text[offset];
    return TextLineEnds::startsBlock(c) ? QChar(QChar::ParagraphSeparator) : c;
}

} // namespace vanto
