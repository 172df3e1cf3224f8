#pragma once

#include "core/Services/PermissionRecoveryState.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace vanto {

class Scheduler;

// Holds whether direct paste is permitted and walks the user through getting the permission:
// a request opens the settings, the return to this application checks again, and a permission
// still missing shortly after the return offers a restart. Main thread, but refresh().
class PermissionRecoveryController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
public:
    // How long after the return the last check runs.
    static constexpr std::chrono::milliseconds returnCheckDelay{750};

    // Reads the permission once, now.
    PermissionRecoveryController(std::function<bool()> readPermission, Scheduler &scheduler,
                                 QObject *parent = nullptr);
    // With the main queue's timers.
    explicit PermissionRecoveryController(std::function<bool()> readPermission, QObject *parent = nullptr);

    bool hasPermission() const { return m_hasPermission; }
    PermissionRecoveryState state() const { return m_state; }

    // Reads the permission on the calling thread and applies it on the main thread (at once
    // when called there). Returns what it read.
    bool refresh();
    // Starts a recovery and runs `openSettings`, granted or not.
    void requestPermission(const std::function<void()> &openSettings);
    // This application became active again.
    void checkAfterSettingsReturn();

signals:
    void hasPermissionChanged(bool hasPermission);
    void stateChanged(vanto::PermissionRecoveryState state);

private:
    void apply(bool granted);
    void setState(PermissionRecoveryState state);

    std::function<bool()> m_readPermission;
    Scheduler &m_scheduler;
    bool m_hasPermission = false;
    PermissionRecoveryState m_state = PermissionRecoveryState::notRequested;
    // Moved on by every grant, request and return check; a scheduled check runs only if it
    // still matches.
    qint64 m_generation = 0;
};

} // namespace vanto
