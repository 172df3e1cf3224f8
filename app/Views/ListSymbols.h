#pragma once

namespace vanto {

// Makes the history list's symbol drawings (doc.text.fill, ellipsis, pin.fill, ...) and the
// guidance views' known to SymbolImage; a static library's resources are only linked in when
// initialised by name.
void ensureListSymbols();

} // namespace vanto
