#include "app/Views/ListSymbols.h"

#include "core/Preview/PreviewSymbols.h"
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
        // The kinds' symbols (doc, photo, link, ...) are the preview engine's.
        PreviewSymbols::load();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace vanto
