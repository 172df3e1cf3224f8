/*
 * Divides the mirror's text into rows, one for each line or display segment, and lays a row out
 * only when it is asked for. Rows come from merging the line starts with the display breaks;
 * finished layouts are cached by the row's start offset. Changes of font, wrapping or invisibles
 * drop the cache and the measured sizes, a change of colours only the cache. The mirror is read
 * through a pointer, so it has to be edited first and textChanged() called next, before any row is
 * used again.
 */
#include "core/TextEditor/CodeTextRows.h"

#include "core/TextEditor/CodeTextMirror.h"
#include "core/Preview/TextLineEnds.h"

#include <QFontDatabase>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vanto {

namespace textrows {

// Wide enough for any row: rows are cut at a few thousand code units.
constexpr qreal unwrappedWidth = 16777215.0;
// A few screens of rows, so scrolling back and forth rarely lays a row out again.
constexpr qsizetype cacheLimit = 300;
// Long rows are kept fewer: each keeps a copy of its text.
constexpr qsizetype cacheUnitLimit = 400'000;

// Shared by all instances; grows when a row is really laid out, not when the cache answers.
qint64 s_laidOutUnits = 0;

} // namespace textrows

CodeTextRows::CodeTextRows()
    : m_font(QFontDatabase::systemFont(QFontDatabase::FixedFont))
{
    setColours({}, false, QColor());
}

const QList<qsizetype> &CodeTextRows::starts() const
{
    static const QList<qsizetype> none;
    if (!m_mirror)
        return none;
    // An empty m_merged means there are no display breaks, and the mirror's own list serves
    // without a copy. The reference therefore holds only until the next edit.
    return m_merged.isEmpty() ? m_mirror->lines().starts : m_merged;
}

const QString &CodeTextRows::text() const
{
    static const QString none;
    return m_mirror ? m_mirror->text() : none;
}

void CodeTextRows::setMirror(const CodeTextMirror *mirror)
{
    m_mirror = mirror;
    rebuild();
    dropLayouts();
}

void CodeTextRows::textChanged(qsizetype location)
{
    if (!m_mirror)
        return;
    rebuild();
    // The row before the change too: its end may have moved with a line break or a display break.
    const qsizetype from = start(std::max<qsizetype>(rowOf(location) - 1, 0));
    // Layouts that start before `from` keep their key, as offsets ahead of the edit do not move.
    // The rest may have shifted and are laid out anew.
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = it.key() >= from ? m_cache.erase(it) : std::next(it);
}

void CodeTextRows::rebuild()
{
    m_merged = {};
    m_longestRow = 0;
    if (!m_mirror)
        return;
    const QList<qsizetype> &lines = m_mirror->lines().starts;
    const QList<qsizetype> &breaks = m_mirror->displayBreaks();
    if (!breaks.isEmpty()) {
        m_merged.reserve(lines.size() + breaks.size());
        // Both lists are ascending, which the merge needs: lines {0, 10} and a break at 4 give
        // rows at 0, 4 and 10. A place in both lists would make an empty row, so duplicates go.
        std::merge(lines.cbegin(), lines.cend(), breaks.cbegin(), breaks.cend(), std::back_inserter(m_merged));
        m_merged.erase(std::unique(m_merged.begin(), m_merged.end()), m_merged.end());
    }
    const qsizetype rows = count();
    for (qsizetype row = 0; row < rows; ++row)
        m_longestRow = std::max(m_longestRow, length(row));
}

qsizetype CodeTextRows::end(qsizetype row) const
{
    if (row + 1 >= count())
        return text().size();
    const qsizetype next = start(row + 1);
    const QString &t = text();
    // No line end before the next row means a display break, which takes no characters: this row
    // runs right up to the next.
    if (!TextLineEnds::endsLine(t[next - 1]))
        return next;
    // In "ab\r\ncd" the next row starts at 4, so row 0 ends at 2, ahead of both units.
    if (t[next - 1] == u'\n' && next >= 2 && t[next - 2] == u'\r')
        return next - 2;
    return next - 1;
}

bool CodeTextRows::startsLine(qsizetype row) const
{
    const qsizetype at = start(row);
    return at == 0 || TextLineEnds::endsLine(text()[at - 1]);
}

qsizetype CodeTextRows::rowOf(qsizetype offset) const
{
    const QList<qsizetype> &s = starts();
    const auto it = std::upper_bound(s.cbegin(), s.cend(), offset);
    // An offset on a row's start belongs to that row, one inside a line break to the row it ends:
    // with rows at 0, 4 and 10, offset 4 is row 1 and 3 is row 0. Without a mirror the result is
    // 0.
    return std::max<qsizetype>(0, (it - s.cbegin()) - 1);
}

