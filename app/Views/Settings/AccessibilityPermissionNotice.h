#pragma once

#include "app/Views/Settings/SettingsWidgets.h"
#include "core/Services/PermissionRecoveryState.h"

#include <QAbstractButton>
#include <QPointer>

namespace vanto {

class AppRestartController;
class PasteHelper;

// A small bordered button on the hover fill, as the permission notice shows its commands.
class PermissionButton : public QAbstractButton {
    Q_OBJECT
public:
    PermissionButton(const QString &title, double fontScaleOffset, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What the General tab shows first while direct paste lacks its permission: what is missing,
// what to do at the present step of the recovery, and the commands that start it or restart.
// It holds no state of its own: it redraws from the paste helper and the restart controller.
class AccessibilityPermissionNotice : public QWidget {
    Q_OBJECT
public:
    // `restart` may be none: Restart App then never shows.
    AccessibilityPermissionNotice(PasteHelper &pasteHelper, AppRestartController *restart, double fontScaleOffset,
                                  QWidget *parent = nullptr);

    static QString description(PermissionRecoveryState state);

    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *descriptionLabel() const { return m_description; }
    PermissionButton *grantButton() const { return m_grant; }
    PermissionButton *restartButton() const { return m_restart; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void restartApp();

    PasteHelper &m_pasteHelper;
    QPointer<AppRestartController> m_restartController;
    SettingsLabel *m_title;
    SettingsLabel *m_description;
    PermissionButton *m_grant;
    PermissionButton *m_restart;
};

} // namespace vanto
