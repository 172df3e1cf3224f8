// app/Services/capture: turning new clipboard contents into items: the monitor, source and focus
// tracking, privacy markers, file and image readers. May include app/Models, core, platform
// interfaces and base.

#pragma once

#include "app/Services/capture/CapturedClipboardPayload.h"
#include "app/Services/capture/ClipboardImageDecoder.h"
#include "app/Services/capture/ClipboardImageFileReading.h"
#include "app/Services/capture/ClipboardPrivacySettings.h"
#include "app/Services/capture/ClipboardSourceTracker.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class AppFocusTracker;
struct ClipboardFileList;
class DelayedWorkItem;
class Pasteboard;
class Scheduler;
class Workspace;

// Watches the general pasteboard for new copies. It reads the pasteboard only when the change
// count moved, or when the last read of the same count found the contents incomplete. A
// pasteboard that reports its changes is read as each report comes, and the timer runs only to
// repeat an incomplete read or to follow work under way, so an idle program sleeps; any other
// pasteboard is polled on a repeating timer. Each read runs the privacy rules, attributes the
// copy to an application and classifies it; the outcome reaches the owner through one of
// three callbacks. Main thread only.
class ClipboardMonitor {
public:
    static constexpr std::chrono::milliseconds defaultCheckInterval{300};
    static constexpr qint64 defaultCaptureByteLimit = 134217728; // 128 MiB
    // How often one change is read at most while its reads find it incomplete.
    static constexpr int readAttemptsPerChange = 4;

    // The pasteboard with the focus tracker's workspace (its clipboard owner included) and
    // last application, and an image-file reader with a 2 s time-out.
    ClipboardMonitor(Pasteboard &pasteboard, AppFocusTracker &focusTracker,
                     std::chrono::milliseconds checkInterval = defaultCheckInterval);

    // Everything injected. `observeApplications`: the workspace whose activations the source
    // tracker follows (none: not followed). `scheduler`: drives the poll timer (main queue
    // when none).
    ClipboardMonitor(Pasteboard &pasteboard, qint64 initialChangeCount, std::chrono::milliseconds checkInterval,
                     std::function<ClipboardPrivacySettings()> privacySettings,
                     std::function<std::optional<ClipboardSourceApplication>()> sourceApplication,
                     std::optional<ClipboardSourceApplication> previousExternalApplication,
                     std::optional<QString> ownBundleID, Workspace *observeApplications,
                     std::shared_ptr<ClipboardImageFileReading> imageFileReader, Scheduler *scheduler = nullptr);
    ~ClipboardMonitor();

    ClipboardMonitor(const ClipboardMonitor &) = delete;
    ClipboardMonitor &operator=(const ClipboardMonitor &) = delete;

    // The clipboard it watches; the history panel checks a pick's write against it.
    Pasteboard &pasteboard() const { return m_pasteboard; }

    // Begins watching from the current change count: what was copied while stopped is never
    // captured. Restarts when already started.
    void start();
    // Stops watching, forgets pending attempts and the ignore value, cancels an image-file read.
    // Application switches are still followed.
    void stop();
    bool isStarted() const { return m_started; }
    // One poll; also called directly when the history panel opens.
    void checkForChanges();
    // The program's own write produced this change count: it is never read.
    void ignoreChangeCount(qint64 changeCount);
    void cancelImageFileRead();
    // The pasteboard finished fetching the contents of a change from their owner. A slow
    // owner can take longer than the retries of one change last; a change whose reads found
    // no contents yet is read once more, at once.
    void contentsBecameReady(qint64 changeCount);

    // The privacy marker types.
    static const QSet<QString> &sensitiveTypes();

    // Settable collaborators and callbacks; each use calls them anew.
    std::function<ClipboardPrivacySettings()> privacySettings;
    // Asked before every read and every delivery: false while capture must not happen.
    std::function<bool()> shouldCapture = [] { return true; };
    // The byte budget of one capture.
    std::function<qint64()> captureByteLimit = [] { return defaultCaptureByteLimit; };
    // The application that owns the clipboard now, asked for an image copied while this program
    // is in front; none by default.
    std::function<std::optional<ClipboardSourceApplication>()> clipboardOwnerApplication;
    std::function<void()> onPayloadTooLarge;
    std::function<void(const CapturedClipboardPayload &)> onPayloadCaptured;
    std::function<void()> onPayloadBlocked;
    // The monitor stopped taking in a change (see isTakingIn()), whatever the outcome: taken,
    // refused, nothing to take, given up, cancelled or stopped. Called once the work of that
    // step is over.
    std::function<void()> onTakingInEnded;

