#pragma once

#include "platform/workspace/Workspace.h"

#include <QList>
#include <QSet>

namespace vanto {

// A workspace in memory that tests drive.
class FakeWorkspace : public Workspace {
public:
    FakeWorkspace() = default;

    std::optional<RunningApplication> frontmostApplication() override { return m_frontmost; }
    std::optional<RunningApplication> runningApplication(qint64 processIdentifier) override;
    bool activate(const RunningApplication &application) override;
    bool isTerminated(const RunningApplication &application) override
    {
        return terminated.contains(application.processIdentifier);
    }
    std::optional<RunningApplication> clipboardOwnerApplication() override { return clipboardOwner; }

    // The processes that have ended.
    QSet<qint64> terminated;
    std::optional<RunningApplication> clipboardOwner;

    // Makes the application frontmost and notifies the observers (always, even for the same one).
    void simulateActivation(const RunningApplication &application);
    // Sets the frontmost application without a notification (none clears it).
    void setFrontmostApplication(const std::optional<RunningApplication> &application);
    void setRunningApplications(const QList<RunningApplication> &applications) { m_running = applications; }
    // What activate() was asked for, in order.
    QList<RunningApplication> activationRequests() const { return m_activationRequests; }

    static RunningApplication application(const QString &bundleIdentifier, const QString &name,
                                          qint64 processIdentifier = 0);

private:
    std::optional<RunningApplication> m_frontmost;
    QList<RunningApplication> m_running;
    QList<RunningApplication> m_activationRequests;
};

} // namespace vanto
