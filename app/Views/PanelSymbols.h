#pragma once

namespace vanto {

// Makes the symbol drawings of the panel's card (banner, notice, toast, overlay, footer) known to
// SymbolImage; a static library's resources are only linked in when initialised by name.
void ensurePanelSymbols();

} // namespace vanto
