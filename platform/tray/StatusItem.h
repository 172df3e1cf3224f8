// platform/tray: the menu-bar item as a system-tray icon. May include platform/x11 and base.

#pragma once

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>

class QMenu;

namespace vanto {

// A click on the status item, as far as the desktop reports it.
struct StatusItemClick {
    enum class Button { left, right, other };
    Button button = Button::other;
    // The Ctrl key was held.
    bool controlHeld = false;
};

// The application's item in the desktop's tray ("menu bar"). Main thread only.
class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StatusItem() override = default;

    // False when the desktop has no tray to show the item in.
    virtual bool isAvailable() const = 0;
    // The icon as drawn; its device pixel ratio gives its size in points.
    virtual void setIcon(const QImage &image) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void show() = 0;
    // Where the item is on screen, in global coordinates; empty when the tray does not say.
    virtual QRect geometry() const = 0;
    // Shows the menu at the item for one opening; the caller keeps it.
    virtual void popUpMenu(QMenu *menu) = 0;

signals:
    void clicked(const vanto::StatusItemClick &click);
};

} // namespace vanto

Q_DECLARE_METATYPE(vanto::StatusItemClick)
