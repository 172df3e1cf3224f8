#pragma once

#include <chrono>

namespace vanto {

// Once the program has decided to end, nothing may hold it: not a worker that a destructor
// waits for, not a slow teardown. arm() gives the rest of the ending that long; when the
// process still runs then, it ends at once with `status`, without running what is left.
namespace ExitDeadline {

inline constexpr std::chrono::milliseconds defaultDeadline{750};

// Only the first call counts.
void arm(int status = 0, std::chrono::milliseconds deadline = defaultDeadline);
bool isArmed();

} // namespace ExitDeadline
} // namespace vanto
