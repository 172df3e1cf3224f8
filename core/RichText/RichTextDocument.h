#pragma once

#include "core/RichText/RichText.h"

class QTextDocument;

namespace vanto {

// Shows a RichText: fills a QTextDocument (GUI thread) with its paragraphs, runs and images.
// Images travel as the document's own resources, so no loader is ever asked for them.
namespace RichTextDocument {

// The scheme of the images' resource names.
inline constexpr char imageScheme[] = "vanto-rich-image";

void fill(QTextDocument *document, const RichText &richText);

} // namespace RichTextDocument
} // namespace vanto
