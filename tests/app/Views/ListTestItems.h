/*
 * Builds ClipboardItem values for list tests from a plain struct of defaults. A test starts from a
 * default ListItem or from of(), changes single fields through with(), which leaves the original
 * untouched and returns a copy, and ends with make() to get the real item.
 */
#pragma once

#include "app/Models/ClipboardItem.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace vanto::test {

// A history item with only what the list shows; the rest takes plain defaults.
struct ListItem {
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> text = QStringLiteral("hello");
    bool hidden = false;
    std::optional<QString> notes;
    std::optional<QString> imageID;
    std::optional<QString> urlDomain;
    std::optional<QString> filePath;
    std::optional<QString> colorHex;
    std::optional<QString> sourceName;
    std::optional<QString> sourceBundle;
    qint64 byteSize = 2048;
    bool pinned = false;
    QDateTime createdAt = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

    static ListItem of(ClipboardItemType type, std::optional<QString> text = std::nullopt)
    {
        ListItem item;
        item.type = type;
        // Without a text argument this clears the default "hello", so an image or file item
        // carries no text.
        item.text = std::move(text);
        return item;
    }

    // A copy with one field changed: `image.with(&ListItem::hidden, true)`.
    template <typename T, typename V>
    ListItem with(T ListItem::*field, V value) const
    {
        ListItem copy = *this;
        copy.*field = T(std::move(value));
        return copy;
    }

    // Draws a new identifier and a new hash at each call, so two items made from one ListItem
    // differ in both.
    ClipboardItem make() const
    {
        return ClipboardItem(QUuid::createUuid(), type, text, imageID, QStringLiteral("hash-") + QUuid::createUuid().toString(),
                             createdAt, byteSize, pinned, sourceBundle, sourceName, urlDomain, filePath, colorHex, notes,
                             hidden, std::nullopt);
    }
};

} // namespace vanto::test
