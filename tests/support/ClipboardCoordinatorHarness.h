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
                                std::shared_ptr<ClipboardMonitor> givenMonitor = nullptr);
    ~CoordinatorHarness();

    ClipboardCoordinator &coordinator() { return manager->coordinator(); }

    // Lets everything already started finish: the coordinator's queues run dry and what they
    // handed to the main queue is delivered, a few rounds deep. For checks that nothing more
    // happens.
    void settle();

    // Serves the main queue until one more list was published than when called (or `count` in all).
    bool waitForPublish(int count = -1, int timeoutMs = 5000);

    // Reloads and waits for this reload's list.
    bool reload();

    // Hands a payload to the coordinator as the monitor does and waits for its entry to be stored
    // and for the reload that starts.
    bool capture(CapturedClipboardPayload::Content content, std::optional<QString> bundleID = std::nullopt,
                 std::optional<QString> name = std::nullopt);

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
