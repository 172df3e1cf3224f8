/*
 * Wires a ClipboardManager to in-memory settings, an in-memory store and fakes, and turns its
 * asynchronous work into steps a test can wait for. Callbacks bump the publish, capture and block
 * counters, and the waiting methods poll such state while the main queue is served. capture()
 * hands a payload straight to the manager, so no clipboard change has to be polled.
 */
#include "tests/support/ClipboardCoordinatorHarness.h"

#include "tests/app/Services/capture/FakeImageFileReader.h"

namespace vanto::test {

CoordinatorHarness::CoordinatorHarness(qint64 storeLimitBytes, Pasteboard *board,
                                       std::shared_ptr<ClipboardMonitor> givenMonitor)
    : pasteboard(board ? *board : fakePasteboard)
{
    AppSettings::Services settingsServices;
    settingsServices.launchAtLogin = &launchAtLogin;
    settingsServices.systemAppearance = &systemAppearance;
    settingsServices.applicationAppearance = &applicationAppearance;
    settings = std::make_unique<AppSettings>(defaults, false, QString(), settingsServices);
    hiddenItems = std::make_unique<HiddenItemSecurityManager>(authenticator);
    // The manager is built later and reset first on teardown, so this callback has to cope with
    // there being none.
    navigation = std::make_unique<AppNavigationState>(*hiddenItems, [this](bool presented) {
        if (manager)
            manager->setModalPresented(presented);
    });
    monitor = givenMonitor ? std::move(givenMonitor)
                           : std::make_shared<ClipboardMonitor>(
                                 fakePasteboard, fakePasteboard.changeCount(), std::chrono::milliseconds(300),
                                 [] { return ClipboardPrivacySettings(); },
                                 [] { return std::optional<ClipboardSourceApplication>(); }, std::nullopt,
                                 std::nullopt, nullptr, std::make_shared<FakeImageFileReader>(), &time);
    store = std::make_shared<InMemoryClipboardStore>(storeLimitBytes);
    ClipboardCoordinator::Services services;
    services.clock = &time;
    services.scheduler = &time;
    services.toasts = &toasts;
    services.pasteboard = &pasteboard;
    // Evaluated at each call, so a test can change the lock after construction.
    services.historyRequiresAuthentication = [this] { return historyLock ? historyLock() : historyLocked; };
    services.playSound = [this](const QString &name) { systemSound.play(name); };
    manager = std::make_unique<ClipboardManager>(store, monitor, *settings, *hiddenItems, *navigation, services);
    QObject::connect(manager.get(), &ClipboardManager::itemsChanged, [this] { ++publishCount; });
    coordinator().onClipboardCaptured = [this] { ++capturedCount; };
    coordinator().onClipboardBlocked = [this] { ++blockedCount; };
    // The initial load.
    waitForPublish();
}

CoordinatorHarness::~CoordinatorHarness()
{
    // Members declared after the manager, such as systemSound and historyLock, would otherwise be
    // destroyed before it while its callbacks still refer to them.
    manager.reset();
}

void CoordinatorHarness::settle()
{
    // Delivering results on the main queue can put new work on the worker queues, so one pass is
    // not enough.
    for (int round = 0; round < 3; ++round) {
        coordinator().searchQueue().sync([] {});
        coordinator().previewCopyQueue().sync([] {});
        coordinator().captureImageQueue().sync([] {});
        QCoreApplication::processEvents();
    }
}

bool CoordinatorHarness::waitForPublish(int count, int timeoutMs)
{
    // With publishCount at 4, the default waits for 5, while a count of 4 is already met.
    const int target = count >= 0 ? count : publishCount + 1;
    return waitUntil([&] { return publishCount >= target; }, timeoutMs);
}

bool CoordinatorHarness::reload()
{
    bool done = false;
    coordinator().reloadItems([&done] { done = true; });
    return waitUntil([&] { return done; });
}

bool CoordinatorHarness::capture(CapturedClipboardPayload::Content content, std::optional<QString> bundleID,
                                 std::optional<QString> name)
{
    // Entries are ordered by the time of their copy.
    time.advance(std::chrono::seconds(1));
    const int before = publishCount;
    const int capturedBefore = capturedCount;
    manager->handleCapturedPayload(CapturedClipboardPayload{std::move(content), std::move(bundleID), std::move(name)});
    // An image is prepared on a worker before it is stored.
    if (!waitUntil([this] { return !coordinator().hasPendingCaptures(); }))
        return false;
    if (capturedCount == capturedBefore)
        return false;
    // The publish may have come during the wait above, so the target is fixed from the earlier
    // count: with before at 3, a count already at 4 passes, where the default would wait for 5.
    return waitForPublish(before + 1);
}

} // namespace vanto::test
