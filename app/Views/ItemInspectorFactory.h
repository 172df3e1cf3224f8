#pragma once

#include "app/Models/ClipboardItem.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vanto {

class ClipboardManager;
class InMemoryClipboardStore;

// What the inspector beside the list does with the selected item.
struct ItemInspectorCallbacks {
    std::function<void()> onPaste;
    // Receives a completion that is told whether the copy was made.
    std::function<void(std::function<void(bool)>)> onCopy;
    std::function<void()> onTogglePin;
    std::function<void()> onToggleHidden;
    std::function<void(const QString &notes)> onUpdateNotes;
    std::function<void()> onDelete;
};

// An inspector that takes a newer version of the item it shows (a new note, pin or hidden flag)
// without being built again, so that a note being typed and a decoded image survive.
class ItemInspectorUpdating {
public:
    virtual ~ItemInspectorUpdating() = default;
    virtual void updateItem(const ClipboardItem &item) = 0;
};

// Builds the inspector for an item (none: nothing selected) under the parent. The inspector's
// module installs it; without it the clipboard view shows an empty pane of the same width. The
// clipboard view builds it again only when another item is selected or the presentation changes;
// a widget that is also an ItemInspectorUpdating is handed the newer versions of its item.
using ItemInspectorFactory =
    std::function<QWidget *(const std::optional<ClipboardItem> &item, InMemoryClipboardStore &store,
                            ItemInspectorCallbacks callbacks, ClipboardManager &manager, QWidget *parent)>;

} // namespace vanto
