#pragma once

#include <QRegion>
#include <QWidget>

namespace vanto {

// The rounded corners of a frameless window. A shape cannot be smoothed: a pixel is in or out.
// So where the window's clear pixels show what lies below it (a compositor runs and the window
// has an alpha channel), its corners are cleared by paint instead, antialiased, above whatever
// the window's children paint there; elsewhere the window's shape cuts them and the edge blends
// with the window's own ground.
//
// A child of the window that covers only its corners, stays above the window's other children
// and takes no input. Main thread only.
class RoundedWindowCorners : public QWidget {
    Q_OBJECT
public:
    RoundedWindowCorners(QWidget &window, double radius);

    // Shaped: the window's shape cuts the corners, at every size, and nothing is cleared. Else the
    // window keeps no shape and the corners are painted clear.
    void setShaped(bool shaped);
    bool isShaped() const { return m_shaped; }

    // The pixels of a rounded rectangle, for a shape.
    static QRegion roundedRegion(const QRect &rect, double radius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();

    QWidget &m_window;
    double m_radius;
    bool m_shaped = false;
};

} // namespace vanto
