// app/Views/Modals: confirmations shown as alerts over the panel. May include app/Models and
// below.

#pragma once

#include "app/Models/ClipboardItem.h"

#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace vanto {

// The question before an item leaves the history. Its title and message say whether the item is
// pinned, hidden or both and name it by its display title, so a hidden item shows its note or
// "Hidden Item", never its content. It only asks; its owner decides which deletions ask at all.
class DeleteConfirmationAlert {
public:
    // The owner's pending item, read when the dialog is built and again when Delete is pressed.
    using PendingItem = std::function<std::optional<ClipboardItem>()>;

    static QString dialogTitle(const std::optional<ClipboardItem> &item);
    static QString dialogMessage(const ClipboardItem &item);

    // Shows the question window-modal over the parent's window and returns at once. Delete calls
    // onDelete with the item still pending (nothing when none is), then onDismiss; Cancel, Escape
    // and closing the dialog call onDismiss only. The dialog deletes itself when it ends.
    static QMessageBox *present(QWidget *parent, PendingItem pendingItem,
                                std::function<void(const ClipboardItem &)> onDelete, std::function<void()> onDismiss);
};

} // namespace vanto
