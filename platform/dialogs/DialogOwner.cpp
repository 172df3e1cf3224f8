#include "platform/dialogs/DialogOwner.h"

#include <QApplication>
#include <QWidget>

namespace vanto::DialogOwner {

QWidget *windowFor(QWidget *requested)
{
    if (requested)
        return requested->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // The last shown wins: a window opened from the panel stands over it.
    QWidget *onTop = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::Popup
            && window->windowType() != Qt::ToolTip && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            onTop = window;
    }
    return onTop;
}

} // namespace vanto::DialogOwner
