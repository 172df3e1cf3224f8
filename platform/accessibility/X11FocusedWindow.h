#pragma once

#include <QPoint>

#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace vanto {

// The window that has the keyboard focus, as the X server tells: where the content of a process's
// window starts on the root window, for toolkits that answer positions relative to their window.
// Its own connection to the display in DISPLAY, opened on first use. Any thread.
class X11FocusedWindow {
public:
    X11FocusedWindow() = default;
    ~X11FocusedWindow();
    X11FocusedWindow(const X11FocusedWindow &) = delete;
    X11FocusedWindow &operator=(const X11FocusedWindow &) = delete;

    // The root position of the focused window, inside the window manager's frame, when that
    // window is one of `pid`'s; nothing otherwise.
    std::optional<QPoint> contentOrigin(qint64 pid);

private:
    bool connect();

    std::mutex m_mutex;
    xcb_connection_t *m_connection = nullptr;
    bool m_failed = false;
    quint32 m_root = 0;
    quint32 m_pidAtom = 0;
};

} // namespace vanto
