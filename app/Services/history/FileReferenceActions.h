#pragma once

#include "app/Models/ClipboardItem.h"
#include "core/Models/FileReferenceAvailability.h"

namespace vanto {

class CaptureToastCenter;
class FileManager;

// What the panel's keys, the actions menu and the inspector do with an item's files directly.
namespace FileReferenceActions {

// Shows the item's available files selected in the file manager and answers whether it was
// asked. A hidden item answers false and shows nothing; an item none of whose files can be read
// shows the toast "files.none_available" and answers false.
bool revealInFinder(const ClipboardItem &item, FileManager &fileManager, CaptureToastCenter &toasts,
                    const FileReferenceAvailability::Predicate &isAvailable = FileReferenceAvailability::isReadable);

} // namespace FileReferenceActions

} // namespace vanto
