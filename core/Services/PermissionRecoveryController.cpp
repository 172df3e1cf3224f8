/*
 * Tracks a permission read through a callback and moves a small state machine as the user goes to
 * the settings and comes back. After construction, reads go through refresh() and apply(), which
 * also ends a recovery once the permission is granted.
 */
#include "core/Services/PermissionRecoveryController.h"

#include "base/MainQueue.h"
#include "base/Scheduler.h"

#include <QPointer>

namespace vanto {

PermissionRecoveryController::PermissionRecoveryController(std::function<bool()> readPermission,
                                                           Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_readPermission(std::move(readPermission))
    , m_scheduler(scheduler)
    , m_hasPermission(m_readPermission())
{
}

PermissionRecoveryController::PermissionRecoveryController(std::function<bool()> readPermission, QObject *parent)
    : PermissionRecoveryController(std::move(readPermission), Scheduler::mainQueue(), parent)
{
}

bool PermissionRecoveryController::refresh()
{
    const bool granted = m_readPermission();
    if (MainQueue::isCurrent()) {
        apply(granted);
    } else {
        // Off the main thread only the read happens here. Members and signals are left to the
        // queued call, which does nothing if the controller is gone by then.
        QPointer<PermissionRecoveryController> self(this);
        MainQueue::async([self, granted] {
            if (self)
                self->apply(granted);
        });
    }
    return granted;
}

void PermissionRecoveryController::apply(bool granted)
{
    if (m_hasPermission != granted) {
        m_hasPermission = granted;
        emit hasPermissionChanged(granted);
    }
    if (!granted)
        return;
    // Voids a check that is still scheduled, so it cannot offer a restart after a grant.
    ++m_generation;
    setState(PermissionRecoveryState::notRequested);
}

void PermissionRecoveryController::setState(PermissionRecoveryState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PermissionRecoveryController::requestPermission(const std::function<void()> &openSettings)
{
    ++m_generation;
    const bool granted = refresh();
    setState(granted ? PermissionRecoveryState::notRequested : PermissionRecoveryState::waitingForSettingsReturn);
    if (openSettings)
        openSettings();
}

void PermissionRecoveryController::checkAfterSettingsReturn()
{
    if (refresh())
        return;
    // Becoming active with no request under way starts no check.
    if (m_state == PermissionRecoveryState::notRequested)
        return;
    // In a new controller without the permission, a request makes this 1, a first return 2 and a
    // second return 3, so the first return's check, holding 2, does nothing.
    const qint64 generation = ++m_generation;
    setState(PermissionRecoveryState::checking);
    QPointer<PermissionRecoveryController> self(this);
    m_scheduler.schedule(returnCheckDelay, [self, generation] {
        if (!self || self->m_generation != generation || self->m_state != PermissionRecoveryState::checking)
            return;
        if (!self->refresh())
            self->setState(PermissionRecoveryState::restartAvailable);
    });
}

} // namespace vanto
