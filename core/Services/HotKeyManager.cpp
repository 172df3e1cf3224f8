/*
 * Keeps one global shortcut registered with a platform service and forwards its presses to a
 * callback through the main queue. Registering always releases the old shortcut first, while
 * checkCanRegister briefly grabs the candidate, releases it and then registers the previous
 * shortcut again. The saved key code and modifiers are what that restoration works from, so they
 * stay set while the reference is briefly empty. The shared instance is built from the function
 * given to configureShared, which therefore has to be called before shared.
 */
#include "core/Services/HotKeyManager.h"

#include "base/MainQueue.h"

#include <QtGlobal>

namespace vanto {

namespace {

std::function<GlobalHotKey &()> &sharedService()
{
    // A local static is constructed on first use, so it is ready even if called during the
    // initialisation of other statics.
    static std::function<GlobalHotKey &()> service;
    return service;
}

} // namespace

QString HotKeyError::errorDescription() const
{
    switch (m_kind) {
    case Kind::registrationFailed:
        return QStringLiteral("Cannot register shortcut (Error code: %1).").arg(m_code);
    case Kind::inUse:
        return QStringLiteral("This shortcut is already in use by another application.");
    case Kind::missingModifier:
        return QStringLiteral("Please include at least one modifier key (Ctrl, Alt, Shift, or Super).");
    }
    return QString();
}

HotKeyManager::HotKeyManager(GlobalHotKey &service)
    : m_service(service)
{
    // The handler holds the token weakly; a shared copy would keep it alive after the manager is
    // gone, and the test in the queued turn would pass on a destroyed object.
    std::weak_ptr<int> alive = m_lifetime;
    m_service.setPressHandler([this, alive](GlobalHotKey::Identifier) {
        // Every press that reaches us counts; the callback runs on a later turn so that it never
        // runs inside the service's own dispatch.
        MainQueue::async([this, alive] {
            if (alive.lock())
                handlePress();
        });
    });
}

HotKeyManager::~HotKeyManager()
{
    unregister();
    // The service outlives the manager, so the handler that captures this must not stay behind in
    // it.
    m_service.setPressHandler({});
}

void HotKeyManager::configureShared(std::function<GlobalHotKey &()> service)
{
    sharedService() = std::move(service);
}

HotKeyManager &HotKeyManager::shared()
{
    if (!sharedService())
        qFatal("HotKeyManager::shared() before configureShared()");
    // Constructed once, so a configureShared call after this point does not change the service in
    // use.
    static HotKeyManager manager(sharedService()());
    return manager;
}

void HotKeyManager::handlePress()
{
    // Read when the turn runs, so a callback set after the press still gets it.
    if (onHotKeyPressed)
        onHotKeyPressed();
}

HotKeyResult HotKeyManager::resultFromStatus(int status)
{
    if (status == GlobalHotKey::statusNoError)
        return HotKeyResult::success();
    if (status == GlobalHotKey::statusInUse)
        return HotKeyResult::failure(HotKeyError::inUse());
    return HotKeyResult::failure(HotKeyError::registrationFailed(status));
}

HotKeyResult HotKeyManager::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers)
{
    // Releasing first keeps our own grab from blocking the same combination, and it is why a
    // failure leaves nothing registered.
    unregister();
    const GlobalHotKey::Registration registration = m_service.registerHotKey(keyCode, modifiers, liveIdentifier);
    if (registration.status == GlobalHotKey::statusNoError && registration.ref) {
        m_hotKeyRef = registration.ref;
        m_currentKeyCode = keyCode;
        m_currentModifiers = modifiers;
        return HotKeyResult::success();
    }
    // Success without a reference counts as a failure, because there would be nothing to
    // unregister later.
    if (registration.status == GlobalHotKey::statusNoError)
        return HotKeyResult::failure(HotKeyError::registrationFailed(GlobalHotKey::statusNoDisplay));
    return resultFromStatus(registration.status);
}

void HotKeyManager::unregister()
{
    if (m_hotKeyRef)
        m_service.unregisterHotKey(*m_hotKeyRef);
    m_hotKeyRef.reset();
    m_currentKeyCode.reset();
    m_currentModifiers.reset();
}

HotKeyResult HotKeyManager::canRegister(std::uint32_t keyCode, std::uint32_t modifiers)
{
    return shared().checkCanRegister(keyCode, modifiers);
}

HotKeyResult HotKeyManager::checkCanRegister(std::uint32_t keyCode, std::uint32_t modifiers)
{
    if (modifiers == 0)
        return HotKeyResult::failure(HotKeyError::missingModifier());
    // The combination already held is available by definition, so the service is left alone. An
    // empty optional never equals a value.
    if (m_hotKeyRef && m_currentKeyCode == keyCode && m_currentModifiers == modifiers)
        return HotKeyResult::success();

    // Copied before the trial so that the previous shortcut can be registered again whatever the
    // trial returns.
    const std::optional<std::uint32_t> previousKeyCode = m_currentKeyCode;
    const std::optional<std::uint32_t> previousModifiers = m_currentModifiers;
    // Our own grab would make the candidate look taken when it is the same key.
    if (m_hotKeyRef) {
        m_service.unregisterHotKey(*m_hotKeyRef);
        m_hotKeyRef.reset();
    }

    const GlobalHotKey::Registration trial = m_service.registerHotKey(keyCode, modifiers, trialIdentifier);
    if (trial.ref)
        m_service.unregisterHotKey(*trial.ref);

    if (previousKeyCode && previousModifiers) {
        const GlobalHotKey::Registration again =
            m_service.registerHotKey(*previousKeyCode, *previousModifiers, liveIdentifier);
        if (again.status == GlobalHotKey::statusNoError && again.ref) {
            m_hotKeyRef = again.ref;
        } else {
            // The old shortcut is gone (another client took it meanwhile): do not report a
            // shortcut that no longer works.
            m_currentKeyCode.reset();
            m_currentModifiers.reset();
        }
    }
    // The result speaks only for the candidate. If the previous shortcut could not be restored,
    // that shows in isRegistered() being false, not in this value.
    return resultFromStatus(trial.status);
}

} // namespace vanto
