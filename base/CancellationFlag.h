#pragma once

#include <atomic>
#include <memory>

namespace vanto {

// Shared between whoever starts a piece of work and the work itself.
class CancellationFlag {
public:
    CancellationFlag()
        : m_flag(std::make_shared<std::atomic<bool>>(false))
    {
    }
    void cancel() const { *m_flag = true; }
    bool isCancelled() const { return *m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace vanto
