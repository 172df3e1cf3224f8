#pragma once

#include <QAbstractButton>

#include <functional>

namespace vanto {

// A plain button that draws itself: no bezel, no focus, its look given by the view that owns
// it, which reads `isHovered()` and `isChecked()` while painting.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &painter, const PaintedButton &button)>;

    explicit PaintedButton(Painter painter, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setSizeHint(const QSize &size);
    QSize sizeHint() const override { return m_sizeHint; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Painter m_painter;
    QSize m_sizeHint;
    bool m_hovered = false;
};

} // namespace vanto
