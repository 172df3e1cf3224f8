#pragma once

#include <QString>

namespace vanto {

// Qt's HTML import spends time in proportion to an element's depth on every element, so markup
// nested thousands deep takes minutes to import. Elements nested deeper than a bound are shown
// flattened: their tags are dropped and everything they hold is kept, text included.
namespace OfflineHtmlNesting {

inline constexpr int maxDepth = 64;

// `html` with the start and end tags of every element opened below `depth` open elements
// removed; the same string when nothing is that deep. Linear in the markup's length.
// Of a run of empty paragraphs or divisions without attributes (`<p></p><p></p>`) only the
// first is kept: the import shows a run as it shows one, yet spends a kilobyte on each. For the
// same reason a long run of line breaks (`<br>`) becomes one element holding as many line
// separators.
QString flattened(const QString &html, int depth = maxDepth);

} // namespace OfflineHtmlNesting
} // namespace vanto
