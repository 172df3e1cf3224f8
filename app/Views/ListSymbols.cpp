#include "app/Views/ListSymbols.h"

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
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace vanto