    // Observable state, for the owner and for tests.
    qint64 lastChangeCount() const { return m_lastChangeCount; }
    int pendingReadAttempts() const { return m_pendingReadAttempts; }
    std::optional<qint64> ignoredChangeCount() const { return m_ignoredChangeCount; }
    bool hasPendingImageRead() const { return m_pendingImageRead.has_value(); }
    bool hasPendingFileListRead() const { return m_pendingFileListRead.has_value(); }
    bool hasPendingImageDecode() const { return m_pendingImageDecode.has_value(); }
    const ClipboardSourceTracker &sourceTracker() const { return m_sourceTracker; }
    // Between a change seen and its outcome: a read, contents the pasteboard is still fetching,
    // a read to repeat, a file list, image file or decode under way. Never while stopped.
    bool isTakingIn() const;

private:
    struct PendingRead {
        QUuid id;
        qint64 changeCount;
        std::shared_ptr<ClipboardFileReadRequest> request;
        // Read attempts the change had left when the work started.
        int attemptsLeft = 0;
    };
    struct Attribution {
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };

    // Whether the timer has something to do: always for a pasteboard that does not report its
    // changes, else only reads to repeat and work under way.
    bool needsTick() const;
    // Starts or stops the timer after anything that changed what it has to do.
    void updateTimer();
    void scheduleTick();
    // The timer's poll: asks the clipboard nothing while no change was reported and no read is
    // under way.
    void tick();
    // The poll's steps once no read is running: reads a new change, or the same one again while
    // attempts are left.
    void readIfChanged();
    void extractAndProcessPayload();
    bool carriesPrivacyMarker(const QStringList &types);
    QSet<QString> excludedBundleIDs(const ClipboardPrivacySettings &settings) const;
    void changeReported(qint64 changeCount);
    void dropImageFileRead();
    void cancelFileListRead();
    void cancelImageDecode();
    void dropPendingWork();
    void readFileList(const QByteArray &list, const QStringList &types, qint64 readCount,
                      const Attribution &attribution, const QSet<QString> &candidates);
    void fileListRead(const ClipboardFileList &files, const QStringList &types, qint64 readCount,
                      const Attribution &attribution, const QSet<QString> &candidates);
    void readImagesOrText(const QStringList &types, qint64 readCount, const Attribution &attribution);
    bool stillAllowed(qint64 readCount, const Attribution &attribution, const QSet<QString> &candidates);
    void readImages(const QStringList &types, qint64 readCount, const Attribution &attribution);
    // Whether the copy's plain text, already read, holds more than white space.
    bool hasNonBlankText();
    void readText(const QStringList &types, qint64 readCount, const Attribution &attribution);
    // The size check and TIFF conversion run on a worker; the result comes back here and is
    // checked against the count and the privacy rules again. `file`: the image was read from it.
    void decodeImages(QList<ClipboardImageCandidate> images, qint64 readCount, const Attribution &attribution,
                      const QSet<QString> &candidates, const std::optional<QUrl> &file);
    void imagesDecoded(const ClipboardImageDecodeResult &result, qint64 readCount, const Attribution &attribution,
                       const QSet<QString> &candidates, const std::optional<QUrl> &file, qint64 fileSize,
                       int attemptsLeft);
    void readImageFile(const QUrl &url, qint64 readCount, const Attribution &attribution,
                       const QSet<QString> &candidates);
    void imageFileReadFinished(const QUuid &id, qint64 readCount, const Attribution &attribution,
                               const QSet<QString> &candidates, const QUrl &url,
                               const ClipboardImageFileResult &result);
    static CapturedClipboardPayload::File fileContent(const QUrl &url, qint64 byteSize);
    void deliver(CapturedClipboardPayload::Content content, const Attribution &attribution, qint64 readCount);
    void blocked();
    void tooLarge();
    // Tells the owner when the monitor stops taking in; called after every step that may end it.
    void takingInMayHaveEnded();

    Pasteboard &m_pasteboard;
    std::chrono::milliseconds m_checkInterval;
    std::function<std::optional<ClipboardSourceApplication>()> m_sourceApplication;
    std::optional<QString> m_ownBundleID;
    ClipboardSourceTracker m_sourceTracker;
    std::shared_ptr<ClipboardImageFileReading> m_imageFileReader;
    Scheduler *m_scheduler;
    Workspace *m_workspace = nullptr;
    int m_activationObserver = 0;

    bool m_started = false;
    std::shared_ptr<DelayedWorkItem> m_timerItem;
    quint64 m_timerGeneration = 0;
    qint64 m_lastChangeCount;
    std::optional<qint64> m_ignoredChangeCount;
    int m_pendingReadAttempts = 0;
    bool m_retryIncompleteRead = false;
    bool m_isReading = false;
    // A change reported while a read ran, looked at once the read is over.
    std::optional<qint64> m_reportedDuringRead;
    // The last read of lastChangeCount found no contents yet.
    bool m_awaitingContents = false;
    std::optional<PendingRead> m_pendingImageRead;
    std::optional<PendingRead> m_pendingFileListRead;
    std::optional<PendingRead> m_pendingImageDecode;
    bool m_wasTakingIn = false;
    // Late completions hold this weakly, so they find out when the monitor is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace vanto
