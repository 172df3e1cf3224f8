#pragma once

#include "core/RichText/RichText.h"

class QTextDocument;

namespace vanto {

// Shows a RichText: fills a QTextDocument (GUI thread) with its paragraphs, runs and images.
// Images travel as the document's own resources, so no loader is ever asked for them.
namespace RichTextDocument {

// The scheme of the images' resource names.
inline constexpr char imageScheme[] = "vanto-rich-image";

// Fills the document. Past separateBlocks blocks, a short paragraph joins the block before it
// after a line separator while that block is short: a flood of empty paragraphs would otherwise
// cost a block each, hundreds of bytes and a layout of its own. The text stays whole and at the
// same positions; only the joined paragraphs' own spacing and alignment are lost.
void fill(QTextDocument *document, const RichText &richText);

inline constexpr qsizetype separateBlocks = 4096;
inline constexpr qsizetype joinedParagraphUnits = 64;  // longer paragraphs always start a block
inline constexpr qsizetype joinedBlockUnits = 256;     // a block this long takes no more joins

// Whether the next paragraph, `paragraphUnits` long, joins the current block, the
// `blocks`-th, which holds `blockUnits` units so far.
constexpr bool joinsParagraph(qsizetype blocks, qsizetype blockUnits, qsizetype paragraphUnits)
{
    return blocks >= separateBlocks && blockUnits < joinedBlockUnits && paragraphUnits < joinedParagraphUnits;
}

} // namespace RichTextDocument
} // namespace vanto
