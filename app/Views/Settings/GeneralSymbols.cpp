/*
 * Registers the General tab's compiled-in symbols once per process, then the shared settings
 * symbols, however often it is called.
 */
#include "app/Views/Settings/GeneralSymbols.h"

#include "app/Views/Settings/SettingsWidgets.h"

#include <QtGlobal>

// Kept outside the namespace, because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initGeneralSymbolResources()
{
    Q_INIT_RESOURCE(GeneralSymbols);
}

namespace vanto {

void ensureGeneralSymbols()
{
    static const bool initialised = [] {
        initGeneralSymbolResources();
        ensureSettingsSymbols();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace vanto
