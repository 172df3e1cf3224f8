#pragma once

#include <QByteArray>

#include <thread>

#include <xcb/xcb.h>

namespace vanto::bench {

xcb_atom_t intern(xcb_connection_t *connection, const char *name);

// Owns the CLIPBOARD with one target on its own X connection and thread, until another client
// takes it: the benchmarks' other program, inside their own process so that the moment it owns
// the selection is known exactly.
class SelectionOwner {
public:
    SelectionOwner(const QByteArray &target, QByteArray data);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner &) = delete;
    SelectionOwner &operator=(const SelectionOwner &) = delete;

    // Takes the selection; returns once the server has made this client its owner.
    void take();

    // Takes the clipboard and leaves it empty: the last owner's thread ends.
    static void clearClipboard();

private:
    void serve();

    QByteArray m_data;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_target = 0;
    std::thread m_thread;
};

} // namespace vanto::bench
