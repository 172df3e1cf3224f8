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
struct ItemSpec {
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> text = QStringLiteral("hello");
    bool pinned = false;
    bool hidden = false;
    std::optional<QString> notes;
    std::optional<QString> filePath;

    ItemSpec &ofType(ClipboardItemType t) { type = t; return *this; }
    ItemSpec &withText(std::optional<QString> t) { text = std::move(t); return *this; }
    ItemSpec &isPinned(bool p = true) { pinned = p; return *this; }
    ItemSpec &isHidden(bool h = true) { hidden = h; return *this; }
    ItemSpec &withNotes(QString n) { notes = std::move(n); return *this; }
    ItemSpec &withFilePath(QString p) { filePath = std::move(p); return *this; }
};

inline ClipboardItem makeItem(const ItemSpec &spec = ItemSpec())
{
    return ClipboardItem(QUuid::createUuid(), spec.type, spec.text, std::nullopt,
                         ClipboardItem::computeTextHash(spec.text.value_or(QStringLiteral("-"))),
                         QDateTime::currentDateTimeUtc(), 5, spec.pinned, std::nullopt, std::nullopt, std::nullopt,
                         spec.filePath, std::nullopt, spec.notes, spec.hidden, std::nullopt);
}

// The message boxes open over the given window (any window when none).
inline QList<QMessageBox *> openMessageBoxes(QWidget *parent = nullptr)
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && (!parent || box->parentWidget() == parent))
            boxes.append(box);
    }
    return boxes;
}

// The button of the box with that text.
inline QAbstractButton *buttonTitled(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace vanto::test
