/*
 * Keeps the frontmost application apart from the list of running ones; of the two, activation
 * changes only the first, then notifies through the base class.
 */
#include "tests/support/platform/workspace/FakeWorkspace.h"

namespace vanto {

std::optional<RunningApplication> FakeWorkspace::runningApplication(qint64 processIdentifier)
{
    for (const RunningApplication &application : m_running) {
        if (application.processIdentifier == processIdentifier)
            return application;
    }
    // The frontmost application counts as running even if it was never listed; a listed entry with
    // the same process identifier wins.
    if (m_frontmost && m_frontmost->processIdentifier == processIdentifier)
        return m_frontmost;
    return std::nullopt;
}

bool FakeWorkspace::activate(const RunningApplication &application)
{
    m_activationRequests << application;
    simulateActivation(application);
    return true;
}

void FakeWorkspace::simulateActivation(const RunningApplication &application)
{
    // Set before notifying, so an observer that asks for the frontmost application already gets
    // the new one.
    m_frontmost = application;
    notifyActivation(application);
}

void FakeWorkspace::setFrontmostApplication(const std::optional<RunningApplication> &application)
{
    m_frontmost = application;
}

RunningApplication FakeWorkspace::application(const QString &bundleIdentifier, const QString &name,
                                              qint64 processIdentifier)
{
    RunningApplication application;
    application.bundleIdentifier = bundleIdentifier;
    application.localizedName = name;
    application.processIdentifier = processIdentifier;
    return application;
}

} // namespace vanto
