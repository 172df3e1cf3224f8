/*
 * Posts work to the application object, so that it runs on that object's thread when its event
 * loop gets to it. Without an application isCurrent() is false, so asyncIfNeeded() drops its work
 * too.
 */
#include "base/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vanto {

void MainQueue::async(std::function<void()> work)
{
    auto *app = QCoreApplication::instance();
    if (!app || !work)
        return; // no event loop any more: the process is ending
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void MainQueue::asyncIfNeeded(std::function<void()> work)
{
    // Run inline, the work overtakes whatever async() has already queued.
    if (isCurrent()) {
        if (work)
            work();
        return;
    }
    async(std::move(work));
}

bool MainQueue::isCurrent()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace vanto
