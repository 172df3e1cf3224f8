/*
 * Turns changes of the capture pause into a toast or a desktop notification, and the
 * notification's action back into a new pause. A timed pause that ends with the panel closed leads
 * to a status query, a second look at the panel and then the post. The pause length travels in the
 * request's userInfo and returns through didReceiveAction() to pauseFor. Callbacks that are unset
 * are skipped.
 */
#include "app/AppKit/CapturePauseNotifier.h"

#include "app/Models/LocalizationManager.h"
#include "base/MainQueue.h"

#include <QPointer>
#include <QUuid>

#include <cmath>

namespace vanto {

CapturePauseNotifier::CapturePauseNotifier(NotificationService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

void CapturePauseNotifier::configureCapturePauseNotifications()
{
    // The title is looked up on each call, but the connection below is made once: a second one
    // would deliver each action twice.
    m_pauseAgainAction = {pauseAgainActionIdentifier,
                          L10n(QStringLiteral("capture.notification.pause_again"), QStringLiteral("Pause again"))};
    if (m_configured)
        return;
    m_configured = true;
    connect(&m_service, &NotificationService::actionInvoked, this, &CapturePauseNotifier::didReceiveAction);
}

void CapturePauseNotifier::requestCaptureNotificationAuthorizationIfNeeded()
{
    // The status answer may arrive after this notifier is gone; the QPointer then turns it into a
    // no-op.
    QPointer<CapturePauseNotifier> self(this);
    m_service.getAuthorizationStatus([self](NotificationService::AuthorizationStatus status) {
        if (self && status == NotificationService::AuthorizationStatus::notDetermined)
            self->m_service.requestAuthorization([](bool) {});
    });
}

void CapturePauseNotifier::handleCapturePauseTransition(const CapturePauseTransition &transition)
{
    // With isPanelVisible unset the panel counts as closed, so an automatic resume takes the
    // notification path.
    const bool visible = isPanelVisible && isPanelVisible();
    switch (transition.kind()) {
    case CapturePauseTransition::Kind::paused:
        if (visible && showToast)
            showToast(L10n(QStringLiteral("capture.state.paused"), QStringLiteral("Clipboard capture paused")));
        break;
    case CapturePauseTransition::Kind::resumedManually:
        if (visible)
            showResumedToast();
        break;
    case CapturePauseTransition::Kind::resumedAutomatically:
        if (visible)
            showResumedToast();
        else
            postCaptureResumedNotification(transition.duration());
        break;
    }
}

void CapturePauseNotifier::postCaptureResumedNotification(double repeatDuration)
{
    QPointer<CapturePauseNotifier> self(this);
    m_service.getAuthorizationStatus([self, repeatDuration](NotificationService::AuthorizationStatus status) {
        if (!self || status != NotificationService::AuthorizationStatus::authorized)
            return;
        // The desktop shows notifications itself; while the panel is open the toast stands in.
        if (!self->presentNotification(categoryIdentifier))
            return;
        // An empty identifier means that configuring never ran. Running it now fills in the action
        // and also connects its answer, without which the button would do nothing.
        if (self->m_pauseAgainAction.identifier.isEmpty())
            self->configureCapturePauseNotifications();
        NotificationService::Request request;
        // A fresh UUID for each post keeps one notification from sharing its identifier with an
        // earlier one.
        request.identifier = identifierPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        request.title = L10n(QStringLiteral("capture.state.resumed"), QStringLiteral("Clipboard capture resumed"));
        request.body = L10n(QStringLiteral("capture.notification.body"),
                            QStringLiteral("Nimbra Vanto is capturing new clipboard items again."));
        request.categoryIdentifier = categoryIdentifier;
        request.actions = {self->m_pauseAgainAction};
        request.userInfo.insert(durationKey, repeatDuration);
        self->m_service.post(request);
    });
}

bool CapturePauseNotifier::presentNotification(const QString &category)
{
    if (category != categoryIdentifier)
        return true;
    // Has a side effect: with the panel open it shows the toast itself, and false tells the caller
    // not to post.
    if (isPanelVisible && isPanelVisible()) {
        showResumedToast();
        return false;
    }
    return true;
}

void CapturePauseNotifier::didReceiveAction(const QString &, const QString &actionIdentifier,
                                            const QVariantMap &userInfo)
{
    if (actionIdentifier != pauseAgainActionIdentifier)
        return;
    const QVariant value = userInfo.value(durationKey);
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong)
        return;
    const double duration = value.toDouble();
    // Only a finite length above zero may start a pause: 900 passes, while 0, -5, infinity and NaN
    // are dropped.
    if (!std::isfinite(duration) || duration <= 0)
        return;
    QPointer<CapturePauseNotifier> self(this);
    // The notifier and pauseFor are checked when the closure runs, not when it is handed over.
    MainQueue::asyncIfNeeded([self, duration] {
        if (self && self->pauseFor)
            self->pauseFor(duration);
    });
}

void CapturePauseNotifier::showResumedToast()
{
    if (showToast)
        showToast(L10n(QStringLiteral("capture.state.resumed"), QStringLiteral("Clipboard capture resumed")));
}

} // namespace vanto
