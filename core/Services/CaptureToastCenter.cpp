/*
 * Holds at most one message and takes it away again through a delayed task. Each new message
 * cancels the pending task and gets a fresh id, so a task that outlives its cancel can tell that
 * it has been superseded. Calls from other threads are queued to the main queue, which keeps the
 * state on one thread.
 */
#include "core/Services/CaptureToastCenter.h"

#include "base/DelayedWorkItem.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"

#include <QPointer>

#include <chrono>

namespace vanto {

CaptureToastCenter::CaptureToastCenter(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

CaptureToastCenter::~CaptureToastCenter()
{
    if (m_clearWorkItem)
        m_clearWorkItem->cancel();
}

CaptureToastCenter &CaptureToastCenter::shared()
{
    static CaptureToastCenter center(Scheduler::mainQueue());
    return center;
}

void CaptureToastCenter::show(const QString &text)
{
    if (MainQueue::isCurrent()) {
        display(text);
        return;
    }
    QPointer<CaptureToastCenter> self(this);
    MainQueue::async([self, text] {
        if (self)
            self->display(text);
    });
}

void CaptureToastCenter::display(const QString &text)
{
    if (m_clearWorkItem)
        m_clearWorkItem->cancel();
    const QUuid id = QUuid::createUuid();
    m_activeToastID = id;
    m_message = text;
    emit messageChanged();

    QPointer<CaptureToastCenter> self(this);
    m_clearWorkItem = m_scheduler.schedule(std::chrono::milliseconds(displayMilliseconds), [self, id] {
        // Only the newest toast's task may clear, even if an older one runs despite its cancel.
        if (!self || self->m_activeToastID != id)
            return;
        // All three fields are emptied before the signal goes out, so a slot that reads message()
        // or calls show() meets a finished state.
        self->m_activeToastID.reset();
        self->m_clearWorkItem.reset();
        self->m_message.reset();
        emit self->messageChanged();
    });
}

} // namespace vanto
