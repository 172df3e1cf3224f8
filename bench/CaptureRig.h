#pragma once

#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "bench/SelectionOwner.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace vanto::bench {

// What the capture benchmarks measure, in their own process: the real X11 clipboard, the focus
// tracker, the monitor at the production poll interval and the history facade, capture started
// as at launch; and the other client whose copies it captures.
struct CaptureRig {
    explicit CaptureRig(qint64 limitBytes);
    ~CaptureRig();
    CaptureRig(const CaptureRig &) = delete;
    CaptureRig &operator=(const CaptureRig &) = delete;

    // A second later than the last copy (entries are ordered by their time), a new owner takes the
    // clipboard with `data` as its one target; returns a timer started once it owns it.
    QElapsedTimer take(const QByteArray &target, const QByteArray &data);
    // Serves the event loop until `published` holds, checked as the published list changes; false
    // when it does not within `timeoutMs`.
    bool waitForPublished(const std::function<bool()> &published, int timeoutMs);

    AppFocusTracker focus;
    std::shared_ptr<ClipboardMonitor> monitor;
    test::CoordinatorHarness harness;
    std::unique_ptr<SelectionOwner> owner;
};

} // namespace vanto::bench
