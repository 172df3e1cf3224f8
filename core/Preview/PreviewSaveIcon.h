#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QWidget>

namespace vanto {

// The drawn diskette of the save buttons (the preview header's and the editors'): an 18-point
// square in the current foreground colour.
class PreviewSaveIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr double side = 18;
    static constexpr double lineWidth = 1.45;

    explicit PreviewSaveIcon(QWidget *parent = nullptr);

    // The diskette's outline with its cut corner, inside the frame.
    static QPainterPath outline(const QRectF &frame);
    // The outline, the shutter and the label, stroked in the colour.
    static void paint(QPainter &painter, const QRectF &frame, const QColor &color);
    static QIcon icon(const QColor &color, double devicePixelRatio = 1);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vanto
