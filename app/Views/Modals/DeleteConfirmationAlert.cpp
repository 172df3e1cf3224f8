/*
 * Words and shows the question asked before one item is deleted, and reports the answer through
 * callbacks. present asks the owner for the pending item once to choose the wording and once more
 * after the dialog ends, so the deletion follows the owner's state at that moment. The title and
 * message test the pinned and hidden flags in the same order and so describe the same case.
 */
#include "app/Views/Modals/DeleteConfirmationAlert.h"

#include "app/Models/LocalizationManager.h"
#include "core/Views/MessageBoxTitle.h"

#include <QMessageBox>
#include <QPushButton>

namespace vanto {

QString DeleteConfirmationAlert::dialogTitle(const std::optional<ClipboardItem> &item)
{
    // The combined case comes first: a pinned and hidden item would otherwise stop at the hidden
    // test and lose the word "Pinned". No item at all falls through to the plain title.
    if (item && item->isPinned() && item->isHidden())
        return L10n(QStringLiteral("alert.delete_pinned_locked_title"), QStringLiteral("Delete Pinned & Locked Item?"));
    if (item && item->isHidden())
        return L10n(QStringLiteral("alert.delete_locked_title"), QStringLiteral("Delete Locked Item?"));
    if (item && item->isPinned())
        return L10n(QStringLiteral("alert.delete_pinned_title"), QStringLiteral("Delete Pinned Item?"));
    return L10n(QStringLiteral("alert.delete_item_title"), QStringLiteral("Delete Item?"));
}

QString DeleteConfirmationAlert::dialogMessage(const ClipboardItem &item)
{
    const QString title = item.displayTitle();
    if (item.isPinned() && item.isHidden())
        return L10nFormat(QStringLiteral("alert.delete_pinned_locked_msg"),
                          QStringLiteral("“%@” is pinned and hidden. Are you sure you want to permanently delete it?"),
                          title);
    if (item.isHidden())
        return L10nFormat(QStringLiteral("alert.delete_locked_msg"),
                          QStringLiteral("“%@” is hidden. Are you sure you want to permanently delete it?"), title);
    if (item.isPinned())
        return L10nFormat(QStringLiteral("alert.delete_pinned_msg"),
                          QStringLiteral("“%@” is pinned. Are you sure you want to permanently delete it?"), title);
    return L10nFormat(QStringLiteral("alert.delete_item_msg"),
                      QStringLiteral("Are you sure you want to permanently delete “%@”? This action cannot be undone."),
                      title);
}

QMessageBox *DeleteConfirmationAlert::present(QWidget *parent, PendingItem pendingItem,
                                              std::function<void(const ClipboardItem &)> onDelete,
                                              std::function<void()> onDismiss)
{
    // Used for the wording only. With nothing pending the dialog still opens, with the plain title
    // and no message.
    const std::optional<ClipboardItem> item = pendingItem();
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(dialogTitle(item));
    box->setText(dialogTitle(item));
    if (item)
        box->setInformativeText(dialogMessage(*item));
    QPushButton *deleteButton =
        box->addButton(L10n(QStringLiteral("common.delete"), QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    QPushButton *cancelButton =
        box->addButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setEscapeButton(cancelButton);
    // Return presses the default button, so a stray Return cancels and does not delete.
    box->setDefaultButton(cancelButton);
    MessageBoxTitle::reserveWholeWidth(*box);
    // finished is emitted for a button, Escape or a close, so onDismiss runs on each of these
    // paths. Neither callback is tested before its call, so both must be set.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, deleteButton, pendingItem = std::move(pendingItem), onDelete = std::move(onDelete),
                      onDismiss = std::move(onDismiss)] {
                         if (box->clickedButton() == deleteButton) {
                             // Read before onDismiss runs, because an owner that clears its
                             // pending item there would leave nothing to delete.
                             if (const std::optional<ClipboardItem> pending = pendingItem())
                                 onDelete(*pending);
                         }
                         onDismiss();
                     });
    // open does not block, and the dialog deletes itself on closing, so a caller must not keep the
    // returned pointer beyond that.
    box->open();
    return box;
}

} // namespace vanto
