#pragma once

#include <QList>
#include <QStringView>

namespace vanto {

// Line starts: the UTF-16 offsets at which the lines of a text begin. The first is always 0;
// LF, CR, CR LF, U+2028 and U+2029 end a line (TextLineEnds::endsLine), so a text that ends with
// a break has an empty last line starting at its length.
namespace CodeTextGeometry {
QList<qsizetype> lineStarts(QStringView text);
} // namespace CodeTextGeometry

// The line starts of a text kept current across edits, touching only the lines near each edit.
struct CodeTextLineIndex {
    QList<qsizetype> starts{0};
    qsizetype length = 0;

    // After an edit of the text: `text` is the new text, (location, newLength) the edited range
    // in it and `delta` the change of the text's length. An edit that does not fit the index
    // (one it did not see) rebuilds it from the text.
    void processEdit(QStringView text, qsizetype location, qsizetype newLength, qsizetype delta);

    friend bool operator==(const CodeTextLineIndex &, const CodeTextLineIndex &) = default;
};

} // namespace vanto
