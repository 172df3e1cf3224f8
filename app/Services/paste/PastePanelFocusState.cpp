#include "app/Services/paste/PastePanelFocusState.h"

namespace vanto {

bool PastePanelFocusState::complete(const QUuid &id, bool targetActivated)
{
    if (!requestID || *requestID != id)
        return false;
    requestID.reset();
    if (targetActivated)
        return false; // a panel kept beside a successful paste stays until closed
    const bool keptVisible = keepsPanelVisible;
    keepsPanelVisible = false;
    return keptVisible;
}

} // namespace vanto
