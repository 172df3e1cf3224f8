/*
 * Checks how application icons are trimmed of transparent margins and how a row's icon is found
 * and cached. Test images are painted in memory, and lambdas stand in for the icon source. The
 * trimming cases compare size and image identity, while the cache cases call rowIcon() with
 * changing sources and look at the size that comes back. The cache outlasts a single call, so it
 * is cleared before use.
 */
#include "app/Views/Settings/SettingsApplicationIcon.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

QImage canvas(int width, int height)
{
    // A new QImage has undefined pixels, so it must be filled before anything is drawn or
    // measured.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage filled(int width, int height, QRect rect, int alpha)
{
    QImage image = canvas(width, height);
    QPainter painter(&image);
    painter.fillRect(rect, QColor(200, 30, 30, alpha));
    return image;
}

} // namespace

TEST(SettingsApplicationIconTest, TrimmingCutsTheTransparentMarginOnly)
{
    struct Case {
        const char *name;
        QImage input;
        bool same;
        QSize size;
    };
    // The threshold lies between alpha 16 and 17. The wide image has no margin but is still scaled
    // by 1.28 to a longer side of 256, giving 256 × 128.
    const Case cases[] = {
        {"transparent", canvas(256, 256), true, {256, 256}},
        {"full", filled(256, 256, QRect(0, 0, 256, 256), 255), true, {256, 256}},
        {"20-pixel margin", filled(256, 256, QRect(20, 20, 216, 216), 255), false, {216, 216}},
        {"alpha 16 is transparent", filled(256, 256, QRect(20, 20, 216, 216), 16), true, {256, 256}},
        {"alpha 17 is visible", filled(256, 256, QRect(20, 20, 216, 216), 17), false, {216, 216}},
        {"wide image", filled(200, 100, QRect(0, 0, 200, 100), 255), false, {256, 128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage result = SettingsApplicationIcon::trimmingTransparentPadding(c.input);
        // Copies of a QImage that share pixels have equal cache keys, so this tells whether the
        // input itself came back.
        EXPECT_EQ(result.cacheKey() == c.input.cacheKey(), c.same);
        EXPECT_EQ(result.size(), c.size);
    }
}

TEST(SettingsApplicationIconTest, ASecondIdentifiersIconIsCachedUnderTheFirst)
{
    SettingsApplicationIcon::clearCache();
    int asked = 0;
    const QImage second = filled(256, 256, QRect(20, 20, 216, 216), 255);
    const auto source = [&](const QString &id) {
        ++asked;
        return id == QStringLiteral("second.desktop") ? second : QImage();
    };
    const QStringList ids{QStringLiteral("first.desktop"), QStringLiteral("second.desktop")};
    const QImage icon = SettingsApplicationIcon::rowIcon(ids, source);
    EXPECT_EQ(icon.size(), QSize(216, 216));
    // The cache holds it under the first identifier: a source that now gives the first one
    // something else still yields the cached trim.
    const QImage other = filled(256, 256, QRect(0, 0, 256, 256), 255);
    // Asking this source would give an opaque 256 × 256 image with nothing to trim, so 216 can
    // only come from the cache.
    const QImage again = SettingsApplicationIcon::rowIcon(ids, [&](const QString &) { return other; });
    EXPECT_EQ(again.size(), QSize(216, 216));
    EXPECT_TRUE(SettingsApplicationIcon::rowIcon({QStringLiteral("none.desktop")}, [](const QString &) { return QImage(); })
                    .isNull());
}
