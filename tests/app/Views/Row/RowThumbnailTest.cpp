/*
 * Checks what the thumbnail square of a list row draws and which decoded thumbnails are kept for
 * it. RowThumbnailView::content picks kind, symbol, colour and badge from the item, its unlock
 * state and whether a thumbnail exists. For the cache, the tests save images in an in-memory store
 * and pass the visible items to setVisibleItems, which decodes, keeps or drops thumbnails;
 * thumbnail() then gives the result for an item id. After an unlock or a reset of the session, the
 * tests call setVisibleItems again before they look at the result.
 */
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Row/RowThumbnailCache.h"
#include "app/Views/Row/RowThumbnailView.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/app/Views/ListTestItems.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace vanto {
namespace {

using test::ListItem;
using Kind = RowThumbnailView::Kind;

// Encodes a plain image of the given size as PNG bytes. The fill is needed because QImage leaves
// new pixels uninitialised, and the format is named because a buffer has no file suffix to infer
// it from.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(RowThumbnailViewTest, TheSquareFollowsTheTypeAndTheLock)
{
    struct Case {
        const char *name;
        ListItem item;
        bool unlocked;
        bool hasThumbnail;
        Kind kind;
        QString symbol;
        bool badge;
    };
    const ListItem image = ListItem::of(ClipboardItemType::image).with(&ListItem::imageID, "img");
    const ListItem file = ListItem::of(ClipboardItemType::file).with(&ListItem::filePath, "/tmp/a.txt");
    ListItem files = file;
    files.filePath = QStringLiteral("/tmp/a.txt\n/tmp/b.txt");
    const ListItem color = ListItem::of(ClipboardItemType::color, "x").with(&ListItem::colorHex, "#00FF00");
    // G is no hexadecimal digit, so the colour cannot be read and the ordinary type tile is
    // expected in place of a swatch.
    ListItem badColor = color;
    badColor.colorHex = QStringLiteral("#GG0000");
    // Used with a thumbnail present in both lock states, so the locked case shows that the lock
    // outranks the thumbnail.
    ListItem hiddenImage = image;
    hiddenImage.hidden = true;
    const ListItem link = ListItem::of(ClipboardItemType::link);
    for (const Case &c : {Case{"text", ListItem{}, false, false, Kind::typeTile, "doc.text.fill", false},
                          Case{"image", image, false, true, Kind::image, "", false},
                          Case{"image_without_thumbnail", image, false, false, Kind::typeTile, "photo.fill", false},
                          Case{"link", link, false, false, Kind::typeTile, "link", false},
                          Case{"file", file, false, false, Kind::typeTile, "doc.fill", false},
                          Case{"files", files, false, false, Kind::typeTile, "doc.on.doc.fill", false},
                          Case{"color", color, false, false, Kind::colorSwatch, "", false},
                          Case{"unreadable_color", badColor, false, false, Kind::typeTile, "paintpalette.fill", false},
                          Case{"locked", hiddenImage, false, true, Kind::lockedTile, "", false},
                          Case{"unlocked", hiddenImage, true, true, Kind::image, "", true}}) {
        SCOPED_TRACE(c.name);
        const RowThumbnailView::Content content = RowThumbnailView::content(c.item.make(), c.unlocked, c.hasThumbnail);
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.symbol.toString(), c.symbol);
        EXPECT_EQ(content.showsUnlockedBadge, c.badge);
    }
    EXPECT_EQ(RowThumbnailView::content(color.make(), false, false).color, DynamicColor(QColor(0, 255, 0)));
    EXPECT_EQ(RowThumbnailView::content(hiddenImage.make(), false, false).color, DesignTokens::hudSecurity());
}

TEST(RowThumbnailViewTest, TheUnlockedBadgeReachesTwoPointsBeyondTheSquare)
{
    // The square ends at x = 10 + 36 = 46 and y = 20 + 36 = 56. Two points further is 48 and 58,
    // and a 13-point badge ending there starts at 35 and 45.
    EXPECT_EQ(RowThumbnailView::unlockedBadgeRect(QRectF(10, 20, 36, 36)), QRectF(35, 45, 13, 13));
}

