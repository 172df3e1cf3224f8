#pragma once

#include <QWidget>

#include <functional>

namespace vanto {

// The red close control of the title bar, drawn and tracked by itself the way a window's close
// control behaves: a click closes only when the press began on it and the release happens inside
// it. While the button is held it keeps its pressed colour, wherever the pointer goes. It takes
// the first click of an inactive panel and is announced as a button labelled "Close".
class TrafficLightCloseButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 14;
    static constexpr double discSide = 12;

    explicit TrafficLightCloseButton(std::function<void()> onClose = {}, QWidget *parent = nullptr);

    // A re-rendered title bar hands over its newest closure.
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    // What assistive technologies press.
    void performClose();

    bool isHovered() const { return m_isHovered; }
    bool isPressed() const { return m_isPressed; }
    // The disc's fill: normal red, darker while pressed.
    static QColor discColor(bool pressed);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClose;
    bool m_isHovered = false;
    bool m_isPressed = false;
};

// A grey placeholder where a window has its minimise and zoom controls; takes no clicks.
class DisabledTrafficLightDot : public QWidget {
    Q_OBJECT
public:
    explicit DisabledTrafficLightDot(QWidget *parent = nullptr);

    // Fill (grey level) and outline (black at this opacity) for the appearance.
    static double fillWhite(bool dark) { return dark ? 0.32 : 0.82; }
    static double outlineOpacity(bool dark) { return dark ? 0.25 : 0.12; }

    QSize sizeHint() const override { return QSize(TrafficLightCloseButton::side, TrafficLightCloseButton::side); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vanto
