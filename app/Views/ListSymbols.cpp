#include "app/Views/ListSymbols.h"

#include "core/Views/ClipboardGuidanceStyle.h"

#include <QtGlobal>

static void initListSymbolResources()
{
    Q_INIT_RESOURCE(ListSymbols);
}

namespace vanto {

void ensureListSymbols()
{
    static const bool initialised = [] {
        initListSymbolResources();
        // The search and Filters symbols are the guidance views' own.
        ClipboardGuidanceStyle::loadSymbols();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace vanto