qsizetype CodeTextRows::clampOffset(qsizetype offset) const
{
    const QString &t = text();
    offset = std::clamp<qsizetype>(offset, 0, t.size());
    // Moves back out of a surrogate pair or a CR LF, so a caret never stands inside either.
    if (offset > 0 && offset < t.size()) {
        if (t[offset].isLowSurrogate() && t[offset - 1].isHighSurrogate())
            --offset;
        else if (t[offset] == u'\n' && t[offset - 1] == u'\r')
            --offset;
    }
    return offset;
}

void CodeTextRows::setFont(const QFont &font)
{
    m_font = font;
    dropLayouts();
}

void CodeTextRows::setWrapWidth(std::optional<qreal> width)
{
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    dropLayouts();
}

void CodeTextRows::setShowsInvisibles(bool shows)
{
    if (shows == m_invisibles)
        return;
    m_invisibles = shows;
    dropLayouts();
}

void CodeTextRows::setColours(const CodeColourMap &colours, bool dark, const QColor &secondary)
{
    m_colours = colours;
    for (size_t role = 0; role < m_roleFormats.size(); ++role) {
        QTextCharFormat format;
        const auto rgb = codeTokenRoleColor(CodeTokenRole(role), dark);
        format.setForeground(rgb ? QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2])) : secondary);
        m_roleFormats[role] = format;
    }
    // The formats set only a foreground, so the widest row and the row height still hold.
    m_cache.clear();
}

void CodeTextRows::setSecondary(const QColor &secondary)
{
    QTextCharFormat &comment = m_roleFormats[size_t(CodeTokenRole::Comment)];
    if (comment.foreground().color() == secondary)
        return;
    comment.setForeground(secondary);
    m_cache.clear();
}

QList<QTextLayout::FormatRange> CodeTextRows::colourFormats(qsizetype start, qsizetype end) const
{
    QList<QTextLayout::FormatRange> formats;
    // Format ranges count from the start of the row's own text.
    for (const CodeColourMap::Run &run : m_colours.runs(start, end))
        formats.append({int(run.location - start), int(run.length), m_roleFormats[size_t(run.role)]});
    return formats;
}

