#pragma once

#include "core/Services/CapturePauseTransition.h"
#include "platform/notifications/NotificationService.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vanto {

// Feedback for the capture pause: a toast in the open panel, and a desktop notification
// "Clipboard capture resumed" with a "Pause again" action when a timed pause ran out while
// the panel was closed. Main thread only.
class CapturePauseNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString categoryIdentifier = QStringLiteral("capture-resumed");
    static inline const QString pauseAgainActionIdentifier = QStringLiteral("capture-pause-again");
    static inline const QString identifierPrefix = QStringLiteral("capture-resumed-");
    static inline const QString durationKey = QStringLiteral("capturePauseDuration");

    // The service must outlive the notifier.
    explicit CapturePauseNotifier(NotificationService &service, QObject *parent = nullptr);

    // Once at start-up: takes the service's action answers. Asks the user nothing.
    void configureCapturePauseNotifications();
    // Each time a timed pause begins; asks at most once, while nothing was decided yet.
    void requestCaptureNotificationAuthorizationIfNeeded();
    void handleCapturePauseTransition(const CapturePauseTransition &transition);
    // Posts "Clipboard capture resumed" carrying the ended pause's length, when allowed.
    void postCaptureResumedNotification(double repeatDuration);
    // Whether a notification of this category is shown as a banner now; for ours, the open
    // panel shows the toast in its place.
    bool presentNotification(const QString &categoryIdentifier);
    // The user chose an action of one of our notifications.
    void didReceiveAction(const QString &notificationIdentifier, const QString &actionIdentifier,
                          const QVariantMap &userInfo);

    std::function<bool()> isPanelVisible;
    std::function<void(const QString &)> showToast;
    // Starts a timed pause of that many seconds.
    std::function<void(double)> pauseFor;

private:
    void showResumedToast();

    NotificationService &m_service;
    bool m_configured = false;
    NotificationService::Action m_pauseAgainAction;
};

} // namespace vanto
