#pragma once

#include "platform/workspace/Workspace.h"
#include "platform/workspace/WorkspaceDesktopEntries.h"
#include "platform/workspace/X11WindowManagerCheck.h"

#include <QList>

#include <memory>

namespace vanto {

class X11EventConnection;

// Applications and the active window on X11: EWMH _NET_ACTIVE_WINDOW (without a window
// manager, the top-level window with the input focus), resolved with _NET_WM_PID (else the
// window's X client process) and the window's application identity. Activations arrive on the clipboard layer's event
// connection, in order with the clipboard's owner changes.
class X11Workspace : public Workspace {
public:
    // A null connection gives a workspace without applications.
    explicit X11Workspace(X11EventConnection *connection,
                          std::unique_ptr<WorkspaceDesktopEntries> entries = nullptr);
    ~X11Workspace() override;

    static X11Workspace &shared();

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(qint64 processIdentifier) override;
    bool activate(const RunningApplication &application) override;
    bool isTerminated(const RunningApplication &application) override;
    // The CLIPBOARD owner window's application, else the application of a window of the
    // owner's process.
    std::optional<RunningApplication> clipboardOwnerApplication() override;
    QStringList desktopEntryCategories(const RunningApplication &application) override;
    // From /proc: only a process of this machine's has one.
    std::optional<Program> program(const RunningApplication &application) override;

    // The application a window belongs to.
    std::optional<RunningApplication> applicationForWindow(quint32 window);

private:
    void handleActiveWindowChanged();
    quint32 activeWindow();
    // Without a window manager: the top-level window that holds the input focus.
    quint32 focusedTopLevelWindow();
    // The window exists (and is mapped, when asked).
    bool isUsableWindow(quint32 window, bool mustBeViewable);
    QList<quint32> clientWindows();
    // The windows of the process (by _NET_WM_PID, else by X client), the most recent first.
    QList<quint32> windowsOfProcess(qint64 processIdentifier);
    // A window manager runs: its check window exists, not just its name on the root.
    bool hasWindowManager();
    // The application of a window read in full, remembered with what names its process.
    std::optional<RunningApplication> readApplication(quint32 window);

    // The window last read and what its read gave. It stands for the window while the window
    // exists and names the same process: checked in the round trip that reads the active window.
    struct RememberedWindow {
        quint32 window = 0;
        std::optional<quint32> pidProperty;
        qint64 clientProcess = 0;
        std::optional<RunningApplication> application;
        // Its class and declared ids as read: LibreOffice renames a window's class once it
        // knows which module the window shows.
        QByteArray identity;
    };

    X11EventConnection *m_connection = nullptr;
    std::optional<RememberedWindow> m_remembered;
    std::unique_ptr<WorkspaceDesktopEntries> m_entries;
    std::optional<RunningApplication> m_lastActivated;
    X11WindowManagerCheck m_windowManager;
};

} // namespace vanto
