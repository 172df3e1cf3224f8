#pragma once

#include "core/Views/DynamicColor.h"

#include <QWidget>

namespace vanto {

// A small window of information under a control: a popup that a click outside closes. It paints
// every pixel opaque, its fill and a hairline border resolved where it is drawn, so that it never
// stands on clear pixels, which show black without a compositor.
class PopoverWindow : public QWidget {
    Q_OBJECT
public:
    PopoverWindow(QWidget *parent, const DynamicColor &fill, const DynamicColor &border);

    // As painted: the fill made opaque, and the border over it.
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_fill;
    DynamicColor m_border;
};

} // namespace vanto
