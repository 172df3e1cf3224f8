/*
 * Makes carets steady after a quiet spell by setting the application-wide cursor flash time to 0,
 * and restores the saved time on input. The event filter sends key presses, mouse presses and
 * input method events to restart(), which replaces the pending stop with a new one.
 */
#include "app/AppKit/CaretBlinkTimeout.h"

#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

namespace vanto {

CaretBlinkTimeout::CaretBlinkTimeout(Scheduler &scheduler, std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_timeout(timeout)
    , m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    QGuiApplication::instance()->installEventFilter(this);
    restart();
}

CaretBlinkTimeout::~CaretBlinkTimeout()
{
    if (m_stop)
        m_stop->cancel();
    // Hands the saved flash time back if the carets are steady, since the setting outlives this
    // object.
    if (!m_blinking)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

void CaretBlinkTimeout::install()
{
    // Becomes null when the application deletes the instance, so a later call can create a new
    // one.
    static QPointer<CaretBlinkTimeout> installed;
    if (!installed)
        installed = new CaretBlinkTimeout(Scheduler::mainQueue(), defaultTimeout, QGuiApplication::instance());
}

bool CaretBlinkTimeout::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlinkTimeout::restart()
{
    if (!m_blinking) {
        m_blinking = true;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
    // Only the latest countdown counts: with a 10 s timeout, presses at 0 s and 4 s stop the
    // blinking at 14 s.
    if (m_stop)
        m_stop->cancel();
    QPointer<CaretBlinkTimeout> self(this);
    m_stop = m_scheduler.schedule(m_timeout, [self] {
        if (!self)
            return;
        self->m_blinking = false;
        // A steady caret: Qt's fields show it and stop their blink timers.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    });
}

} // namespace vanto
