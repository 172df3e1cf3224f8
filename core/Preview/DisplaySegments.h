#pragma once

#include <QList>
#include <QStringView>

namespace vanto {

// Where the text views break a very long line for display. Qt lays a block out whole, so a line
// of millions of characters would hold the GUI thread for seconds; such a line is shown as
// display segments of bounded length instead, each its own block. Lines here are the document's
// blocks (TextLineEnds::startsBlock): a line separator ends none unless the view makes it, so a
// line made of many short ones is cut like any other. A break sits before the code unit at its offset; it never falls
// inside a surrogate pair, before a combining mark, after a zero-width joiner or beside a line
// separator, unless a run of such code units outlasts the search for a better place, and never
// at a block's start or end. The text itself never holds the breaks.
// Shaping one character costs the square of its length, so a character longer than
// longestCluster (a letter under hundreds of marks) is cut too, in any line, between its code
// points.
namespace DisplaySegments {

// A line longer than this is segmented; an edited segment that grows past it is split again.
inline constexpr qsizetype longestSegment = 4000;
// The length segments are cut at.
inline constexpr qsizetype segmentLength = 2000;
// How far back from the cut a better place is looked for.
inline constexpr qsizetype boundarySearch = 200;
// The most code units a segment holds without a boundary between them.
inline constexpr qsizetype longestCluster = 256;

// A break may sit before text[offset].
bool isBoundary(QStringView text, qsizetype offset);

// What ends a line for breaks(): where the document starts a block, and, for a view that makes
// line separators end blocks of its own (the text preview), those too.
enum class LineEnds { Blocks, BlocksAndLineSeparators };

// The breaks of text[from, to): each line (or part of one) in it longer than longestSegment is
// cut every segmentLength code units, moved back to a boundary where one is near, and a run of
// more than longestCluster code units without a boundary is cut every longestCluster. `from` is
// taken as the start of a segment.
QList<qsizetype> breaks(QStringView text, qsizetype from, qsizetype to, LineEnds ends = LineEnds::Blocks);

} // namespace DisplaySegments
} // namespace vanto
