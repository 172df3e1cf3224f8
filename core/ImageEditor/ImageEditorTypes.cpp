/*
 * Turns the editor's tools and crop ratios into fixed strings and back, and gives a ratio its
 * width-to-height number. The strings are written once, in the two rawValue functions; both
 * fromRawValue functions search by calling them, so text and parsing can't drift apart. A new
 * enumerator needs its case here and its entry in the header's array.
 */
#include "core/ImageEditor/ImageEditorTypes.h"

#include <algorithm>
#include <cmath>

namespace vanto {

namespace ImageEditorTools {

QString rawValue(ImageEditorTool tool)
{
    switch (tool) {
    case ImageEditorTool::select:
        return QStringLiteral("select");
    case ImageEditorTool::pan:
        return QStringLiteral("pan");
    case ImageEditorTool::eyedropper:
        return QStringLiteral("eyedropper");
    }
    return {};
}

std::optional<ImageEditorTool> fromRawValue(const QString &text)
{
    // The match is exact, case included: "Pan" finds nothing.
    for (ImageEditorTool tool : all)
        if (rawValue(tool) == text)
            return tool;
    return std::nullopt;
}

} // namespace ImageEditorTools

namespace ImageCropRatios {

QString rawValue(ImageCropRatio ratio)
{
    switch (ratio) {
    case ImageCropRatio::free:
        return QStringLiteral("free");
    case ImageCropRatio::original:
        return QStringLiteral("original");
    case ImageCropRatio::square:
        return QStringLiteral("square");
    case ImageCropRatio::fourThree:
        return QStringLiteral("fourThree");
    case ImageCropRatio::sixteenNine:
        return QStringLiteral("sixteenNine");
    }
    return {};
}

std::optional<ImageCropRatio> fromRawValue(const QString &text)
{
    for (ImageCropRatio ratio : all)
        if (rawValue(ratio) == text)
            return ratio;
    return std::nullopt;
}

std::optional<double> value(ImageCropRatio ratio, const QSizeF &original)
{
    switch (ratio) {
    case ImageCropRatio::free:
        return std::nullopt;
    case ImageCropRatio::original:
        // The height counts as at least 1, so the 0 x 0 size held before decoding gives 0 instead
        // of dividing by zero; 1920 x 1080 gives about 1.78.
        return original.width() / std::max(original.height(), 1.0);
    case ImageCropRatio::square:
        return 1.0;
    case ImageCropRatio::fourThree:
        return 4.0 / 3.0;
    case ImageCropRatio::sixteenNine:
        return 16.0 / 9.0;
    }
    return std::nullopt;
}

} // namespace ImageCropRatios

} // namespace vanto
