#pragma once

#include <functional>

namespace vanto::test {

// Serves the event loop until the condition holds or the time-out passes.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

} // namespace vanto::test
