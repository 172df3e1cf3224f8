#pragma once

#include "core/TextEditor/CodeSyntaxHighlighter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vanto {

// The colours of a text as a role per UTF-16 unit, half a byte each: what painting
// CodeSyntaxHighlighter::tokens() in order paints, without a token list. A long text's tokens
// take some tens of bytes each, many times the text; this takes half a byte a unit. Built on any
// thread, read on one at a time; copies share the bytes.
class CodeColourMap {
public:
    // A run of units of one role.
    struct Run {
        qsizetype location = 0;
        qsizetype length = 0;
        CodeTokenRole role = CodeTokenRole::Comment;
        friend bool operator==(const Run &, const Run &) = default;
    };

    CodeColourMap() = default;

    // Empty for a text of more than `byteLimit` UTF-8 bytes, for plain text, for an unknown
    // language, and where no rule colours anything.
    static CodeColourMap build(const QString &text, QStringView languageID, qint64 byteLimit);

    bool isEmpty() const { return m_units == 0; }
    // The units the map covers: the text's length, or 0 when empty.
    qsizetype unitCount() const { return m_units; }
    qsizetype byteSize() const { return m_bytes.size(); }

    // None for an uncoloured unit and for one past the map.
    std::optional<CodeTokenRole> roleAt(qsizetype offset) const;
    // Whether the unit lies inside a comment or a string (or a key made of one).
    bool enclosedAt(qsizetype offset) const;
    // The coloured runs within [start, end), each as long as its role stays the same, cut at the
    // range's ends; visits only the range's units.
    QList<Run> runs(qsizetype start, qsizetype end) const;

private:
    QByteArray m_bytes; // unit i in the low half of byte i / 2 when i is even, else the high half
    qsizetype m_units = 0;
};

} // namespace vanto
