/*
 * Keeps the set of unlocked items and their revealed texts for one session, and runs the prompts
 * that unlock them. A session is identified by a generation number that resetSession() raises;
 * authenticateUser() notes it at the call, and it is compared again before the prompt starts and
 * when the reply arrives. A mismatch turns the outcome into authenticationCancelled. The mutex
 * covers the set, the cache and the generation, while prompt state is touched on the main queue.
 * Change signals are mostly posted there too, after the mutex is released.
 */
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"

#include "app/Models/LocalizationManager.h"
#include "app/Services/hiddenitems/SystemUserPresenceAuthenticator.h"
#include "base/MainQueue.h"

#include <QPointer>

namespace vanto {

HiddenItemSecurityManager &HiddenItemSecurityManager::shared()
{
    // Lives as long as the process.
    static auto *instance = new HiddenItemSecurityManager(std::make_shared<SystemUserPresenceAuthenticator>());
    return *instance;
}

HiddenItemSecurityManager::HiddenItemSecurityManager(std::shared_ptr<UserPresenceAuthenticator> authenticator,
                                                     QObject *parent)
    : QObject(parent)
    , m_authenticator(authenticator ? std::move(authenticator) : std::make_shared<SystemUserPresenceAuthenticator>())
{
}

HiddenItemSecurityManager::~HiddenItemSecurityManager() = default;

void HiddenItemSecurityManager::resetSession()
{
    {
        std::lock_guard guard(m_lock);
        // All three change under one lock, so no thread sees the new generation with old unlocks.
        // A request made in generation 4 is refused once this makes it 5.
        ++m_sessionGeneration;
        m_authenticatedItemIds.clear();
        m_revealedTextCache.clear();
    }
    // Its reply, a cancellation, resets isAuthenticating when it is handled.
    m_authenticator->cancelAuthentication();
    // Emitted outside the lock: a directly connected slot may query the session, and the mutex is
    // not recursive, so holding it here would deadlock.
    emit hiddenItemSessionReset(this);
    postSessionChangedLater(QUuid());
}

bool HiddenItemSecurityManager::isItemUnlockedInSession(const QUuid &id) const
{
    std::lock_guard guard(m_lock);
    return m_authenticatedItemIds.contains(id);
}

void HiddenItemSecurityManager::markItemUnlockedInSession(const QUuid &id, const std::optional<QString> &revealedText)
{
    bool changed = true;
    {
        std::lock_guard guard(m_lock);
        const bool wasUnlocked = m_authenticatedItemIds.contains(id);
        const auto cached = m_revealedTextCache.constFind(id);
        // No text counts as the same text, because the cached one is kept. For an item already
        // unlocked with "a", marking it with "a" or without text posts nothing, while "b" replaces
        // the cache and posts a change.
        const bool sameText = !revealedText
            || (cached != m_revealedTextCache.constEnd() && *cached == *revealedText);
        changed = !(wasUnlocked && sameText);
        m_authenticatedItemIds.insert(id);
        if (revealedText)
            m_revealedTextCache.insert(id, *revealedText);
    }
    if (changed)
        postSessionChangedLater(id);
}

std::optional<QString> HiddenItemSecurityManager::cachedRevealedText(const QUuid &id) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_revealedTextCache.constFind(id);
    if (found == m_revealedTextCache.constEnd())
        return std::nullopt;
    // The copy is made before the guard is released, so the caller never holds a reference into
    // the cache.
    return *found;
}

void HiddenItemSecurityManager::lockItemInSession(const QUuid &id)
{
    {
        std::lock_guard guard(m_lock);
        m_authenticatedItemIds.remove(id);
        m_revealedTextCache.remove(id);
    }
    // Posted even if the item was not unlocked, unlike markItemUnlockedInSession(), which stays
    // silent when nothing changed.
    postSessionChangedLater(id);
}

std::uint64_t HiddenItemSecurityManager::sessionGeneration() const
{
    std::lock_guard guard(m_lock);
    return m_sessionGeneration;
}

void HiddenItemSecurityManager::notifySessionChanged(const QUuid &id)
{
    emit hiddenItemSessionChanged(id);
}

void HiddenItemSecurityManager::postSessionChangedLater(const QUuid &id)
{
    QPointer<HiddenItemSecurityManager> self(this);
    MainQueue::async([self, id] {
        if (self)
            emit self->hiddenItemSessionChanged(id);
    });
}

void HiddenItemSecurityManager::authenticateUser(const std::optional<QString> &reason,
                                                 AuthenticationCompletion completion)
{
    // Read on the calling thread, before the hop to the main queue, so a reset that happens in
    // between already refuses the request.
    const std::uint64_t generation = sessionGeneration();
    QPointer<HiddenItemSecurityManager> self(this);
    MainQueue::async([self, generation, reason, completion = std::move(completion)] {
        // Once the manager is destroyed, the request is dropped and its completion never runs.
        if (self)
            self->beginAuthentication(generation, reason, completion);
    });
}

void HiddenItemSecurityManager::beginAuthentication(std::uint64_t generation, const std::optional<QString> &reason,
                                                    AuthenticationCompletion completion)
{
    // Captures the completion by reference, which holds because it is called only before this
    // function returns.
    auto refuse = [&completion] {
        if (completion)
            completion(UserPresenceResult::failure(HiddenItemError::authenticationCancelled));
    };
    if (sessionGeneration() != generation) {
        refuse();
        return;
    }
    // The running prompt is left alone.
    if (m_isAuthenticating) {
        refuse();
        return;
    }
    // Set before the authenticator is called, since that may reply before returning. The reply is
    // queued, so the flag is cleared only afterwards.
    setAuthenticating(true);
    const QString text = reason.value_or(L10n(QStringLiteral("hidden.reveal_reason"),
                                              QStringLiteral("Authenticate to reveal hidden clipboard content")));
    QPointer<HiddenItemSecurityManager> self(this);
    m_authenticator->authenticate(text, [self, generation, completion](UserPresenceResult result) {
        MainQueue::async([self, generation, completion, result] {
            if (!self)
                return;
            // Cleared for every reply, including one from an ended session, because resetSession()
            // leaves the flag set. Until this runs, new requests are refused. It comes before the
            // completion so that the completion can ask for another prompt.
            self->setAuthenticating(false);
            if (!completion)
                return;
            // A reply for an ended session unlocks nothing, even after a successful prompt.
            if (self->sessionGeneration() == generation)
                completion(result);
            else
                completion(UserPresenceResult::failure(HiddenItemError::authenticationCancelled));
        });
    });
}

void HiddenItemSecurityManager::setAuthenticating(bool authenticating)
{
    // No signal when the value stays the same.
    if (m_isAuthenticating == authenticating)
        return;
    m_isAuthenticating = authenticating;
    emit isAuthenticatingChanged(authenticating);
}

} // namespace vanto
