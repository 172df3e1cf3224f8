#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace vanto {

// A small padlock drawn with strokes on a 24-unit grid: closed for a locked hidden item, open
// (the shackle's right leg left off) once it is unlocked in the session. Transparent around the
// strokes. The geometry is exposed so rows can draw it without a widget.
class HiddenLockIcon : public QWidget {
    Q_OBJECT
public:
    HiddenLockIcon(bool isHidden, double size, const QColor &color, QWidget *parent = nullptr);

    bool isHidden() const { return m_isHidden; }
    double iconSize() const { return m_size; }
    QColor color() const { return m_color; }

    // Geometry for an icon `size` points wide, in its own coordinates (origin top-left).
    static double lineWidth(double size);
    static double keyholeRadius(double size);
    static QRectF bodyRect(double size);
    static double bodyCornerRadius(double size);
    static QPainterPath shacklePath(double size, bool isHidden);
    static QPointF keyholeCentre(double size);

    // Draws the icon into the square `box` (its width is the size).
    static void paint(QPainter &painter, const QRectF &box, bool isHidden, const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isHidden;
    double m_size;
    QColor m_color;
};

} // namespace vanto
