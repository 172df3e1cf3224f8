#pragma once

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/CaptureToastCenter.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/platform/sounds/FakeSystemSound.h"
#include "tests/app/Services/capture/FakeImageFileReader.h"
#include "tests/app/Services/hiddenitems/FakeUserPresenceAuthenticator.h"
#include "tests/support/platform/sounds/FakeSystemSound.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QColor>
#include <QImage>

#include <chrono>
#include <memory>

namespace vanto::test {

inline QByteArray encodedImage(const char *format, QSize size = QSize(8, 6), QColor color = QColor(0x11, 0x88, 0xff))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The facade with its coordinator over fakes: settings in memory, a scripted authenticator,
// time driven by the test. The clipboard is a fake unless the test hands in another one with
// its monitor.
struct CoordinatorHarness {
    explicit CoordinatorHarness(qint64 storeLimitBytes = qint64(128) * 1048576, Pasteboard *board = nullptr,
                                std::shared_ptr<ClipboardMonitor> givenMonitor = nullptr)
        : pasteboard(board ? *board : fakePasteboard)
    {
        AppSettings::Services settingsServices;
        settingsServices.launchAtLogin = &launchAtLogin;
        settingsServices.systemAppearance = &systemAppearance;
        settingsServices.applicationAppearance = &applicationAppearance;
        settings = std::make_unique<AppSettings>(defaults, false, QString(), settingsServices);
        hiddenItems = std::make_unique<HiddenItemSecurityManager>(authenticator);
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
        services.historyRequiresAuthentication = [this] { return historyLock ? historyLock() : historyLocked; };
        services.playSound = [this](const QString &name) { systemSound.play(name); };
        manager = std::make_unique<ClipboardManager>(store, monitor, *settings, *hiddenItems, *navigation, services);
        QObject::connect(manager.get(), &ClipboardManager::itemsChanged, [this] { ++publishCount; });
        coordinator().onClipboardCaptured = [this] { ++capturedCount; };
        coordinator().onClipboardBlocked = [this] { ++blockedCount; };
        // The initial load.
        waitForPublish();
    }

    ~CoordinatorHarness()
    {
        manager.reset();
    }

    ClipboardCoordinator &coordinator() { return manager->coordinator(); }

    // Serves the main queue until one more list was published than when called (or `count` in all).
    // Lets everything already started finish: the coordinator's queues run dry and what they
    // handed to the main queue is delivered, a few rounds deep. For checks that nothing more
    // happens.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            coordinator().searchQueue().sync([] {});
            coordinator().previewCopyQueue().sync([] {});
            QCoreApplication::processEvents();
        }
    }

    bool waitForPublish(int count = -1, int timeoutMs = 5000)
    {
        const int target = count >= 0 ? count : publishCount + 1;
        return waitUntil([&] { return publishCount >= target; }, timeoutMs);
    }

    // Reloads and waits for this reload's list.
    bool reload()
    {
        bool done = false;
        coordinator().reloadItems([&done] { done = true; });
        return waitUntil([&] { return done; });
    }

    // Hands a payload to the coordinator as the monitor does and waits for the reload it starts.
    bool capture(CapturedClipboardPayload::Content content, std::optional<QString> bundleID = std::nullopt,
                 std::optional<QString> name = std::nullopt)
    {
        // Entries are ordered by the time of their copy.
        time.advance(std::chrono::seconds(1));
        const int before = publishCount;
        const int capturedBefore = capturedCount;
        manager->handleCapturedPayload(CapturedClipboardPayload{std::move(content), std::move(bundleID), std::move(name)});
        if (capturedCount == capturedBefore)
            return false;
        return waitForPublish(before + 1);
    }

    std::vector<ClipboardItem> stored() const { return store->snapshot().items; }

    FakeTime time;
    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance systemAppearance;
    FakeApplicationAppearance applicationAppearance;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<FakeUserPresenceAuthenticator> authenticator = std::make_shared<FakeUserPresenceAuthenticator>();
    std::unique_ptr<HiddenItemSecurityManager> hiddenItems;
    std::unique_ptr<AppNavigationState> navigation;
    FakePasteboard fakePasteboard;
    Pasteboard &pasteboard;
    CaptureToastCenter toasts{time};
    std::shared_ptr<ClipboardMonitor> monitor;
    std::shared_ptr<InMemoryClipboardStore> store;
    std::unique_ptr<ClipboardManager> manager;
    // The history-window lock as the coordinator sees it: `historyLock` when set, else the flag.
    bool historyLocked = false;
    std::function<bool()> historyLock;
    FakeSystemSound systemSound;
    int publishCount = 0;
    int capturedCount = 0;
    int blockedCount = 0;
};

} // namespace vanto::test
