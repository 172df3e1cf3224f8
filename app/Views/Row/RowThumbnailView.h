// app/Views/Row: what a history row draws: subtitles and thumbnails. May include app/Views and
// what it may include.

#pragma once

#include "core/Views/DynamicColor.h"
#include "core/Views/SymbolName.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace vanto {

class ClipboardItem;
class InMemoryClipboardStore;

// The leading square of a history row: a tinted tile with the symbol of the item's type, the
// image itself, the colour itself, or a locked tile for a hidden item that is not unlocked; a
// hidden item unlocked in the session also wears a small green badge with an open lock.
// Drawn by the row's delegate; the decoded thumbnails live in RowThumbnailCache, only for the
// rows on screen.
class RowThumbnailView {
public:
    // The longest side a thumbnail is decoded to.
    static constexpr int maxPixelSize = 160;
    static constexpr double cornerRadius = 8;
    static constexpr double badgeSide = 13;

    enum class Kind { lockedTile, typeTile, image, colorSwatch };

    struct Content {
        Kind kind = Kind::typeTile;
        // The type tile's symbol and colour, the swatch's colour, the locked tile's security colour.
        SymbolName symbol;
        DynamicColor color;
        bool showsUnlockedBadge = false;

        friend bool operator==(const Content &, const Content &) = default;
    };

    RowThumbnailView() = delete;

    // What the square shows for the item, given the session's unlocked state, whether a decoded
    // thumbnail is at hand and, when already known, the number of files a file entry names.
    static Content content(const ClipboardItem &item, bool isUnlockedInSession, bool hasThumbnail,
                           std::optional<int> fileCount = std::nullopt);

    // The thumbnail of a row on screen, or none: not visible, not an image, locked, no image
    // identifier, no stored thumbnail data, or data that does not decode. Never the full image.
    static std::optional<QImage> loadThumbnail(const ClipboardItem &item, bool isVisible, bool isUnlockedInSession,
                                               const InMemoryClipboardStore &store);

    // The unlocked badge: 13 points square, reaching 2 points beyond the square's bottom-right corner.
    static QRectF unlockedBadgeRect(const QRectF &square);

    static void paint(QPainter &painter, const QRectF &square, const Content &content, const QImage *thumbnail,
                      double iconSize, bool isDark);
};

} // namespace vanto
