#pragma once

#include "platform/tray/StatusItem.h"

#include <QSystemTrayIcon>

namespace vanto {

// QSystemTrayIcon without a context menu of its own: every click is reported, and the owner
// decides whether it opens the menu.
class QtStatusItem final : public StatusItem {
    Q_OBJECT
public:
    explicit QtStatusItem(QObject *parent = nullptr);

    bool isAvailable() const override;
    void setIcon(const QImage &image) override;
    void setToolTip(const QString &text) override;
    void show() override;
    QRect geometry() const override;
    void popUpMenu(QMenu *menu) override;

private:
    void handleActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_trayIcon;
};

} // namespace vanto
