#pragma once

#include "app/Models/MainViewMode.h"
#include "platform/notifications/NotificationService.h"

#include <QObject>
#include <QString>

namespace vanto {

class AppNavigationState;
class UserDefaults;

// Tells the user, by one desktop notification as the settings close, that changes made there
// could not be saved (the settings themselves say so while open). Told once until the changes
// are saved; a later failure is told again. Main thread only.
class SettingsSaveNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString categoryIdentifier = QStringLiteral("settings-not-saved");
    static inline const QString identifierPrefix = QStringLiteral("settings-not-saved-");

    // Each must outlive the notifier.
    SettingsSaveNotifier(NotificationService &service, UserDefaults &defaults, AppNavigationState &navigation,
                         QObject *parent = nullptr);

private:
    void modeChanged(const MainViewMode &mode);
    void post();

    NotificationService &m_service;
    UserDefaults &m_defaults;
    bool m_inSettings = false;
    bool m_told = false;
};

} // namespace vanto
