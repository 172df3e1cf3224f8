/*
 * Holds one window property at false while locked and writes the saved value back on release.
 * Locking, unlocking and a change of the host's parent all lead to updateWindowPolicy, which can
 * run repeatedly.
 */
#include "core/Preview/WindowDragLock.h"

#include "core/AppKit/WindowBackgroundDrag.h"

#include <QEvent>
#include <QWidget>

namespace vanto {

WindowDragLock::WindowDragLock(QWidget &host)
    : QObject(&host)
    , m_host(&host)
{
    host.installEventFilter(this);
}

WindowDragLock::~WindowDragLock()
{
    release();
}

void WindowDragLock::setLocked(bool locked)
{
    m_locked = locked;
    updateWindowPolicy();
}

void WindowDragLock::release()
{
    // A window that went away is only forgotten.
    if (m_lockedWindow && m_original)
        m_lockedWindow->setProperty(movableByBackgroundProperty, *m_original);
    m_lockedWindow = nullptr;
    m_original.reset();
}

void WindowDragLock::updateWindowPolicy()
{
    QWidget *window = m_host && !m_host->isWindow() ? m_host->window() : nullptr;
    if (!window || !m_locked) {
        release();
        return;
    }
    // The original is read only when the window changes. Reading it on every call would save the
    // false written below and lose the real setting.
    if (m_lockedWindow != window) {
        release();
        m_lockedWindow = window;
        m_original = window->property(movableByBackgroundProperty);
    }
    window->setProperty(movableByBackgroundProperty, false);
}

bool WindowDragLock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::ParentChange)
        updateWindowPolicy();
    return false;
}

} // namespace vanto
