/*
 * Reveals an item's files in the file manager. A hidden item is turned away first, and one
 * availability check over the rest decides between the toast and the reveal.
 */
#include "app/Services/history/FileReferenceActions.h"

#include "app/Models/LocalizationManager.h"
#include "core/Services/CaptureToastCenter.h"
#include "platform/filemanager/FileManager.h"

namespace vanto::FileReferenceActions {

bool revealInFinder(const ClipboardItem &item, FileManager &fileManager, CaptureToastCenter &toasts,
                    const FileReferenceAvailability::Predicate &isAvailable)
{
    if (item.isHidden())
        return false;
    const FileReferenceAvailability availability(item.fileURLs(), isAvailable);
    if (availability.available().isEmpty()) {
        toasts.show(L10n(QStringLiteral("files.none_available"),
                         QStringLiteral("These files are missing or cannot be accessed. The clipboard was kept "
                                        "unchanged.")));
        return false;
    }
    // Unavailable files are left out without a notice while at least one remains: of three files
    // with one missing, two are shown.
    fileManager.showItems(availability.available());
    return true;
}

} // namespace vanto::FileReferenceActions