std::shared_ptr<QTextLayout> CodeTextRows::layout(qsizetype row)
{
    const qsizetype at = start(row);
    const qsizetype units = length(row);
    const auto found = m_cache.find(at);
    // The length is compared too, so that a row which kept its start but changed its end is not
    // served from the cache.
    if (found != m_cache.end() && found->length == units) {
        found->used = ++m_clock;
        return found->layout;
    }
    dropFarFrom(row);
    QString shown = QStringView(text()).mid(at, units).toString();
    // The line's end shows as a pilcrow among the invisibles, as the text document draws it.
    if (m_invisibles && row + 1 < count() && startsLine(row + 1))
        shown.append(QChar(0xB6));
    textrows::s_laidOutUnits += shown.size();
    auto made = std::make_shared<QTextLayout>(shown, m_font);
    QTextOption option;
    option.setWrapMode(wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    if (m_invisibles)
        option.setFlags(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
    made->setTextOption(option);
    // Shaped glyphs take some tens of bytes a character: a kept layout keeps only its lines, and a
    // paint shapes its row again (a few milliseconds a screen of the longest rows).
    made->setCacheEnabled(false);
    made->setFormats(colourFormats(at, at + units));
    const qreal width = m_wrapWidth.value_or(textrows::unwrappedWidth);
    qreal y = 0;
    made->beginLayout();
    for (QTextLine line = made->createLine(); line.isValid(); line = made->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    made->endLayout();
    // m_widest is stored before m_wider() is called, so the new width can already be read from
    // there.
    if (!wraps() && made->lineCount() > 0 && made->lineAt(0).naturalTextWidth() > m_widest) {
        m_widest = made->lineAt(0).naturalTextWidth();
        if (m_wider)
            m_wider();
    }
    // Counts the new row along with the cached ones. With rows of 4,000 units, 100 in the cache
    // and one more make 404,000, which is over the limit.
    qsizetype kept = units;
    for (const Cached &c : std::as_const(m_cache))
        kept += c.length;
    if (m_cache.size() >= textrows::cacheLimit || kept > textrows::cacheUnitLimit)
        evict();
    m_cache.insert(at, {made, units, ++m_clock, row});
    // The pointer is shared, so a caller's layout outlives its eviction from the cache.
    return made;
}

// A jump leaves the rows laid out before it far behind, off any screen: they go before new ones
// are made, so that those take their memory rather than more.
void CodeTextRows::dropFarFrom(qsizetype row)
{
    // For row 1000, layouts made for rows 400 to 1600 stay.
    constexpr qsizetype far = 2 * textrows::cacheLimit;
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = std::abs(it->row - row) > far ? m_cache.erase(it) : std::next(it);
}

// Drops the least recently used quarter of the layouts.
void CodeTextRows::evict()
{
    if (m_cache.isEmpty())
        return;
    QList<quint64> uses;
    uses.reserve(m_cache.size());
    for (const Cached &c : std::as_const(m_cache))
        uses.append(c.used);
    std::nth_element(uses.begin(), uses.begin() + uses.size() / 4, uses.end());
    // Every use has its own clock value, and the one at the quarter mark goes too: of 300 layouts
    // 76 are dropped, and a single one is dropped as well, so an eviction always frees something.
    const quint64 limit = uses[uses.size() / 4];
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = it->used <= limit ? m_cache.erase(it) : std::next(it);
}

qreal CodeTextRows::height(const QTextLayout &layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.height();
}

qreal CodeTextRows::rowHeight()
{
    // Zero stands for not measured; the minimum of 1 below keeps a measured height from looking
    // like that.
    if (m_rowHeight <= 0) {
        QTextLayout probe(QStringLiteral("x"), m_font);
        probe.beginLayout();
        const QTextLine line = probe.createLine();
        probe.endLayout();
        m_rowHeight = std::max<qreal>(1, line.height());
    }
    return m_rowHeight;
}

void CodeTextRows::dropLayouts()
{
    m_cache.clear();
    m_widest = 0;
    m_rowHeight = 0;
}

qint64 CodeTextRows::laidOutUnits()
{
    return textrows::s_laidOutUnits;
}

qsizetype CodeTextRows::previousPosition(qsizetype offset, QTextLayout::CursorMode mode)
{
    const qsizetype row = rowOf(offset);
    // An offset inside the line break counts as the row's end.
    const qsizetype position = std::min(offset - start(row), length(row));
    if (position > 0)
        return clampOffset(start(row) + layout(row)->previousCursorPosition(int(position), mode));
    if (row == 0)
        return offset;
    if (startsLine(row))
        return end(row - 1);
    // At a display break, the end of the row before is this same offset, so the caret would stay
    // put. It steps one position back within that row instead: from 4, with rows at 0 and 4, to 3
    // for plain letters.
    return clampOffset(start(row - 1) + layout(row - 1)->previousCursorPosition(int(length(row - 1)), mode));
}

qsizetype CodeTextRows::nextPosition(qsizetype offset, QTextLayout::CursorMode mode)
{
    const qsizetype row = rowOf(offset);
    const qsizetype position = offset - start(row);
    const qsizetype units = length(row);
    // From a row's end the caret passes the whole break, CR LF included; at the end of the text it
    // stays.
    if (position >= units)
        return row + 1 < count() ? start(row + 1) : offset;
    const auto l = layout(row);
    qsizetype next = std::min<qsizetype>(l->nextCursorPosition(int(position), mode), units);
    // Qt's cluster breaks may fall inside a surrogate pair beside some scripts: past the pair.
    if (clampOffset(start(row) + next) != start(row) + next)
        next = std::min(next + 1, units);
    return start(row) + next;
}

TextRange CodeTextRows::wordAt(qsizetype offset) const
{
    const qsizetype row = rowOf(offset);
    const qsizetype at = start(row);
    const qsizetype units = length(row);
    if (units == 0)
        return {offset, 0};
    const QString rowText = QStringView(text()).mid(at, units).toString();
    qsizetype position = std::clamp<qsizetype>(offset - at, 0, units);
    // Past the last character the last word is meant: in "foo bar", offset 7 is taken as 6 and
    // gives {4, 3}.
    if (position == units)
        --position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, rowText);
    finder.setPosition(position);
    qsizetype from = finder.isAtBoundary() ? position : finder.toPreviousBoundary();
    // toPreviousBoundary() has moved the finder, so it is set back before the search forward.
    finder.setPosition(position);
    qsizetype to = finder.toNextBoundary();
    from = std::max<qsizetype>(from, 0);
    if (to < 0)
        to = units;
    return {at + from, to - from};
}

TextRange CodeTextRows::lineAt(qsizetype offset) const
{
    if (!m_mirror)
        return {};
    // The mirror's lines, not the rows, so a long line cut by display breaks is still returned
    // whole, without its line end.
    const QList<qsizetype> &lines = m_mirror->lines().starts;
    const auto it = std::upper_bound(lines.cbegin(), lines.cend(), offset);
    const qsizetype from = it == lines.cbegin() ? 0 : *(it - 1);
    qsizetype to = text().size();
    if (it != lines.cend()) {
        to = *it - 1;
        if (to > 0 && text()[to] == u'\n' && text()[to - 1] == u'\r')
            --to;
    }
    return {from, std::max<qsizetype>(to - from, 0)};
}

} // namespace vanto
