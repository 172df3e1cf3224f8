#pragma once

#include "platform/workspace/Workspace.h"

#include <QString>

#include <functional>
#include <optional>

namespace vanto {

// Remembers the last frontmost application other than this program, so that while the
// history panel is open it still names the application the user came from.
// Main thread only.
class AppFocusTracker {
public:
    // `ownProcessIdentifier`: this program's process; its windows count as this program
    // whatever identifier the window system reports for them (0: compare identifiers only).
    AppFocusTracker(Workspace &workspace, std::optional<QString> ownBundleID, qint64 ownProcessIdentifier = 0);
    ~AppFocusTracker();

    AppFocusTracker(const AppFocusTracker &) = delete;
    AppFocusTracker &operator=(const AppFocusTracker &) = delete;

    // The one tracker of the process, following the display's workspace from first use.
    static AppFocusTracker &shared();
    // Names the display's workspace for shared(); the start-up calls it before the first shared().
    static void configureShared(std::function<Workspace &()> workspace);

    // The workspace it follows.
    Workspace &workspace() const { return m_workspace; }

    const std::optional<RunningApplication> &lastActiveApp() const { return m_lastActiveApp; }
    // The panel names the application a finished opening will paste into.
    void setLastActiveApp(std::optional<RunningApplication> application) { m_lastActiveApp = std::move(application); }
    // Refreshes lastActiveApp from the window system right now; forgets it once it has ended.
    void updateCurrentFrontmost();

    bool isOwn(const RunningApplication &application) const;

    // This program's own identifier: its desktop-entry id.
    static QString ownBundleIdentifier();

private:
    Workspace &m_workspace;
    std::optional<QString> m_ownBundleID;
    qint64 m_ownProcessIdentifier;
    std::optional<RunningApplication> m_lastActiveApp;
    Workspace::ObserverId m_observer = 0;
};

} // namespace vanto
