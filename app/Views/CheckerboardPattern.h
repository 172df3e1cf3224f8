#pragma once

#include <QWidget>

namespace vanto {

// The checkerboard behind transparent images: 8-point cells from the top-left corner, the cells
// whose row and column add up to an odd number filled with the primary colour at 5 %, over the
// primary colour at 2 %. The primary colour is dark in a bright window and bright in a dark one.
class CheckerboardPattern : public QWidget {
    Q_OBJECT
public:
    explicit CheckerboardPattern(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vanto
