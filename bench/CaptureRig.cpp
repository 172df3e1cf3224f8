/*
 * Drives one capture at a time: take() lets another client own the clipboard, then
 * waitForPublished() runs the event loop until the caller's condition holds or time runs out.
 */
#include "bench/CaptureRig.h"

#include "app/Services/history/ClipboardManager.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "platform/workspace/X11Workspace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace vanto::bench {

CaptureRig::CaptureRig(qint64 limitBytes)
    : focus(X11Workspace::shared(), AppFocusTracker::ownBundleIdentifier(), QCoreApplication::applicationPid())
    , monitor(std::make_shared<ClipboardMonitor>(X11Pasteboard::shared(), focus))
    , harness(limitBytes, &X11Pasteboard::shared(), monitor)
{
    harness.manager->capturePauseController().restoreAtLaunch();
}

CaptureRig::~CaptureRig()
{
    // Stopped first, so that clearing the clipboard below is not picked up as a change.
    monitor->stop();
    SelectionOwner::clearClipboard();
    owner.reset();
}

QElapsedTimer CaptureRig::take(const QByteArray &target, const QByteArray &data)
{
    harness.time.advance(std::chrono::seconds(1));
    auto newer = std::make_unique<SelectionOwner>(target, data);
    newer->take();
    QElapsedTimer owned;
    owned.start();
    // The previous owner's thread ends within the measured time.
    owner = std::move(newer);
    return owned;
}

bool CaptureRig::waitForPublished(const std::function<bool()> &published, int timeoutMs)
{
    // A condition that already holds may bring no further itemsChanged, and the loop would then
    // run until the timeout.
    if (published())
        return true;
    QEventLoop loop;
    auto connection = QObject::connect(harness.manager.get(), &ClipboardManager::itemsChanged, &loop, [&] {
        if (published())
            loop.quit();
    });
    // The loop is the timer's context, so after an early end the pending timer cannot reach a
    // destroyed loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return published();
}

} // namespace vanto::bench
