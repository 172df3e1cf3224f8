/*
 * Builds clipboard items for view tests and finds the dialogs those views open. A test chains
 * setters on an ItemTraits, and makeItem turns the result into a ClipboardItem. openMessageBoxes
 * then looks through the application's top-level widgets, and buttonTitled picks a button from one
 * of the boxes found, so a test can answer a dialog without holding a pointer to it.
 */
#pragma once

#include "app/Models/ClipboardItem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace vanto::test {

// What a test item differs in; set with the chained setters.
struct ItemTraits {
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> text = QStringLiteral("hello");
    bool pinned = false;
    bool hidden = false;
    std::optional<QString> notes;
    std::optional<QString> filePath;

    ItemTraits &ofType(ClipboardItemType t) { type = t; return *this; }
    ItemTraits &withText(std::optional<QString> t) { text = std::move(t); return *this; }
    ItemTraits &isPinned(bool p = true) { pinned = p; return *this; }
    ItemTraits &isHidden(bool h = true) { hidden = h; return *this; }
    ItemTraits &withNotes(QString n) { notes = std::move(n); return *this; }
    ItemTraits &withFilePath(QString p) { filePath = std::move(p); return *this; }
};

inline ClipboardItem makeItem(const ItemTraits &traits = ItemTraits())
{
    // The id is fresh on every call, so two items from equal traits still differ. An item without
    // text gets the hash of "-", hence all such items share one text hash.
    return ClipboardItem(QUuid::createUuid(), traits.type, traits.text, std::nullopt,
                         ClipboardItem::computeTextHash(traits.text.value_or(QStringLiteral("-"))),
                         QDateTime::currentDateTimeUtc(), 5, traits.pinned, std::nullopt, std::nullopt, std::nullopt,
                         traits.filePath, std::nullopt, traits.notes, traits.hidden, std::nullopt);
}

// The message boxes open over the given window (any window when none).
inline QList<QMessageBox *> openMessageBoxes(QWidget *parent = nullptr)
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // A box that was closed but not yet deleted is still a top-level widget; the visibility
        // check leaves it out.
        if (box && box->isVisible() && (!parent || box->parentWidget() == parent))
            boxes.append(box);
    }
    return boxes;
}

// The button of the box with that text.
inline QAbstractButton *buttonTitled(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        // The match is exact, so a mnemonic's ampersand in the button's text counts.
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace vanto::test
