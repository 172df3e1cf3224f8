#pragma once

#include "platform/tray/StatusItem.h"

#include <QImage>
#include <QMenu>
#include <QPointer>


namespace vanto {

// A status item for tests: remembers the icon, tooltip and menus it was given.
class FakeStatusItem final : public StatusItem {
    Q_OBJECT
public:
    using StatusItem::StatusItem;

    bool isAvailable() const override { return available; }
    void setIcon(const QImage &image) override
    {
        icon = image;
        ++iconChanges;
    }
    void setToolTip(const QString &text) override { toolTip = text; }
    void show() override { shown = true; }
    QRect geometry() const override { return itemGeometry; }
    void popUpMenu(QMenu *menu) override
    {
        lastMenu = menu;
        ++menuPopUps;
    }

    void click(StatusItemClick::Button button, bool controlHeld = false)
    {
        emit clicked(StatusItemClick{button, controlHeld});
    }
    // The icon as the tray would draw it (18 points high, at twice the pixels).
    QImage iconImage() const { return icon; }

    bool available = true;
    bool shown = false;
    QImage icon;
    int iconChanges = 0;
    QString toolTip;
    QRect itemGeometry;
    QPointer<QMenu> lastMenu;
    int menuPopUps = 0;
};

} // namespace vanto
