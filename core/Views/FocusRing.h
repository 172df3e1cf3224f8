#pragma once

#include "core/Views/DynamicColor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vanto {

// The ring that shows which control has the keyboard focus: laid over the focused control (as its
// child, following its size, transparent to the mouse) and stroked inside its edge in one colour,
// whatever the control paints itself. It shows once the keyboard moved the focus (Tab, Shift+Tab,
// a shortcut) and stays with the focus while the keyboard moves it; a mouse press hides it until
// the keyboard moves the focus again, as the desktop's own toolkits do. Controls reached by Tab
// only; a control that draws its focus itself says so with the drawsOwnFocus property. One per
// application, for every window of it except pop-up menus. Main thread only.
class FocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr const char *drawsOwnFocusProperty = "drawsOwnFocus";
    // A control's corner radius for its ring, when it is not the default of 5.
    static constexpr const char *cornerRadiusProperty = "focusRingCornerRadius";
    static constexpr double defaultCornerRadius = 5;
    static constexpr double lineWidth = 2;

    // Rings the focus in every window of the application from now on, in `color`; a second call
    // changes the colour only.
    static FocusRing &install(const DynamicColor &color);
    // The installed ring, if any.
    static FocusRing *installed();

    // The control the ring shows over now, if any.
    QWidget *ringedControl() const;
    DynamicColor color() const { return m_color; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QObject *parent);
    void follow(QWidget *focus);
    bool takesRing(const QWidget *control) const;

    DynamicColor m_color;
    bool m_fromKeyboard = false;
    QPointer<QWidget> m_view; // child of the ringed control
};

} // namespace vanto
