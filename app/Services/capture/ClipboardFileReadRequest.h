#pragma once

#include <mutex>

namespace vanto {

// The cancellation token of one image-file read, shared between the monitor (main thread) and
// the reader's worker. Pending until the first of: result delivered, time-out, cancellation.
class ClipboardFileReadRequest {
public:
    bool isPending() const
    {
        std::lock_guard lock(m_lock);
        return m_pending;
    }
    // Ends the request; true for the one caller that found it still pending.
    bool finish()
    {
        std::lock_guard lock(m_lock);
        const bool was = m_pending;
        m_pending = false;
        return was;
    }
    void cancel() { finish(); }

private:
    mutable std::mutex m_lock;
    bool m_pending = true;
};

} // namespace vanto
