#pragma once

#include "core/TextEditor/CodeColourMap.h"
#include "core/TextEditor/TextEditorSession.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QTextCharFormat>
#include <QTextLayout>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class CodeTextMirror;

// The rows of a mirror's text as a long-text surface shows them: a row is a logical line or a
// display segment of one. Keeps one offset a row (none beyond the mirror's line starts while the
// text has no display breaks) and the layouts of the rows asked for lately, each made from a copy
// of its row's text alone. Moves within and across rows (by grapheme or word) are answered from
// those layouts. Offsets are UTF-16 offsets of the mirror's text.
class CodeTextRows {
public:
    CodeTextRows();

    // Rebuilds the rows (one merge of the line starts and the display breaks) and drops every layout.
    void setMirror(const CodeTextMirror *mirror);
    const CodeTextMirror *mirror() const { return m_mirror; }
    const QString &text() const;
    // The mirror's text changed from `location` on: the rows are rebuilt, and the layouts from the
    // row before the change on are dropped.
    void textChanged(qsizetype location);

    qsizetype count() const { return starts().size(); }
    qsizetype start(qsizetype row) const { return starts()[row]; }
    // Where the row's text ends: the next row's start, less a line terminator.
    qsizetype end(qsizetype row) const;
    qsizetype length(qsizetype row) const { return end(row) - start(row); }
    // The row begins a logical line (and is not a display segment's continuation).
    bool startsLine(qsizetype row) const;
    qsizetype rowOf(qsizetype offset) const;
    qsizetype longestRow() const { return m_longestRow; }
    // Kept within the text, never inside a surrogate pair or a CR LF.
    qsizetype clampOffset(qsizetype offset) const;

    // What the layouts are made with; each change drops them.
    void setFont(const QFont &font);
    const QFont &font() const { return m_font; }
    // The width rows wrap at; none for rows that never wrap.
    void setWrapWidth(std::optional<qreal> width);
    bool wraps() const { return m_wrapWidth.has_value(); }
    void setShowsInvisibles(bool shows);
    // The text's colours, shared with the caller; comments take `secondary`.
    void setColours(const CodeColourMap &colours, bool dark, const QColor &secondary);
    void setSecondary(const QColor &secondary);

    // The row's layout, its lines placed from y = 0.
    std::shared_ptr<QTextLayout> layout(qsizetype row);
    static qreal height(const QTextLayout &layout);
    // The height of an unwrapped row in the font.
    qreal rowHeight();
    // The widest unwrapped row laid out since the layouts were last dropped.
    qreal widest() const { return m_widest; }
    // Called when a row laid out is wider than any before.
    void setWiderHandler(std::function<void()> handler) { m_wider = std::move(handler); }
    void dropLayouts();
    qsizetype cachedLayoutCount() const { return m_cache.size(); }
    // The code units laid out by every instance so far.
    static qint64 laidOutUnits();

    // The caret position before or after `offset`: a grapheme (or a word) within its row, the
    // neighbouring row's end or start across a row's edge, a line terminator in one step.
    qsizetype previousPosition(qsizetype offset, QTextLayout::CursorMode mode);
    qsizetype nextPosition(qsizetype offset, QTextLayout::CursorMode mode);
    // The word (or run of spaces or punctuation) at an offset, within its row.
    TextRange wordAt(qsizetype offset) const;
    // The logical line holding an offset, without its terminator.
    TextRange lineAt(qsizetype offset) const;

private:
    const QList<qsizetype> &starts() const;
    void rebuild();
    QList<QTextLayout::FormatRange> colourFormats(qsizetype start, qsizetype end) const;
    void evict();
    void dropFarFrom(qsizetype row);

    struct Cached {
        std::shared_ptr<QTextLayout> layout;
        qsizetype length = 0;
        quint64 used = 0;
        qsizetype row = 0; // rows before an edit keep their numbers; the others are dropped
    };

    const CodeTextMirror *m_mirror = nullptr;
    QList<qsizetype> m_merged; // row starts, only while the text has display breaks
    qsizetype m_longestRow = 0;
    QFont m_font;
    std::optional<qreal> m_wrapWidth;
    bool m_invisibles = false;
    CodeColourMap m_colours;
    std::array<QTextCharFormat, 6> m_roleFormats;
    QHash<qsizetype, Cached> m_cache; // by row start
    quint64 m_clock = 0;
    qreal m_widest = 0;
    qreal m_rowHeight = 0;
    std::function<void()> m_wider;
};

} // namespace vanto