class RowThumbnailCacheTest : public testing::Test {
protected:
    ClipboardItem storeImage(const QString &imageID, const std::optional<QByteArray> &thumbnail, bool hidden = false)
    {
        const ListItem image =
            ListItem::of(ClipboardItemType::image).with(&ListItem::hidden, hidden).with(&ListItem::imageID, imageID);
        // The full image is 4×4 for each stored item, so any other size read back from the cache
        // must come from the thumbnail bytes.
        const auto saved = store.saveOrUpdate(image.make(), png(QSize(4, 4)), thumbnail);
        EXPECT_TRUE(saved.hasValue());
        return saved.value();
    }

    HiddenItemSecurityManager session{std::make_shared<FakeUserPresenceAuthenticator>()};
    InMemoryClipboardStore store{qint64(64) << 20};
    // Declared last because it is built from the store and the session, which must exist before it
    // and are destroyed after it.
    RowThumbnailCache cache{store, session};
};

TEST_F(RowThumbnailCacheTest, DecodesTheStoredThumbnailOfVisibleRowsAtMost160Pixels)
{
    const ClipboardItem wide = storeImage("wide", png(QSize(400, 200)));
    const ClipboardItem missing = storeImage("missing", std::nullopt);
    const ClipboardItem broken = storeImage("broken", QByteArray("not an image"));
    EXPECT_EQ(RowThumbnailView::loadThumbnail(wide, false, false, store), std::nullopt);

    cache.setVisibleItems({wide, missing, broken, ListItem{}.make()});
    ASSERT_NE(cache.thumbnail(wide.id()), nullptr);
    // The longer side is limited to 160 and the ratio kept: 400×200 scaled by 160/400 = 0.4 gives
    // 160×80.
    EXPECT_EQ(cache.thumbnail(wide.id())->size(), QSize(160, 80));
    EXPECT_EQ(cache.thumbnail(missing.id()), nullptr);
    EXPECT_EQ(cache.thumbnail(broken.id()), nullptr);
    // The missing and the undecodable thumbnail and the text item take no place in the count.
    EXPECT_EQ(cache.liveCount(), 1);

    // Still on screen: nothing is decoded again.
    const int decodes = cache.decodeCount();
    cache.setVisibleItems({wide, missing, broken});
    // Compared with a count taken earlier and not with a fixed number, so the test does not depend
    // on whether the broken thumbnail counted as a decode.
    EXPECT_EQ(cache.decodeCount(), decodes);
    // Off screen: dropped; back on screen: decoded again.
    cache.setVisibleItems({});
    EXPECT_EQ(cache.thumbnail(wide.id()), nullptr);
    EXPECT_EQ(cache.liveCount(), 0);
    cache.setVisibleItems({wide});
    EXPECT_NE(cache.thumbnail(wide.id()), nullptr);
    EXPECT_EQ(cache.decodeCount(), decodes + 1);
}

TEST_F(RowThumbnailCacheTest, ALockedHiddenImageIsNeverDecoded)
{
    const ClipboardItem secret = storeImage("secret", png(QSize(40, 40)), true);
    cache.setVisibleItems({secret});
    EXPECT_EQ(cache.thumbnail(secret.id()), nullptr);
    EXPECT_EQ(cache.decodeCount(), 0);

    session.markItemUnlockedInSession(secret.id(), std::nullopt);
    cache.setVisibleItems({secret});
    EXPECT_NE(cache.thumbnail(secret.id()), nullptr);

    // A reset of the session drops it at the next update, without decoding.
    session.resetSession();
    cache.setVisibleItems({secret});
    EXPECT_EQ(cache.thumbnail(secret.id()), nullptr);
    EXPECT_EQ(cache.decodeCount(), 1);
}

TEST_F(RowThumbnailCacheTest, AChangedImageIdentifierIsDecodedAgain)
{
    const ClipboardItem first = storeImage("first", png(QSize(10, 10)));
    // Stored so that the image ID set below has thumbnail bytes to find.
    storeImage("second", png(QSize(20, 10)));
    cache.setVisibleItems({first});
    ClipboardItem changed = first;
    changed.setImageID(QStringLiteral("second"));
    // The item id stays the same while the image ID changes, so a cache that compared item ids
    // alone would still return the 10×10 thumbnail.
    cache.setVisibleItems({changed});
    ASSERT_NE(cache.thumbnail(first.id()), nullptr);
    EXPECT_EQ(cache.thumbnail(first.id())->size(), QSize(20, 10));
}

} // namespace
} // namespace vanto
