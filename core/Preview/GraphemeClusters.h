#pragma once

#include <QStringView>

namespace vanto {

// User-perceived characters (extended grapheme clusters) by ICU's character walk: the row
// subtitles' counts, the previews' truncation and the editors' columns all count with it.
namespace GraphemeClusters {

struct Scan {
    qint64 count = 0;
    qsizetype cutOffset = -1; // start of cluster number limit + 1, when there is one
};

// Counts clusters up to `limit`; when more follow, `cutOffset` is where the next one starts.
Scan scan(QStringView text, qint64 limit);

// The same count as scan() without a limit, in time close to a plain pass over ASCII text.
qint64 count(QStringView text);

// The range (location, length) widened to whole clusters at both ends; an empty range moves to
// the start of the cluster that holds it. Both must lie within the text.
struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const Range &, const Range &) = default;
};
Range composedRange(QStringView text, Range range);

} // namespace GraphemeClusters
} // namespace vanto
