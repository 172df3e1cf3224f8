#pragma once

#include <QList>
#include <QStringView>

namespace vanto {

// What the status line's column and the selection's count need of a long text without walking
// it: the number of characters (extended grapheme clusters) before a mark every `stride` code
// units, each mark at a character's start, and the places of U+0085, which ends a line for the
// column but not for the line index. Built off the GUI thread; an edit keeps what lies before
// it, and a count past the last mark kept walks on from that mark.
class CodeTextColumns {
public:
    static constexpr qsizetype defaultStride = 4096;

    // Over the whole text; total() is then GraphemeClusters::count(text).
    static CodeTextColumns build(QStringView text, qsizetype stride = defaultStride);

    qint64 total() const { return m_total; }
    // Where what was built still holds: the text before it is unchanged since.
    qsizetype knownEnd() const { return m_knownEnd; }

    // The characters between two character starts of `text`, which differs from the text built
    // over only from knownEnd() on.
    qint64 charactersBetween(QStringView text, qsizetype from, qsizetype to) const;
    // The start of the line that holds `offset` when U+0085 ends lines too, from the start the
    // line index gives (which only LF, CR, U+2028 and U+2029 end).
    qsizetype lineStart(QStringView text, qsizetype indexStart, qsizetype offset) const;

    // The text changed from `location` on.
    void forgetFrom(qsizetype location);

    // Code units walked by lookups (not builds) in this process: a lookup walks at most about
    // two strides of what is known, and tests check that it does.
    static qint64 walkedUnits();

private:
    struct Mark {
        qsizetype offset = 0;
        qint64 before = 0; // characters before the offset
    };
    // Characters before a character start.
    qint64 charactersBefore(QStringView text, qsizetype offset) const;
    const Mark &markAtOrBefore(qsizetype offset) const;

    QList<Mark> m_marks{Mark{}};
    QList<qsizetype> m_nextLines; // offsets of U+0085 before m_knownEnd
    qsizetype m_knownEnd = 0;
    qint64 m_total = 0;
};

} // namespace vanto
