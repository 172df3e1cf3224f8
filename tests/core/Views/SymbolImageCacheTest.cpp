#include "core/Views/SymbolImage.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The colour of the most opaque pixel: where the drawing is painted.
QColor paintedColour(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
    return QColor::fromRgb(qRed(best), qGreen(best), qBlue(best));
}

} // namespace

// A symbol asked for again is the pixmap drawn before, not a new drawing.
TEST(SymbolImageCacheTest, TheSameSymbolIsDrawnOnce)
{
    const SymbolName name("gearshape");
    ASSERT_TRUE(SymbolImage::exists(name));
    const QPixmap first = SymbolImage::pixmap(name, 16, Qt::red, 1);
    const QPixmap again = SymbolImage::pixmap(name, 16, Qt::red, 1);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
}

// Another theme's colour, another size or another ratio is a drawing of its own.
TEST(SymbolImageCacheTest, ColourSizeAndRatioChangesDrawAnew)
{
    const SymbolName name("gearshape");
    const QPixmap base = SymbolImage::pixmap(name, 16, Qt::red, 1);
    ASSERT_EQ(paintedColour(base), QColor(Qt::red));
    struct Case {
        const char *change;
        double pointSize;
        QColor colour;
        double ratio;
        QSize pixels;
    };
    const Case cases[] = {
        {"dark theme's colour", 16, QColor(Qt::white), 1, QSize(16, 16)},
        {"light theme's colour", 16, QColor(Qt::blue), 1, QSize(16, 16)},
        {"larger text", 22, QColor(Qt::red), 1, QSize(22, 22)},
        {"high-density screen", 16, QColor(Qt::red), 2, QSize(32, 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        const QPixmap changed = SymbolImage::pixmap(name, c.pointSize, c.colour, c.ratio);
        EXPECT_NE(changed.cacheKey(), base.cacheKey());
        EXPECT_EQ(changed.size(), c.pixels);
        EXPECT_DOUBLE_EQ(changed.devicePixelRatio(), c.ratio);
        EXPECT_EQ(paintedColour(changed), c.colour);
    }
    // The first drawing is still the one handed out for its own key.
    EXPECT_EQ(paintedColour(SymbolImage::pixmap(name, 16, Qt::red, 1)), QColor(Qt::red));
}
