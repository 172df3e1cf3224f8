#pragma once

#include <functional>

class QProcess;

namespace vanto::test {

// Serves the event loop until the condition holds or the time-out passes.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Waits for a started process to end. Unlike QProcess::waitForFinished, a process that has
// already ended counts as ended, however early it went.
bool waitForExit(QProcess &process, int timeoutMs = 5000);

} // namespace vanto::test
