#pragma once

#include <utility>

class QTextDocument;

namespace vanto {

class CodeTextMirror;

namespace CodeTextDocumentSync {

// Writes what differs between the document and the mirror's text within `window` (positions in
// the document as it is) back into the document. Only the part that differs is written, so the
// rest keeps its layout and colours; past the window the two are taken to agree, shifted by the
// difference of their lengths. False when their lengths still differ after it.
bool writeDifference(QTextDocument &document, const CodeTextMirror &mirror, std::pair<int, int> window);

} // namespace CodeTextDocumentSync
} // namespace vanto
