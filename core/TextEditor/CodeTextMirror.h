#pragma once

#include "core/TextEditor/CodeTextGeometry.h"

#include <QList>
#include <QString>

#include <utility>

namespace vanto {

// The exact text a code text view shows, beside the document that shows it. QTextDocument folds
// CR LF into one block separator (TextLineEnds::startsBlock), and a very long line is shown as
// display segments, each its own block (DisplaySegments), so the mirror keeps the places of its CR LF pairs and of its
// display breaks, maps between the text's UTF-16 offsets and the document's positions, and keeps
// the text's line starts current.
class CodeTextMirror {
public:
    void reset(const QString &text);
    // Replaces (location, length) of the text and keeps the pairs, the breaks and the line
    // starts current. Breaks away from the edit stay where they were (shifted); the segment the
    // edit lands in is cut again once it passes the longest segment.
    struct Edit {
        // True when the document's breaks near the edit may differ from what the plain edit
        // leaves in it: the document is then compared with the text over `window`.
        bool touchesBreaks = false;
        std::pair<qsizetype, qsizetype> window; // offsets in the new text
    };
    Edit replace(qsizetype location, qsizetype length, const QString &replacement);

    const QString &text() const { return m_text; }
    const CodeTextLineIndex &lines() const { return m_lines; }
    // The number of positions the text takes in the document (a CR LF takes one, a display
    // break adds one).
    qsizetype documentLength() const { return m_text.size() - m_pairs.size() + m_breaks.size(); }
    // The offsets before which the document holds a display break.
    const QList<qsizetype> &displayBreaks() const { return m_breaks; }
    // The document's text for this text: what setPlainText() is given.
    QString documentText() const;

    int documentPosition(qsizetype offset) const;
    qsizetype offsetOf(int position) const;
    // The document's character at a position for this text: every line break and display break is
    // a block separator.
    QChar documentChar(int position) const;
    // A display break ends the document's block before this position.
    bool isDisplayBreakBefore(int position) const;

private:
    QString m_text;
    qsizetype rawPosition(qsizetype offset) const;
    qsizetype firstOffsetAt(qsizetype position) const;

    QList<qsizetype> m_pairs;  // offsets of the CR of every CR LF in m_text
    QList<qsizetype> m_breaks; // offsets before which a display break stands
    CodeTextLineIndex m_lines;
};

} // namespace vanto
