/*
 * Decides the status of each registration in a fixed order: a forced status first, then
 * combinations held by others, then those active here. Only successful registrations enter the map
 * that press() and active() read, while the call log also keeps the refused ones.
 */
#include "tests/support/platform/hotkey/FakeGlobalHotKey.h"

namespace vanto {

GlobalHotKey::Registration FakeGlobalHotKey::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                            Identifier identifier)
{
    int status = statusNoError;
    // A queued statusNoError lets a registration through even if its combination is taken, because
    // the other checks are skipped.
    if (!m_forcedStatuses.empty()) {
        status = m_forcedStatuses.front();
        m_forcedStatuses.erase(m_forcedStatuses.begin());
    } else if (m_takenByOthers.count({keyCode, modifiers})) {
        status = statusInUse;
    } else {
        for (const auto &[ref, active] : m_active) {
            // The identifier is not compared: the same keys under another identifier are in use as
            // well.
            if (active.keyCode == keyCode && active.modifiers == modifiers)
                status = statusInUse;
        }
    }
    m_calls.push_back({Call::Kind::registerHotKey, keyCode, modifiers, identifier, status});
    if (status != statusNoError)
        return {status, std::nullopt};
    // Refs count up from 1 and are not handed out again after unregistering, so a stale ref cannot
    // remove a newer registration.
    const Ref ref = m_nextRef++;
    m_active.emplace(ref, Active{keyCode, modifiers, identifier});
    return {statusNoError, ref};
}

void FakeGlobalHotKey::unregisterHotKey(Ref ref)
{
    auto it = m_active.find(ref);
    // An unknown ref is still logged, with zero key code and modifiers. For a known one the
    // details are copied before erase() destroys them.
    Call call{Call::Kind::unregisterHotKey, 0, 0, {}, statusNoError};
    if (it != m_active.end()) {
        call.keyCode = it->second.keyCode;
        call.modifiers = it->second.modifiers;
        call.identifier = it->second.identifier;
        m_active.erase(it);
    }
    m_calls.push_back(call);
}

void FakeGlobalHotKey::setPressHandler(std::function<void(Identifier)> handler)
{
    m_handler = std::move(handler);
}

void FakeGlobalHotKey::takeByOther(std::uint32_t keyCode, std::uint32_t modifiers)
{
    // Affects later registrations only; one already active here stays active and can still be
    // pressed.
    m_takenByOthers.insert({keyCode, modifiers});
}

void FakeGlobalHotKey::releaseByOther(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_takenByOthers.erase({keyCode, modifiers});
}

void FakeGlobalHotKey::failNextRegistrations(std::vector<int> statuses)
{
    m_forcedStatuses.insert(m_forcedStatuses.end(), statuses.begin(), statuses.end());
}

bool FakeGlobalHotKey::press(std::uint32_t keyCode, std::uint32_t modifiers)
{
    for (const auto &[ref, active] : m_active) {
        if (active.keyCode == keyCode && active.modifiers == modifiers) {
            // Returns true even without a handler. The loop ends right after the handler runs, so
            // a handler may unregister this combination without upsetting the iteration.
            if (m_handler)
                m_handler(active.identifier);
            return true;
        }
    }
    return false;
}

std::vector<FakeGlobalHotKey::Active> FakeGlobalHotKey::active() const
{
    std::vector<Active> result;
    for (const auto &[ref, active] : m_active)
        result.push_back(active);
    return result;
}

} // namespace vanto
