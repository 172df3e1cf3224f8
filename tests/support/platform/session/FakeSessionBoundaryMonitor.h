/*
 * Emits the lock and sleep signals on the test's word; start() only sets a flag, and the signals
 * go out without it too.
 */
#pragma once

#include "platform/session/SessionBoundaryMonitor.h"

namespace vanto {

class FakeSessionBoundaryMonitor final : public SessionBoundaryMonitor {
    Q_OBJECT
public:
    using SessionBoundaryMonitor::SessionBoundaryMonitor;

    void start() override { started = true; }
    void simulateScreenLock() { emit screenLocked(); }
    void simulateSleep() { emit willSleep(); }

    bool started = false;
};

} // namespace vanto
