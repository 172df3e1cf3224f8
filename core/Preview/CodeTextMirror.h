#pragma once

#include "core/Preview/CodeTextGeometry.h"

#include <QList>
#include <QString>

namespace vanto {

// The exact text a code text view shows, beside the document that shows it. QTextDocument folds
// CR LF into one block separator, so the mirror keeps the places of its CR LF pairs and maps
// between the text's UTF-16 offsets and the document's positions, and keeps the text's line
// starts current.
class CodeTextMirror {
public:
    void reset(const QString &text);
    // Replaces (location, length) of the text and keeps the pairs and the line starts current.
    void replace(qsizetype location, qsizetype length, const QString &replacement);

    const QString &text() const { return m_text; }
    const CodeTextLineIndex &lines() const { return m_lines; }
    // The number of positions the text takes in the document (a CR LF takes one).
    qsizetype documentLength() const { return m_text.size() - m_pairs.size(); }

    int documentPosition(qsizetype offset) const;
    qsizetype offsetOf(int position) const;
    // The document's character at a position for this text: every line break is a block separator.
    QChar documentChar(int position) const;

    // Characters that QTextCursor::insertText turns into a block separator.
    static bool isBlockBreak(QChar c);

private:
    QString m_text;
    QList<qsizetype> m_pairs; // offsets of the CR of every CR LF in m_text
    CodeTextLineIndex m_lines;
};

} // namespace vanto
