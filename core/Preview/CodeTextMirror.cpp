#include "core/Preview/CodeTextMirror.h"

#include <algorithm>

namespace vanto {

bool CodeTextMirror::isBlockBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

void CodeTextMirror::reset(const QString &text)
{
    m_text = text;
    m_pairs.clear();
    for (qsizetype i = 0; i + 1 < m_text.size(); ++i)
        if (m_text[i] == u'\r' && m_text[i + 1] == u'\n')
            m_pairs.append(i);
    m_lines = {CodeTextGeometry::lineStarts(m_text), m_text.size()};
}

void CodeTextMirror::replace(qsizetype location, qsizetype length, const QString &replacement)
{
    const qsizetype delta = replacement.size() - length;
    // Pairs touched by the edit go; the rest after it shift; pairs formed at its edges come in.
    const auto first = std::lower_bound(m_pairs.begin(), m_pairs.end(), location - 1);
    auto last = std::lower_bound(first, m_pairs.end(), location + length);
    for (auto it = last; it != m_pairs.end(); ++it)
        *it += delta;
    const qsizetype index = first - m_pairs.begin();
    m_pairs.erase(first, last);
    m_text.replace(location, length, replacement);
    QList<qsizetype> formed;
    for (qsizetype i = std::max<qsizetype>(location - 1, 0);
         i < location + replacement.size() && i + 1 < m_text.size(); ++i)
        if (m_text[i] == u'\r' && m_text[i + 1] == u'\n')
            formed.append(i);
    m_pairs.insert(index, formed.size(), 0);
    std::copy(formed.cbegin(), formed.cend(), m_pairs.begin() + index);
    m_lines.processEdit(m_text, location, replacement.size(), delta);
}

int CodeTextMirror::documentPosition(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    // Each CR LF before the offset is one position in the document; inside a pair counts as after it.
    const auto before = std::lower_bound(m_pairs.cbegin(), m_pairs.cend(), offset - 1);
    return int(offset - (before - m_pairs.cbegin()));
}

qsizetype CodeTextMirror::offsetOf(int position) const
{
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

QChar CodeTextMirror::documentChar(int position) const
{
    const qsizetype offset = offsetOf(position);
    if (offset >= m_text.size())
        return QChar::ParagraphSeparator;
    const QChar c = m_text[offset];
    return isBlockBreak(c) ? QChar(QChar::ParagraphSeparator) : c;
}

} // namespace vanto
