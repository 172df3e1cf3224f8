#pragma once

#include <atomic>
#include <cstdint>

namespace vanto {

// A counter that late results compare against: a result whose generation is no longer
// current is dropped.
class Generation {
public:
    std::uint64_t advance() { return ++m_value; }
    std::uint64_t current() const { return m_value; }
    bool isCurrent(std::uint64_t value) const { return m_value == value; }

private:
    std::atomic<std::uint64_t> m_value{0};
};

} // namespace vanto
