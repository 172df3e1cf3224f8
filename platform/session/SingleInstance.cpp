#include "platform/session/SingleInstance.h"

#include <QMetaMethod>
#include <QPointer>

namespace vanto {

void SingleInstance::requestShow()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::showRequested))) {
        emit showRequested();
        return;
    }
    // Several early requests open the panel once, as they would have.
    m_pendingShow = true;
}

void SingleInstance::connectNotify(const QMetaMethod &signal)
{
    if (!m_pendingShow || signal != QMetaMethod::fromSignal(&SingleInstance::showRequested))
        return;
    m_pendingShow = false;
    // Queued: the receiver's connect() has not returned yet.
    QMetaObject::invokeMethod(
        this, [self = QPointer<SingleInstance>(this)] {
            if (self)
                emit self->showRequested();
        },
        Qt::QueuedConnection);
}

} // namespace vanto
