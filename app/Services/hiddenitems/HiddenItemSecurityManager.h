// app/Services/hiddenitems: hidden items and the history lock: system authentication and the
// access controller. May include app/Models, platform interfaces and base.

#pragma once

#include "app/Services/hiddenitems/UserPresenceAuthenticator.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vanto {

// The hidden-item session: which hidden items were unlocked by authentication since the panel
// last closed or the history was last cleared, the text revealed for each, a generation that
// grows at every reset, and the one prompt that may run at a time.
//
// The session set is guarded by a mutex, so the queries and the lock/unlock calls may come from
// any thread; the prompt and `isAuthenticating` belong to the main thread.
class HiddenItemSecurityManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
public:
    // The names of the two session notifications, delivered as the signals below.
    static constexpr const char *sessionChangedNotification = "com.nimbra.vanto.hiddenItemSessionChanged";
    static constexpr const char *sessionResetNotification = "com.nimbra.vanto.hiddenItemSessionReset";

    using AuthenticationCompletion = UserPresenceAuthenticator::Completion;

    // The process-wide session, with a system authenticator of its own. Create it on the main thread.
    static HiddenItemSecurityManager &shared();

    explicit HiddenItemSecurityManager(std::shared_ptr<UserPresenceAuthenticator> authenticator,
                                       QObject *parent = nullptr);
    ~HiddenItemSecurityManager() override;

    // Locks every hidden item again, dismisses a running prompt and starts the next generation.
    // hiddenItemSessionReset is emitted before this returns; hiddenItemSessionChanged (null id)
    // follows on the main queue.
    void resetSession();

    bool isItemUnlockedInSession(const QUuid &id) const;
    // A nil text keeps any text cached before.
    void markItemUnlockedInSession(const QUuid &id, const std::optional<QString> &revealedText);
    std::optional<QString> cachedRevealedText(const QUuid &id) const;
    void lockItemInSession(const QUuid &id);
    std::uint64_t sessionGeneration() const;

    // One prompt at a time, bound to the session it was asked in. The completion always runs
    // later on the main queue: with the authenticator's result, or authenticationCancelled when
    // another prompt runs or the session was reset meanwhile. No reason: the reveal reason.
    void authenticateUser(const std::optional<QString> &reason, AuthenticationCompletion completion);
    bool isAuthenticating() const { return m_isAuthenticating; }

    // Emits hiddenItemSessionChanged at once on the calling thread (the conceal operation).
    void notifySessionChanged(const QUuid &id);

    UserPresenceAuthenticator &authenticator() const { return *m_authenticator; }

signals:
    // One item's state changed, or, with a null id, the whole session.
    void hiddenItemSessionChanged(const QUuid &id);
    void hiddenItemSessionReset(vanto::HiddenItemSecurityManager *manager);
    void isAuthenticatingChanged(bool isAuthenticating);

private:
    void postSessionChangedLater(const QUuid &id);
    void beginAuthentication(std::uint64_t generation, const std::optional<QString> &reason,
                             AuthenticationCompletion completion);
    void setAuthenticating(bool authenticating);

    std::shared_ptr<UserPresenceAuthenticator> m_authenticator;
    mutable std::mutex m_lock;
    QSet<QUuid> m_authenticatedItemIds;
    std::uint64_t m_sessionGeneration = 0;
    QHash<QUuid, QString> m_revealedTextCache;
    bool m_isAuthenticating = false;
};

} // namespace vanto
