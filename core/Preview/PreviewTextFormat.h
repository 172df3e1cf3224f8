#pragma once

namespace vanto {

// The representation of a text item that a preview or the editor shows.
enum class PreviewTextFormat { PlainText, Html, Rtf, Rtfd };

} // namespace vanto
