/*
 * Carries out the panel's navigation and its modal flows. Clear-all moves from a pending request
 * id, through authentication, to a confirmation tied to one session generation, and
 * dismissClearAllConfirmation() is the way out of both stages. A preview is admitted by
 * showItemPreview() and checked again by validateFullImageAccess(), both through mayPreview(). The
 * clear-all and the paste alert raise the modal flag when they begin, and their dismissals lower
 * it only if something was up. A session reset ends all of these flows at once.
 */
#include "app/Models/AppNavigationState.h"

#include "app/Models/ClearAllHistoryAuthorizationGate.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "base/PublishedProperty.h"

#include <QPointer>

namespace vanto {

namespace {

// Kept in a function so that bindSharedModalFlag() and shared() may run in either order. The
// QPointer becomes null when the view model is destroyed, and the shared callback then does
// nothing.
QPointer<ClipboardViewModel> &sharedModalFlag()
{
    static QPointer<ClipboardViewModel> viewModel;
    return viewModel;
}

} // namespace

AppNavigationState &AppNavigationState::shared()
{
    // Lives as long as the process.
    static auto *instance = new AppNavigationState(HiddenItemSecurityManager::shared(), [](bool presented) {
        if (ClipboardViewModel *viewModel = sharedModalFlag())
            viewModel->setModalPresented(presented);
    });
    return *instance;
}

void AppNavigationState::bindSharedModalFlag(ClipboardViewModel *viewModel)
{
    sharedModalFlag() = viewModel;
}

AppNavigationState::AppNavigationState(HiddenItemSecurityManager &securityManager,
                                       ModalPresentedCallback setModalPresented, QObject *parent)
    : QObject(parent)
    , m_securityManager(&securityManager)
    , m_setModalPresented(std::move(setModalPresented))
{
    // Direct when the reset happens on the main thread (as it does), so the presentations are
    // gone before resetSession() returns; queued to the main thread otherwise. The connection
    // ends with this object.
    connect(m_securityManager, &HiddenItemSecurityManager::hiddenItemSessionReset, this,
            [this](HiddenItemSecurityManager *sender) {
                if (sender == m_securityManager)
                    resetSessionPresentation();
            });
}

AppNavigationState::~AppNavigationState() = default;

void AppNavigationState::setMode(const MainViewMode &mode)
{
    setPublished(*this, m_mode, mode, &AppNavigationState::modeChanged);
}

void AppNavigationState::setLastSettingsSection(SettingsCategory category)
{
    setPublished(*this, m_lastSettingsSection, category, &AppNavigationState::lastSettingsSectionChanged);
}

void AppNavigationState::setItemPreviewID(const std::optional<QUuid> &id)
{
    setPublished(*this, m_itemPreviewID, id, &AppNavigationState::itemPreviewIDChanged);
}

void AppNavigationState::setShowingClearAllConfirmation(bool showing)
{
    setPublished(*this, m_isShowingClearAllConfirmation, showing, &AppNavigationState::isShowingClearAllConfirmationChanged);
}

void AppNavigationState::setShowingPastePermissionAlert(bool showing)
{
    setPublished(*this, m_isShowingPastePermissionAlert, showing, &AppNavigationState::isShowingPastePermissionAlertChanged);
}

void AppNavigationState::setAccessibilitySettingsRequestID(const QUuid &id)
{
    setPublished(*this, m_accessibilitySettingsRequestID, id, &AppNavigationState::accessibilitySettingsRequestIDChanged);
}

void AppNavigationState::setModalPresented(bool presented) const
{
    // An empty callback is allowed; presentations then work without a modal flag.
    if (m_setModalPresented)
        m_setModalPresented(presented);
}

// Settings navigation

void AppNavigationState::toggleSettings()
{
    // Leaving settings keeps m_lastSettingsSection, so the next toggle opens the same category
    // again.
    if (m_mode.isSettings())
        setMode(MainViewMode::clipboard());
    else
        setMode(MainViewMode::settings(m_lastSettingsSection));
}

void AppNavigationState::openSettings(std::optional<SettingsCategory> section)
{
    const SettingsCategory category = section.value_or(m_lastSettingsSection);
    // Stored before the mode changes, so a modeChanged listener that reads lastSettingsSection()
    // already sees the category being opened.
    setLastSettingsSection(category);
    setMode(MainViewMode::settings(category));
}

void AppNavigationState::selectSettingsSection(SettingsCategory category)
{
    setLastSettingsSection(category);
    setMode(MainViewMode::settings(category));
}

void AppNavigationState::returnToClipboard()
{
    setMode(MainViewMode::clipboard());
}

// Clear-all

void AppNavigationState::showClearAllConfirmation()
{
    if (m_clearAllRequestID || m_isShowingClearAllConfirmation)
        return;
    const QUuid requestId = QUuid::createUuid();
    // Taken before the prompt appears. If the session is reset while the user authenticates, say
    // from generation 4 to 5, the answer still carries 4 and clearAllAuthorized() discards it.
    const std::uint64_t generation = m_securityManager->sessionGeneration();
    // The id and the modal flag are set before run(), so an answer that arrives before run()
    // returns still finds its request. The id also tells a late answer to a cancelled request from
    // the current one.
    m_clearAllRequestID = requestId;
    setModalPresented(true);

    QPointer<HiddenItemSecurityManager> securityManager(m_securityManager);
    auto authenticate = [securityManager](ClearAllHistoryAuthorizationGate::AuthorizationCompletion completion) {
        using ClearAllHistoryAuthorizationGate::AuthorizationResult;
        // The completion has to be called on this path too: without an answer the request id would
        // stay set and further clear-all requests would be ignored.
        if (!securityManager) {
            completion(AuthorizationResult::failure(HiddenItemError::authenticationCancelled));
            return;
        }
        const QString reason = L10n(QStringLiteral("hidden.auth_clear_history_reason"),
                                    QStringLiteral("Authenticate to clear all clipboard history"));
        securityManager->authenticateUser(reason, [completion](UserPresenceResult result) {
            completion(result.hasValue() ? AuthorizationResult::success(true)
                                         : AuthorizationResult::failure(result.error()));
        });
    };
    QPointer<AppNavigationState> self(this);
    ClearAllHistoryAuthorizationGate::run(
        authenticate,
        [self, requestId, generation] {
            if (self)
                self->clearAllAuthorized(requestId, generation);
        },
        [self, requestId] {
            if (self)
                self->clearAllRejected(requestId);
        });
}

void AppNavigationState::clearAllAuthorized(const QUuid &requestId, std::uint64_t generation)
{
    // Cancelled or superseded meanwhile.
    if (m_clearAllRequestID != requestId)
        return;
    // The session was reset while the prompt was up: the authorization is void.
    if (m_securityManager->sessionGeneration() != generation) {
        dismissClearAllConfirmation();
        return;
    }
    // The pending id gives way to the confirmation, so only one of the two stages is active. The
    // modal flag is not touched here, since it has been up since the request.
    m_clearAllRequestID.reset();
    m_clearAllAuthorizationGeneration = generation;
    setShowingClearAllConfirmation(true);
}

void AppNavigationState::clearAllRejected(const QUuid &requestId)
{
    if (m_clearAllRequestID == requestId)
        dismissClearAllConfirmation();
}

void AppNavigationState::dismissClearAllConfirmation()
{
    // Read before the state is cleared. A dismissal with nothing pending or shown must not lower a
    // modal flag that some other presentation raised.
    const bool wasActive = m_isShowingClearAllConfirmation || m_clearAllRequestID.has_value();
    m_clearAllRequestID.reset();
    m_clearAllAuthorizationGeneration.reset();
    setShowingClearAllConfirmation(false);
    if (wasActive)
        setModalPresented(false);
}

bool AppNavigationState::confirmClearAll(const std::function<void()> &action)
{
    // Worked out before the dismissal, which clears both values it reads. The generation is
    // compared again because the session may have changed while the confirmation was on screen:
    // authorized in 4 and confirmed in 5 answers false, and the action doesn't run.
    const bool valid = m_isShowingClearAllConfirmation && m_clearAllAuthorizationGeneration
        && *m_clearAllAuthorizationGeneration == m_securityManager->sessionGeneration();
    dismissClearAllConfirmation();
    if (!valid)
        return false;
    // Runs after the confirmation is gone and the modal flag is down, so the action may raise a
    // presentation of its own. An empty action still counts as confirmed.
    if (action)
        action();
    return true;
}

// Paste-permission alert

void AppNavigationState::showPastePermissionAlert()
{
    if (m_isShowingPastePermissionAlert)
        return;
    setModalPresented(true);
    setShowingPastePermissionAlert(true);
}

void AppNavigationState::dismissPastePermissionAlert()
{
    if (!m_isShowingPastePermissionAlert)
        return;
    setShowingPastePermissionAlert(false);
    setModalPresented(false);
}

void AppNavigationState::openAccessibilityPermissionSettings()
{
    dismissPastePermissionAlert();
    setLastSettingsSection(SettingsCategory::general);
    setMode(MainViewMode::settings(SettingsCategory::general));
    // A fresh id makes the request visible even when the General settings are already open and
    // neither section nor mode changes in value.
    setAccessibilitySettingsRequestID(QUuid::createUuid());
}

// Item preview

bool AppNavigationState::mayPreview(const std::optional<ClipboardItem> &item) const
{
    // An item that no longer exists is refused like a locked one. Items that aren't hidden pass
    // without asking the security manager.
    if (!item)
        return false;
    return !item->isHidden() || m_securityManager->isItemUnlockedInSession(item->id());
}

void AppNavigationState::showItemPreview(const QUuid &itemID, const ItemLookup &store)
{
    if (!store)
        return;
    const std::optional<ClipboardItem> item = store(itemID);
    if (!mayPreview(item))
        return;
    setItemPreviewID(item->id());
}

void AppNavigationState::dismissFullImage(const std::optional<QUuid> &itemID)
{
    // Copied because the setter below empties the member, while onPreviewDismissed still needs the
    // old id. An empty slot is cleared again but not reported.
    const std::optional<QUuid> current = m_itemPreviewID;
    const bool matches = !itemID || m_itemPreviewID == itemID;
    if (matches)
        setItemPreviewID(std::nullopt);
    // The preview window forgets its item before it reports its own close, so the request to
    // close it that comes back through onPreviewDismissed ends there.
    if (!current || !matches)
        return;
    if (onPreviewDismissed)
        onPreviewDismissed(current);
}

void AppNavigationState::validateFullImageAccess(const ItemLookup &store)
{
    if (!m_itemPreviewID)
        return;
    // Without a store the item cannot be vouched for.
    const std::optional<ClipboardItem> item = store ? store(*m_itemPreviewID) : std::nullopt;
    if (mayPreview(item))
        return;
    // Goes through the normal dismissal, so onPreviewDismissed also hears of a preview that lost
    // its access.
    dismissFullImage(std::nullopt);
}

void AppNavigationState::resetSessionPresentation()
{
    // The window goes first, whatever it shows. If this callback already emptied the slot, the
    // dismissal below finds no current item and doesn't report it twice.
    if (onPreviewSessionReset)
        onPreviewSessionReset();
    dismissFullImage(std::nullopt);
    dismissClearAllConfirmation();
    if (m_isShowingPastePermissionAlert) {
        setShowingPastePermissionAlert(false);
        setModalPresented(false);
    }
    emit sessionPresentationReset();
}

} // namespace vanto
