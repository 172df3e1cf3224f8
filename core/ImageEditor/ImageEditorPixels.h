#pragma once

#include "core/ImageEditor/ImageEditPlan.h"
#include "core/ImageEditor/ImageEditorTypes.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <optional>

namespace vanto {

// The pixel work of the image editor, run on a session's queue. Plain functions of immutable
// images, so that benchmarks measure exactly what the session runs.
namespace ImageEditorPixels {

// Decodes untrusted data: orientation applied, converted to sRGB, straight alpha, under the
// shared allocation limit. Nothing when the data is not a whole, usable image.
std::optional<QImage> decode(const QByteArray &data);

// The pixel rectangle `region` of the current image, scaled smoothly by min(scale, 1); the
// output size is rounded outwards. A null image when nothing could be made.
QImage render(const QImage &original, const ImageEditPlan &plan, const QRect &region, double scale);

struct Sample {
    PreviewColor color;
    QImage magnifier;
};
// Reads one pixel of the current image and the block `region` around it, in straight alpha.
std::optional<Sample> sample(const QImage &original, const ImageEditPlan &plan, const QPoint &pixel,
                             const QRect &region);

struct Encoded {
    QByteArray png;
    std::optional<QByteArray> tiff;
};
// PNG (nothing on failure) and TIFF when the TIFF plugin is present.
std::optional<Encoded> encode(const QImage &original, const ImageEditPlan &plan, const QRect &region);

} // namespace ImageEditorPixels
} // namespace vanto
