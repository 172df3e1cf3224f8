#include "app/Views/PanelSymbols.h"

#include "core/Views/ClipboardGuidanceStyle.h"

#include <QtGlobal>

static void initPanelSymbolResources()
{
    Q_INIT_RESOURCE(PanelSymbols);
}

namespace vanto {

void ensurePanelSymbols()
{
    static const bool initialised = [] {
        initPanelSymbolResources();
        // The footer's "sidebar.right" is one of the guidance drawings.
        ClipboardGuidanceStyle::loadSymbols();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace vanto
