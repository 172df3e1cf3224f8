#pragma once

#include <QString>

#include <optional>

class QTextCursor;
class QTextDocument;

namespace vanto {

struct RichText;

// The read-only text preview's very long paragraphs. Qt lays a block out whole, so a paragraph of
// millions of characters would hold the GUI thread for seconds when shown; such a paragraph is
// cut into display segments (DisplaySegments), each a block marked as continuing the one before
// it, and a copy joins them again.
namespace PreviewTextSegments {

// Cuts every block longer than the longest segment. Safe on any thread for a document that
// belongs to it and is not laid out. Returns the number of breaks made.
qsizetype segmentLongBlocks(QTextDocument &document);

// Fills the document with a text of one character format in default paragraphs and without
// pictures, as RichTextDocument::fill and then segmentLongBlocks would, without ever copying the
// whole text: a line of megabytes costs the document's own copy of it and nothing more. Returns
// false, having done nothing, for any other rich text. Safe on any thread for a document that
// belongs to it and is not laid out.
bool fillSegmented(QTextDocument &document, const RichText &text);

// The plain text of the cursor's selection with the display segments it crosses joined (what a
// copy gives), or none when it crosses no display break.
std::optional<QString> joinedSelection(const QTextCursor &cursor);

} // namespace PreviewTextSegments
} // namespace vanto
