#pragma once

namespace vanto {

// Makes the General tab's own symbol drawings known to SymbolImage (and the settings' shared ones).
void ensureGeneralSymbols();

} // namespace vanto
