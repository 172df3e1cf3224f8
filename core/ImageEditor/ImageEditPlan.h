#pragma once

#include "core/ImageEditor/ImageEditorTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <vector>

namespace vanto {

// The whole-pixel part of r inside an image of size s: standardised, edges rounded outwards,
// then clipped. May be empty.
QRect imagePixelRect(const QRectF &r, const QSizeF &s);

// A list of edits composed into one crop of the original and one of the eight quarter-turn and
// mirror orientations, so that replaying any list is arithmetic whatever the image size.
// The current image is orient(original.copy(crop)), where orient first transposes (when
// transposed) and then mirrors.
class ImageEditPlan {
public:
    ImageEditPlan() = default;
    explicit ImageEditPlan(QSize originalSize);

    static ImageEditPlan replay(QSize originalSize, const std::vector<ImageEditOperation> &operations);

    // Returns whether the operation changed anything; a crop with an empty pixel rectangle does not.
    bool apply(const ImageEditOperation &operation);

    QRect crop() const { return m_crop; }
    QSize size() const;
    bool isIdentity() const { return !m_transposed && !m_mirrorX && !m_mirrorY; }

    // A rectangle of the current image (whole pixels, inside it) as a rectangle of the original.
    QRect sourceRect(const QRect &rect) const;
    // A pixel of the current image as a pixel of the original.
    QPoint sourcePoint(const QPoint &pixel) const;
    // Applies the orientation to pixels of the original's sourceRect().
    QImage orient(const QImage &source) const;

private:
    QRect m_crop;
    bool m_transposed = false;
    bool m_mirrorX = false;
    bool m_mirrorY = false;
};

} // namespace vanto
