#include "app/Views/ListSymbols.h"
#include "app/Views/PanelSymbols.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Views/ClipboardGuidanceStyle.h"
#include "core/Views/SymbolImage.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace vanto;

namespace {

// Every name the program's sources write as SymbolName("..."), collected at build time.
constexpr SymbolName namesInSources[] = {
#include "SymbolNamesInSources.inc"
};

void loadEveryDrawing()
{
    ensureListSymbols();
    ensurePanelSymbols();
    ensureSettingsSymbols();
    ensureGeneralSymbols();
    PreviewSymbols::load();
    ClipboardGuidanceStyle::loadSymbols();
}

int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
    return count;
}

} // namespace

// Each symbol the program names is one of our drawings, paints something, and is drawn in one
// colour: the tint replaces every painted pixel, so a second colour inside a drawing (a white
// cross on a filled circle) would vanish into a blob.
TEST(SymbolDrawingsTest, EveryNameInTheSourcesIsDrawnInOneColour)
{
    loadEveryDrawing();
    ASSERT_GE(std::size(namesInSources), 60u) << "the scan of the sources found too few names";
    constexpr int side = 24;
    for (const SymbolName name : namesInSources) {
        const std::string label(name.view());
        SCOPED_TRACE(label);
        if (!SymbolImage::exists(name)) {
            ADD_FAILURE() << "no drawing";
            continue;
        }
        const QImage tinted = SymbolImage::pixmap(name, side, Qt::black).toImage();
        ASSERT_FALSE(tinted.isNull());
        EXPECT_GE(paintedPixels(tinted), side) << "a drawing with (almost) nothing painted";

        QImage raw(side, side, QImage::Format_ARGB32);
        raw.fill(Qt::transparent);
        QPainter painter(&raw);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/symbols/%1.svg").arg(name.toString())).render(&painter, QRectF(0, 0, side, side));
        painter.end();
        int otherColour = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = raw.pixel(x, y);
                if (qAlpha(pixel) >= 64 && std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 64)
                    ++otherColour;
            }
        }
        EXPECT_EQ(otherColour, 0) << "pixels painted in a colour other than black";
    }
}
