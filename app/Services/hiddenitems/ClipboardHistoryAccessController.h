#pragma once

#include "app/Services/hiddenitems/AuthenticationFailure.h"
#include "app/Services/hiddenitems/UserPresenceAuthenticator.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

// The guard of the history window. Opening the panel may need device-owner authentication:
// always, when the settings ask for it, or once after the history was locked. The panel asks
// through requestAccess() before it shows anything and calls endSession() on every close.
// Capture goes on while the history is locked; only the window is guarded.
//
// Every assignment of a published flag announces objectWillChange() first and then its own
// change signal, also when the value stays the same. Main thread only.
class ClipboardHistoryAccessController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLocked READ isLocked WRITE setLocked NOTIFY isLockedChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    Q_PROPERTY(bool isSessionAuthorized READ isSessionAuthorized NOTIFY isSessionAuthorizedChanged)

public:
    // Whether the settings ask for authentication at every opening (requireHistoryAuthentication).
    using AuthenticationSetting = std::function<bool()>;
    // true: the window may open.
    using AccessCompletion = std::function<void(bool granted)>;

    // From the application's settings, with an authenticator of its own (never the one of the
    // hidden-item session). Create it on the main thread.
    static ClipboardHistoryAccessController &shared();

    ClipboardHistoryAccessController(AuthenticationSetting requireHistoryAuthentication,
                                     std::shared_ptr<UserPresenceAuthenticator> authenticator,
                                     QObject *parent = nullptr);
    ~ClipboardHistoryAccessController() override;

    // Set by the panel's lock command, right after endSession(); only a successful
    // authentication through requestAccess() clears it.
    bool isLocked() const { return m_isLocked; }
    void setLocked(bool locked);
    // An authentication for opening runs.
    bool isAuthenticating() const { return m_isAuthenticating; }
    // From a granted requestAccess() until endSession().
    bool isSessionAuthorized() const { return m_isSessionAuthorized; }
    // Why the last request was refused; none after a cancellation by the user, the system or
    // the application, and cleared by every request and by endSession().
    const std::optional<AuthenticationFailure> &authenticationError() const { return m_authenticationError; }

    // An authorized session never needs authentication; a locked history always does;
    // otherwise the setting decides.
    bool requiresAuthenticationForOpening() const;

    // Ignored while an authentication runs (that request's completion is never called).
    // Completes at once with true when nothing has to be asked; otherwise later, on the main
    // queue, with the outcome of the prompt.
    void requestAccess(AccessCompletion completion);
    // Ends the authorized session and dismisses a running prompt, whose reply is then dropped.
    // The lock stays as it is.
    void endSession();

signals:
    void objectWillChange();
    void isLockedChanged(bool isLocked);
    void isAuthenticatingChanged(bool isAuthenticating);
    void isSessionAuthorizedChanged(bool isSessionAuthorized);

private:
    void applyReply(const QUuid &requestId, const UserPresenceResult &result, const AccessCompletion &completion);
    void setAuthenticating(bool authenticating);
    void setSessionAuthorized(bool authorized);

    bool m_isLocked = false;
    bool m_isAuthenticating = false;
    bool m_isSessionAuthorized = false;
    std::optional<AuthenticationFailure> m_authenticationError;
    AuthenticationSetting m_requireHistoryAuthentication;
    std::shared_ptr<UserPresenceAuthenticator> m_authenticator;
    // The request whose reply may still be applied.
    std::optional<QUuid> m_requestId;
};

} // namespace vanto
