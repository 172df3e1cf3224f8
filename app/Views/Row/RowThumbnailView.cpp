/*
 * Decides what the leading square of a row shows and paints it, in separate steps. content() turns
 * an item and its session state into a plain value, loadThumbnail() fetches and decodes the stored
 * thumbnail, and paint() draws from those two results without seeing the item. The hidden check is
 * made in both content() and loadThumbnail(), so each withholds a locked item's data by itself.
 */
#include "app/Views/Row/RowThumbnailView.h"

#include "app/Models/ClipboardItem.h"
#include "app/Models/MemoryImagePreview.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Components/HiddenLockIcon.h"
#include "app/Views/Components/ViewDrawing.h"
#include "app/Views/DesignTokens.h"
#include "core/Preview/CheckerboardCells.h"
#include "core/Services/ColorDetectionHelper.h"

#include <QPainter>
#include <QPainterPath>

namespace vanto {

using namespace ViewDrawing;

namespace {

QPainterPath roundedSquare(const QRectF &square, double radius)
{
    QPainterPath path;
    path.addRoundedRect(square, radius, radius);
    return path;
}

// Fill and outline are drawn in two passes because they need different opacities of the same
// colour, 0.18 and 0.28. The brush is cleared in between, or the second pass would fill the tile
// again.
void drawTile(QPainter &painter, const QRectF &square, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.18));
    painter.drawRoundedRect(square, RowThumbnailView::cornerRadius, RowThumbnailView::cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(color, 0.28), 0.8));
    painter.drawRoundedRect(square, RowThumbnailView::cornerRadius, RowThumbnailView::cornerRadius);
}

} // namespace

RowThumbnailView::Content RowThumbnailView::content(const ClipboardItem &item, bool isUnlockedInSession,
                                                    bool hasThumbnail, std::optional<int> fileCount)
{
    // Tested before the type is looked at, so a locked item gives the same result whatever it
    // holds and does not reveal its type.
    if (item.isHidden() && !isUnlockedInSession)
        return {Kind::lockedTile, SymbolName(), DesignTokens::hudSecurity(), false};
    Content result;
    // A hidden item that gets this far is unlocked, so the hidden flag alone decides the badge.
    result.showsUnlockedBadge = item.isHidden();
    switch (item.type()) {
    case ClipboardItemType::text:
        result.symbol = SymbolName("doc.text.fill");
        result.color = DesignTokens::hudAccent();
        break;
    case ClipboardItemType::image:
        if (hasThumbnail) {
            result.kind = Kind::image;
        } else {
            result.symbol = SymbolName("photo.fill");
            result.color = SystemColors::purple;
        }
        break;
    case ClipboardItemType::link:
        result.symbol = SymbolName("link");
        result.color = QColor::fromRgbF(0.15f, 0.65f, 0.95f);
        break;
    case ClipboardItemType::file:
        // A count passed in is taken as it is, 0 included; the item is asked only when there is
        // none.
        result.symbol = (fileCount ? *fileCount : item.fileCount()) > 1 ? SymbolName("doc.on.doc.fill")
                                                                        : SymbolName("doc.fill");
        result.color = SystemColors::orange;
        break;
    case ClipboardItemType::color:
        // A missing colour value and one that cannot be parsed both end in the palette tile.
        if (const auto color = item.colorHex() ? ColorDetectionHelper::qColor(*item.colorHex()) : std::nullopt) {
            result.kind = Kind::colorSwatch;
            result.color = *color;
        } else {
            result.symbol = SymbolName("paintpalette.fill");
            result.color = SystemColors::pink;
        }
        break;
    }
    return result;
}

std::optional<QImage> RowThumbnailView::loadThumbnail(const ClipboardItem &item, bool isVisible,
                                                      bool isUnlockedInSession, const InMemoryClipboardStore &store)
{
    // The checks run before the store is asked, so an off-screen or locked row costs no lookup and
    // no decode.
    if (!isVisible || item.type() != ClipboardItemType::image)
        return std::nullopt;
    if (item.isHidden() && !isUnlockedInSession)
        return std::nullopt;
    if (!item.imageID())
        return std::nullopt;
    const std::optional<QByteArray> data = store.thumbnailData(*item.imageID());
    if (!data)
        return std::nullopt;
    return MemoryImagePreview::image(*data, maxPixelSize);
}

QRectF RowThumbnailView::unlockedBadgeRect(const QRectF &square)
{
    // For a square from 0 to 40 the badge starts at 40 + 2 - 13 = 29 and ends at 42 on both axes,
    // so callers must leave 2 points free beyond the square.
    return QRectF(square.right() + 2 - badgeSide, square.bottom() + 2 - badgeSide, badgeSide, badgeSide);
}

void RowThumbnailView::paint(QPainter &painter, const QRectF &square, const Content &content, const QImage *thumbnail,
                             double iconSize, bool isDark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color = content.color.resolved(isDark);
    const QColor border = DesignTokens::hudBorder().resolved(isDark);
    switch (content.kind) {
    case Kind::lockedTile: {
        drawTile(painter, square, color);
        const double lockSize = iconSize + 3;
        const QRectF box(square.center().x() - lockSize / 2, square.center().y() - lockSize / 2, lockSize, lockSize);
        HiddenLockIcon::paint(painter, box, true, color);
        break;
    }
    case Kind::typeTile:
        drawTile(painter, square, color);
        drawSymbol(painter, centredSquare(square.center(), iconSize), content.symbol, color);
        break;
    case Kind::image: {
        // The clip keeps the checkerboard cells and the image's corners inside the rounded
        // outline.
        painter.setClipPath(roundedSquare(square, cornerRadius));
        const QColor primary = isDark ? QColor(Qt::white) : QColor(Qt::black);
        painter.fillRect(square, withAlpha(primary, 0.02));
        for (const QRectF &cell : CheckerboardCells::filled(square.size()))
            painter.fillRect(cell.translated(square.topLeft()), withAlpha(primary, 0.05));
        if (thumbnail && !thumbnail->isNull()) {
            // Fits the whole image and centres it: 160 by 80 in a 32-point square becomes 32 by
            // 16, placed 8 points below the top. The checkerboard stays visible in the free
            // strips, and fills the square when there is no thumbnail.
            QSizeF fitted = QSizeF(thumbnail->size()).scaled(square.size(), Qt::KeepAspectRatio);
            const QRectF target(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            painter.drawImage(target, *thumbnail);
        }
        // The clip is lifted before the border is drawn, since its outer half lies beyond the
        // outline and would be cut off, as would the badge. The final restore() brings back the
        // caller's clip.
        painter.setClipping(false);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square, cornerRadius, cornerRadius);
        break;
    }
    case Kind::colorSwatch:
        painter.setPen(QPen(border, 1));
        painter.setBrush(color);
        painter.drawRoundedRect(square, cornerRadius, cornerRadius);
        break;
    }
    // Drawn last, so the badge lies over the finished square for every kind.
    if (content.showsUnlockedBadge) {
        const QRectF badge = unlockedBadgeRect(square);
        painter.setPen(QPen(QColor(0, 0, 0, 38), 0.5));
        painter.setBrush(SystemColors::green);
        painter.drawEllipse(badge);
        // A 9-point lock centred in the 13-point badge leaves 2 points of green on each side.
        const QRectF lock(badge.center().x() - 4.5, badge.center().y() - 4.5, 9, 9);
        HiddenLockIcon::paint(painter, lock, false, Qt::white);
    }
    painter.restore();
}

} // namespace vanto
