#pragma once

#include <chrono>

namespace vanto {

// Once the program has decided to end, nothing may hold it: not a worker that a destructor
// waits for, not a slow teardown, not a main thread blocked writing its log to a pipe nobody
// reads. arm() gives the rest of the ending that long; when the process still runs then, it ends
// at once with `status`, without running what is left and without taking any lock (not even
// stdio's: the thread blocked on a full pipe holds it).
namespace ExitDeadline {

inline constexpr std::chrono::milliseconds defaultDeadline{750};

// Only the first call counts, from here or from a signal handler.
void arm(int status = 0, std::chrono::milliseconds deadline = defaultDeadline);
bool isArmed();

// Starts the thread that keeps the deadline, so that a signal handler can arm it. Call once,
// before installing the handler.
void prepareForSignalHandlers();
// Async-signal-safe arm(): the deadline counts from now. False (and nothing armed) before
// prepareForSignalHandlers().
bool armFromSignalHandler(int status = 0, std::chrono::milliseconds deadline = defaultDeadline);

} // namespace ExitDeadline
} // namespace vanto
