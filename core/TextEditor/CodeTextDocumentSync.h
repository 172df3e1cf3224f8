#pragma once

#include "core/TextEditor/CodeSyntaxHighlighter.h"
#include "core/TextEditor/TextEditorSession.h"

#include <QColor>
#include <QList>
#include <QRectF>

#include <QStringView>

#include <functional>
#include <tuple>
#include <utility>

class QTextBlock;
class QTextDocument;

namespace vanto {

class CodeTextMirror;

namespace CodeTextDocumentSync {

// Writes what differs between the document and the mirror's text within `window` (positions in
// the document as it is) back into the document. Only the part that differs is written, so the
// rest keeps its layout and colours; past the window the two are taken to agree, shifted by the
// difference of their lengths. False when their lengths still differ after it.
bool writeDifference(QTextDocument &document, const CodeTextMirror &mirror, std::pair<int, int> window);

// The lengths of the common start and the common end of two texts, the end not reaching into the
// start.
std::pair<qsizetype, qsizetype> commonEnds(QStringView a, QStringView b);

// Narrows a change Qt reported (document positions from `position`, ending at `oldEnd` in the
// mirror's form and `newEnd` in the document's) to what really differs: {start, oldEnd, newEnd}.
std::tuple<int, int, int> changedSpan(const QTextDocument &document, const CodeTextMirror &mirror, int oldEnd,
                                      int newEnd, int position);

// The rectangles the document's range [from, to) covers in the blocks laid out so far, each
// block's layout placed at `origin(block)`.
QList<QRectF> rangeRects(const QTextDocument &document, int from, int to,
                         const std::function<QPointF(const QTextBlock &)> &origin);

// Puts the tokens' colours into the layouts of the blocks they cover (the text's offsets mapped
// through the mirror), as layout formats that never enter the text; `secondary` colours a role
// without a colour of its own. `clearsOld`: blocks may hold colours of an earlier colouring;
// without it, only the blocks the tokens cover are touched (a block's layout is made when asked
// for, and a text of ten thousand blocks would get one for each).
void applyTokenFormats(QTextDocument &document, const CodeTextMirror &mirror, const QList<CodeSyntaxToken> &tokens,
                       bool dark, const QColor &secondary, bool clearsOld = true);

// The document ranges of the matches that reach into the text's offsets [visibleStart, visibleEnd].
QList<std::pair<int, int>> visibleMatches(const QList<TextRange> &matches, const CodeTextMirror &mirror,
                                          qsizetype visibleStart, qsizetype visibleEnd);

} // namespace CodeTextDocumentSync
} // namespace vanto
