#pragma once

namespace vanto::PreviewSymbols {

// Makes the preview engine's symbol drawings (the kinds', the actions', the warning) known to
// SymbolImage; a static library's resources are only linked in when initialised by name.
void load();

} // namespace vanto::PreviewSymbols
