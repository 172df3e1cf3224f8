#pragma once

#include "core/Preview/PreviewColor.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace vanto {

// The image editor's tools; the session attaches no behaviour to them.
enum class ImageEditorTool { select, pan, eyedropper };

namespace ImageEditorTools {
inline constexpr std::array<ImageEditorTool, 3> all{ImageEditorTool::select, ImageEditorTool::pan,
                                                    ImageEditorTool::eyedropper};
QString rawValue(ImageEditorTool tool);
std::optional<ImageEditorTool> fromRawValue(const QString &text);
} // namespace ImageEditorTools

// The aspect constraint the canvas applies to a dragged selection.
enum class ImageCropRatio { free, original, square, fourThree, sixteenNine };

namespace ImageCropRatios {
inline constexpr std::array<ImageCropRatio, 5> all{ImageCropRatio::free, ImageCropRatio::original,
                                                   ImageCropRatio::square, ImageCropRatio::fourThree,
                                                   ImageCropRatio::sixteenNine};
QString rawValue(ImageCropRatio ratio);
std::optional<ImageCropRatio> fromRawValue(const QString &text);
// Width to height, or nothing for no constraint.
std::optional<double> value(ImageCropRatio ratio, const QSizeF &original);
} // namespace ImageCropRatios

// One edit. A crop keeps its rectangle exactly as given, in pixels of the image it applies to.
struct ImageEditOperation {
    enum class Kind { crop, rotateClockwise, rotateCounterclockwise, flipHorizontal, flipVertical };

    Kind kind = Kind::rotateClockwise;
    QRectF rect; // only for crop

    static ImageEditOperation crop(const QRectF &rect) { return {Kind::crop, rect}; }
    static ImageEditOperation rotateClockwise() { return {Kind::rotateClockwise, {}}; }
    static ImageEditOperation rotateCounterclockwise() { return {Kind::rotateCounterclockwise, {}}; }
    static ImageEditOperation flipHorizontal() { return {Kind::flipHorizontal, {}}; }
    static ImageEditOperation flipVertical() { return {Kind::flipVertical, {}}; }

    friend bool operator==(const ImageEditOperation &a, const ImageEditOperation &b)
    {
        return a.kind == b.kind && (a.kind != Kind::crop || a.rect == b.rect);
    }
};

enum class ImageEditorFailure { invalidImage, renderFailed, exportTooLarge, cancelled };

struct ImageEditorOutput {
    QByteArray png;
    std::optional<QByteArray> tiff;
    QSizeF size;
    QUuid revision;
};

struct ImagePixelSample {
    QPointF point;        // the sampled pixel's column and row
    PreviewColor color;
    QImage magnifier;     // the pixels of region, at most 9 x 9
    QRectF region;
};

} // namespace vanto
