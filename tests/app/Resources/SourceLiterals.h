#pragma once

#include <QList>
#include <QString>

namespace vanto::test {

// One string literal of a C++ source, adjacent literals joined, escapes decoded.
struct SourceLiteral {
    QString text;
    int line = 0;
    // The source between the previous literal's end and this one's start.
    QString gap;
};

QList<SourceLiteral> sourceLiterals(const QByteArray &source);

// Whether `text` has the shape of a text key: lower-case words joined by dots.
bool looksLikeTextKey(const QString &text);

// Whether `second` is written as the argument right after `first` (", " and a string macro
// between them), as a key and its default are at every point of use.
bool followsAsNextArgument(const SourceLiteral &second);

} // namespace vanto::test
