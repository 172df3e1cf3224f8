#include "app/Services/history/ClipboardPreviewRequest.h"

#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Storage/InMemoryClipboardStore.h"

namespace vanto {

ClipboardPreviewRequest ClipboardPreviewRequest::make(const ClipboardItem &item,
                                                      const HiddenItemSecurityManager &security, bool external)
{
    ClipboardPreviewRequest request;
    request.itemID = item.id();
    request.hash = item.contentHash();
    request.filePathUtf8 = item.filePathUtf8();
    request.generation = security.sessionGeneration();
    request.external = external;
    return request;
}

bool ClipboardPreviewRequest::valid(const InMemoryClipboardStore &store,
                                    const HiddenItemSecurityManager &security) const
{
    // A reset invalidates every request made before it, hidden item or not.
    if (security.sessionGeneration() != generation)
        return false;
    const std::optional<ClipboardItem> stored = store.item(itemID);
    if (!stored || stored->contentHash() != hash || stored->filePathUtf8() != filePathUtf8)
        return false;
    if (!stored->isHidden())
        return true;
    // A hidden item never leaves the application, unlocked or not.
    return !external && security.isItemUnlockedInSession(itemID);
}

} // namespace vanto
