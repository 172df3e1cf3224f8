/*
 * Reports a refused paste through the notification service or, failing that, the panel's toast.
 * report builds both texts first, then asks for the authorization status and chooses the channel
 * in the callback. The shared instance is wired to the history panel and the toast centre; an
 * instance built directly has no toast until both callbacks are set.
 */
#include "app/AppKit/PasteRefusalNotifier.h"

#include "app/AppKit/HistoryPanel.h"
#include "app/Models/LocalizationManager.h"
#include "core/Services/CaptureToastCenter.h"
#include "platform/notifications/FreedesktopNotificationService.h"

#include <QPointer>
#include <QUuid>

namespace vanto {

namespace {

// The trimmed localized name, else the trimmed bundle identifier. A blank name counts as missing,
// and an empty result makes title and body choose their unnamed wording.
QString nameOf(const std::optional<RunningApplication> &application)
{
    if (application && application->localizedName && !application->localizedName->trimmed().isEmpty())
        return application->localizedName->trimmed();
    if (application && application->bundleIdentifier && !application->bundleIdentifier->trimmed().isEmpty())
        return application->bundleIdentifier->trimmed();
    return {};
}

} // namespace

PasteRefusalNotifier::PasteRefusalNotifier(NotificationService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

PasteRefusalNotifier &PasteRefusalNotifier::shared()
{
    // Neither object is ever deleted, which keeps the service alive for as long as the notifier
    // that refers to it.
    static auto *service = new FreedesktopNotificationService();
    static auto *notifier = [] {
        auto *created = new PasteRefusalNotifier(*service);
        created->isPanelVisible = [] { return HistoryPanel::shared().isPanelVisible(); };
        created->showToast = [](const QString &text) { CaptureToastCenter::shared().show(text); };
        return created;
    }();
    return *notifier;
}

QString PasteRefusalNotifier::title(const std::optional<RunningApplication> &application)
{
    const QString name = nameOf(application);
    if (name.isEmpty())
        return L10n(QStringLiteral("paste.refused.title.unnamed"), QStringLiteral("Nothing was pasted"));
    return L10nFormat(QStringLiteral("paste.refused.title"), QStringLiteral("Nothing was pasted into %@"), name);
}

QString PasteRefusalNotifier::body(const std::optional<RunningApplication> &application)
{
    const QString name = nameOf(application);
    if (name.isEmpty())
        return L10n(QStringLiteral("paste.refused.body.unnamed"),
                    QStringLiteral("The application has no key that pastes the clipboard. The item is on the "
                                   "clipboard: paste it there yourself."));
    return L10nFormat(QStringLiteral("paste.refused.body"),
                      QStringLiteral("%@ has no key that pastes the clipboard. The item is on the clipboard: paste "
                                     "it there yourself."),
                      name);
}

void PasteRefusalNotifier::report(const std::optional<RunningApplication> &application)
{
    const QString title = PasteRefusalNotifier::title(application);
    const QString body = PasteRefusalNotifier::body(application);
    // The status may arrive after the notifier is gone. The guarded pointer turns null then, and
    // the callback stops before touching any member.
    QPointer<PasteRefusalNotifier> self(this);
    m_service.getAuthorizationStatus([self, title, body](NotificationService::AuthorizationStatus status) {
        if (!self)
            return;
        if (status != NotificationService::AuthorizationStatus::authorized) {
            // No notification server: the panel says it while it is open.
            if (self->isPanelVisible && self->isPanelVisible() && self->showToast)
                self->showToast(body);
            return;
        }
        NotificationService::Request request;
        // A fresh UUID gives each refusal its own identifier, so a second one is a separate
        // request and not a repeat of the first.
        request.identifier = identifierPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        request.title = title;
        request.body = body;
        request.categoryIdentifier = categoryIdentifier;
        self->m_service.post(request);
    });
}

} // namespace vanto
