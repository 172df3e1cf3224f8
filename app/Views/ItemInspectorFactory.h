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

// Builds the inspector for an item (none: nothing selected) under the parent. The inspector's
// module installs it; without it the clipboard view shows an empty pane of the same width.
using ItemInspectorFactory =
    std::function<QWidget *(const std::optional<ClipboardItem> &item, InMemoryClipboardStore &store,
                            ItemInspectorCallbacks callbacks, ClipboardManager &manager, QWidget *parent)>;

} // namespace vanto
