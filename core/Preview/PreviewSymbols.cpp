/*
 * Registers the symbol resources once, from a global function because Q_INIT_RESOURCE does not
 * work inside a namespace.
 */
#include "core/Preview/PreviewSymbols.h"

#include <QtGlobal>

static void initPreviewSymbolResources()
{
    Q_INIT_RESOURCE(PreviewSymbols);
}

namespace vanto::PreviewSymbols {

void load()
{
    static const bool initialised = [] {
        initPreviewSymbolResources();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace vanto::PreviewSymbols
