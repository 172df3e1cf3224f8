#pragma once

namespace vanto {

// The representation of a text item that a preview or the editor shows.
enum class PreviewTextFormat { plainText, html, rtf, rtfd };

} // namespace vanto
