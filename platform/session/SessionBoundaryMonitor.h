// platform/session: the program's life in the user's session: one instance, relaunch, termination
// signals, sleep and lock. May include base.

#pragma once

#include <QObject>

namespace vanto {

// Tells when the user's session is about to become unattended: the screen locks or the
// machine goes to sleep. Signals arrive on the main thread.
class SessionBoundaryMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionBoundaryMonitor() override = default;

    // Begins watching; missing services are ignored.
    virtual void start() = 0;

signals:
    void screenLocked();
    void willSleep();
};

} // namespace vanto
