/*
 * Keeps activation observers in a map under increasing ids and calls them in the order they were
 * added.
 */
#include "platform/workspace/Workspace.h"

#include <vector>

namespace vanto {

Workspace::ObserverId Workspace::addActivationObserver(ActivationObserver observer)
{
    const ObserverId id = m_nextObserverId++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void Workspace::removeActivationObserver(ObserverId id)
{
    m_observers.erase(id);
}

void Workspace::notifyActivation(const RunningApplication &application)
{
    // Observers may add or remove observers while they run.
    std::vector<ObserverId> ids;
    for (const auto &entry : m_observers)
        ids.push_back(entry.first);
    for (ObserverId id : ids) {
        auto it = m_observers.find(id);
        if (it != m_observers.end()) {
            // Looked up afresh because an earlier observer may have removed it, and copied so that
            // one removing itself is not destroyed mid-call.
            ActivationObserver observer = it->second;
            observer(application);
        }
    }
}

} // namespace vanto
