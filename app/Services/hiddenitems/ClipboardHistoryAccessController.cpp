/*
 * Decides whether the history window may open and runs the prompt when one is needed.
 * requestAccess() either grants at once or stores a request id and asks the authenticator; the
 * reply hops to the main queue, where applyReply() checks the id before it touches any state.
 * endSession() drops the id, so a late reply changes nothing. A successful prompt serves only as a
 * yes: its context is invalidated and the session flag carries the permission from then on.
 */
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/hiddenitems/SystemUserPresenceAuthenticator.h"
#include "base/MainQueue.h"
#include "base/PublishedProperty.h"

#include <QPointer>

namespace vanto {

namespace {

// A context that authenticated but is of no further use must not stay valid.
void invalidateContext(const UserPresenceResult &result)
{
    // A successful result may still carry a null pointer, so both are tested.
    if (result.hasValue() && result.value())
        result.value()->invalidate();
}

} // namespace

ClipboardHistoryAccessController &ClipboardHistoryAccessController::shared()
{
    // Lives as long as the process.
    static auto *instance = new ClipboardHistoryAccessController(
        [] { return AppSettings::shared().requireHistoryAuthentication(); },
        std::make_shared<SystemUserPresenceAuthenticator>());
    return *instance;
}

ClipboardHistoryAccessController::ClipboardHistoryAccessController(AuthenticationSetting requireHistoryAuthentication,
                                                                   std::shared_ptr<UserPresenceAuthenticator> authenticator,
                                                                   QObject *parent)
    : QObject(parent)
    , m_requireHistoryAuthentication(std::move(requireHistoryAuthentication))
    , m_authenticator(authenticator ? std::move(authenticator) : std::make_shared<SystemUserPresenceAuthenticator>())
{
}

ClipboardHistoryAccessController::~ClipboardHistoryAccessController() = default;

void ClipboardHistoryAccessController::setLocked(bool locked)
{
    setPublished(*this, m_isLocked, locked, &ClipboardHistoryAccessController::isLockedChanged);
}

void ClipboardHistoryAccessController::setAuthenticating(bool authenticating)
{
    setPublished(*this, m_isAuthenticating, authenticating, &ClipboardHistoryAccessController::isAuthenticatingChanged);
}

void ClipboardHistoryAccessController::setSessionAuthorized(bool authorized)
{
    setPublished(*this, m_isSessionAuthorized, authorized, &ClipboardHistoryAccessController::isSessionAuthorizedChanged);
}

bool ClipboardHistoryAccessController::requiresAuthenticationForOpening() const
{
    // The session is tested before the lock: setLocked(true) during an authorized session has no
    // effect on opening until endSession() clears the session.
    if (m_isSessionAuthorized)
        return false;
    if (m_isLocked)
        return true;
    // The setting is read afresh on each call, so a change counts from the next request. An empty
    // function means no authentication.
    return m_requireHistoryAuthentication && m_requireHistoryAuthentication();
}

void ClipboardHistoryAccessController::requestAccess(AccessCompletion completion)
{
    if (m_isAuthenticating)
        return;
    m_authenticationError.reset();

    if (!requiresAuthenticationForOpening()) {
        // The session is authorized even though nobody was asked, so turning the setting on now
        // brings no prompt before endSession().
        setSessionAuthorized(true);
        if (completion)
            completion(true);
        return;
    }

    // Each request gets its own id. If request A is ended by endSession() and B starts, A's late
    // reply finds B's id stored and is dropped.
    const QUuid requestId = QUuid::createUuid();
    m_requestId = requestId;
    setAuthenticating(true);
    const QString reason = L10n(QStringLiteral("history.access.reason"),
                                QStringLiteral("Authenticate to open clipboard history"));
    QPointer<ClipboardHistoryAccessController> self(this);
    // The reply may come on any thread, or before authenticate() returns: it is applied on
    // the main queue only.
    m_authenticator->authenticate(reason, [self, requestId, completion](UserPresenceResult result) {
        MainQueue::async([self, requestId, completion, result] {
            if (!self) {
                // The controller is gone, but a context that succeeded still has to be
                // invalidated.
                invalidateContext(result);
                return;
            }
            self->applyReply(requestId, result, completion);
        });
    });
}

void ClipboardHistoryAccessController::applyReply(const QUuid &requestId, const UserPresenceResult &result,
                                                  const AccessCompletion &completion)
{
    // A later request or a close came in between: the reply no longer belongs to anyone.
    if (!m_requestId || *m_requestId != requestId) {
        invalidateContext(result);
        return;
    }
    // The id and the flag are cleared before the completion runs, so the completion may call
    // requestAccess() again without being ignored.
    m_requestId.reset();
    setAuthenticating(false);

    if (!result.hasValue()) {
        // After a cancellation the error stays empty, as requestAccess() left it, but the
        // completion still hears false.
        if (!result.error().isCancellation())
            m_authenticationError = result.error();
        if (completion)
            completion(false);
        return;
    }

    invalidateContext(result);
    // The lock is lifted only on this path; a request granted without a prompt leaves it alone.
    setLocked(false);
    setSessionAuthorized(true);
    if (completion)
        completion(true);
}

void ClipboardHistoryAccessController::endSession()
{
    // Forgetting the id before cancelling ensures that the reply to the cancelled prompt fails the
    // check in applyReply().
    m_requestId.reset();
    setAuthenticating(false);
    setSessionAuthorized(false);
    m_authenticationError.reset();
    m_authenticator->cancelAuthentication();
}

} // namespace vanto
