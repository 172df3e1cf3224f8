#pragma once

#include <QImage>
#include <QWidget>

namespace vanto {

// An image over a faint checkerboard, so that transparent pixels stay visible; the image is
// scaled to fit, keeping its aspect ratio, 6 points in from every side.
class PreviewImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double padding = 6;

    explicit PreviewImageView(const QImage &image = QImage(), QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Where the image is drawn in a view of that size.
    QRectF imageRect(const QSizeF &viewSize) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace vanto
