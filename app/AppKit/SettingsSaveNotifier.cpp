/*
 * Watches the navigation mode and the state of the settings store, and posts a notification when
 * the settings are left with changes unsaved. m_inSettings remembers the previous mode so that
 * leaving can be recognised, and m_told holds back repeats until the store reports a successful
 * save.
 */
#include "app/AppKit/SettingsSaveNotifier.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/LocalizationManager.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>
#include <QUuid>

namespace vanto {

SettingsSaveNotifier::SettingsSaveNotifier(NotificationService &service, UserDefaults &defaults,
                                           AppNavigationState &navigation, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_defaults(defaults)
    , m_inSettings(navigation.mode().isSettings())
{
    connect(&navigation, &AppNavigationState::modeChanged, this, &SettingsSaveNotifier::modeChanged);
    connect(&defaults, &UserDefaults::changesSavedChanged, this, [this](bool saved) {
        // Only a successful save re-arms the notice; a change to unsaved posts nothing by itself
        // and waits for the settings to close.
        if (saved)
            m_told = false;
    });
}

void SettingsSaveNotifier::modeChanged(const MainViewMode &mode)
{
    // Computed before m_inSettings is overwritten, since it needs the old mode. Moving between two
    // modes that both count as settings is not leaving.
    const bool left = m_inSettings && !mode.isSettings();
    m_inSettings = mode.isSettings();
    if (left && !m_defaults.changesSaved() && !m_told) {
        m_told = true;
        post();
    }
}

void SettingsSaveNotifier::post()
{
    QPointer<SettingsSaveNotifier> self(this);
    // Read now, because the status callback may run later, when the store could hold another
    // reason or none.
    const QString reason = m_defaults.saveFailure();
    m_service.getAuthorizationStatus([self, reason](NotificationService::AuthorizationStatus status) {
        // Without authorization the notice is dropped; there is no fallback here.
        if (!self || status != NotificationService::AuthorizationStatus::authorized)
            return;
        NotificationService::Request request;
        request.identifier = identifierPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        request.title = L10n(QStringLiteral("settings.not_saved.title"), QStringLiteral("Settings not saved"));
        request.body = L10nFormat(QStringLiteral("settings.not_saved.notification"),
                                  QStringLiteral("Nimbra Vanto could not save its settings (%@). Your changes apply "
                                                 "until it quits, and are saved as soon as the disk allows."),
                                  reason);
        request.categoryIdentifier = categoryIdentifier;
        self->m_service.post(request);
    });
}

} // namespace vanto
