// platform/workspace: the running applications and their desktop entries. May include platform/x11
// and base.

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace vanto {

// A snapshot of a running application, as identified from one of its windows.
struct RunningApplication {
    // Desktop-entry id (without ".desktop"), else the window's WM_CLASS class; none when the
    // window carries neither.
    std::optional<QString> bundleIdentifier;
    // The desktop entry's Name, else the window's class.
    std::optional<QString> localizedName;
    // _NET_WM_PID, else the process of the window's X client when it runs on this machine; 0
    // when unknown.
    qint64 processIdentifier = 0;
    // The window it was identified from (an X window id); 0 for none.
    quint64 windowId = 0;

    bool operator==(const RunningApplication &) const = default;
};

// Running applications and which one is frontmost. Main thread only.
class Workspace {
public:
    using ActivationObserver = std::function<void(const RunningApplication &)>;
    using ObserverId = int;

    virtual ~Workspace() = default;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // An application that has a window and the given process id.
    virtual std::optional<RunningApplication> runningApplication(qint64 processIdentifier) = 0;
    // Asks for the application's window to become active: the recorded one, only while it
    // exists; for an application without one, its process's most recent window of the same
    // application id. False only when there is no such window.
    virtual bool activate(const RunningApplication &application) = 0;
    // Whether the application has ended: its process, or for one known only by its window,
    // that window.
    virtual bool isTerminated(const RunningApplication &application) = 0;
    // The application whose window owns the clipboard now; none when that cannot be told.
    virtual std::optional<RunningApplication> clipboardOwnerApplication() { return std::nullopt; }
    // The Categories of the application's desktop entry; none when it has no entry.
    virtual QStringList desktopEntryCategories(const RunningApplication &) { return {}; }

    // The program an application's process runs, links followed (Debian's alternatives
    // included), and the Categories of the desktop entry that starts that program.
    struct Program {
        QString path;
        QStringList categories;
    };
    // None when the process is not known here or is gone.
    virtual std::optional<Program> program(const RunningApplication &) { return std::nullopt; }

    // Called, on the main thread and in display order, each time another application becomes
    // frontmost (a switch between windows of one application does not count).
    ObserverId addActivationObserver(ActivationObserver observer);
    void removeActivationObserver(ObserverId id);

protected:
    void notifyActivation(const RunningApplication &application);

private:
    std::map<ObserverId, ActivationObserver> m_observers;
    ObserverId m_nextObserverId = 1;
};

} // namespace vanto
