// app/Services/capture: turning new clipboard contents into items: the monitor, source and focus
// tracking, privacy markers, file and image readers. May include app/Models, core, platform
// interfaces and base.

#pragma once

#include "app/Services/capture/CapturedClipboardPayload.h"
#include "app/Services/capture/ClipboardFileReadRequest.h"
#include "app/Services/capture/ClipboardImageDecoder.h"
#include "app/Services/capture/ClipboardImageFileReading.h"
#include "app/Services/capture/ClipboardPrivacySettings.h"
#include "app/Services/capture/ClipboardSourceTracker.h"
#include "platform/clipboard/PasteboardTiming.h"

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

// Watches the general pasteboard for new copies. It reads the pasteboard when the count of its
// contents moved, and looks again at the same change only while the pasteboard is still fetching
// it from its owner; an owner that goes away with its copy moves no such count, so the copy is
// still taken in from what arrived. A pasteboard that reports its changes is read as each report comes, and the timer
// runs only to follow work under way, so an idle program sleeps; any other pasteboard is polled
// on a repeating timer. Each read runs the privacy rules, attributes the copy to an application
// and classifies it from the representations that came (one that its owner refused, sent empty
// or did not hand over in time is absent); the outcome reaches the owner through one of three
// callbacks. Main thread only.
class ClipboardMonitor {
public:
    static constexpr std::chrono::milliseconds defaultCheckInterval = PasteboardTiming::pollInterval;
    static constexpr qint64 defaultCaptureByteLimit = 134217728; // 128 MiB

    // Where taking in one change stands. Every stage but Reading ends by itself: a fetch when
    // the pasteboard reports its end, or at the pasteboard's fetch limit (with a margin) at the
    // latest; a worker when its result comes back.
    enum class Stage {
        Idle,
        // A read runs on this stack (its outcome's callbacks may run a nested event loop).
        Reading,
        // The pasteboard fetches the change's type list from its owner.
        FetchingTypes,
        // The pasteboard fetches its content, asked for once every privacy rule passed.
        FetchingContents,
        // A worker parses its file list and looks at the files.
        ReadingFileList,
        // The image-file reader reads the one image file it names.
        ReadingImageFile,
        // A worker checks the size of its image and converts it.
        DecodingImage,
    };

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
    std::optional<qint64> ignoredChangeCount() const { return m_ignoredChangeCount; }
    Stage stage() const { return m_state.stage; }
    bool hasPendingImageRead() const { return m_state.stage == Stage::ReadingImageFile; }
    bool hasPendingFileListRead() const { return m_state.stage == Stage::ReadingFileList; }
    bool hasPendingImageDecode() const { return m_state.stage == Stage::DecodingImage; }
    const ClipboardSourceTracker &sourceTracker() const { return m_sourceTracker; }
    // Between a change seen and its outcome: a read, contents the pasteboard is still fetching,
    // a file list, image file or decode under way. Never while stopped.
    bool isTakingIn() const { return m_started && m_state.stage != Stage::Idle; }

private:
    // Taking in one change: its stage, and what that stage holds.
    struct TakingIn {
        Stage stage = Stage::Idle;
        qint64 changeCount = 0;
        // While fetching: ends the wait for the fetch stage it was set for.
        std::shared_ptr<DelayedWorkItem> deadline;
        Stage deadlineStage = Stage::Idle;
        quint64 deadlineID = 0;
        // While a worker runs: its work, to tell its result and to cancel it.
        QUuid work;
        std::shared_ptr<ClipboardFileReadRequest> request;
        // While reading: a change reported meanwhile, looked at once the read is over.
        std::optional<qint64> reported;
    };
    struct Attribution {
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };

    // Whether the timer has something to do: always for a pasteboard that does not report its
    // changes, else only work under way.
    bool needsTick() const;
    // Starts or stops the timer after anything that changed what it has to do.
    void updateTimer();
    void scheduleTick();
    // The timer's poll: asks the clipboard nothing while no change was reported and nothing is
    // under way.
    void tick();
    // The poll's steps once no read is running: reads a new change, or the same one again while
    // the pasteboard fetches it.
    void readIfChanged();
    void read(qint64 changeCount);
    // The stages around a step that runs on this stack (a read, or a worker's result).
    void enterReading(qint64 changeCount);
    void leaveReading();
    // Ends the step that a worker's result ran, unless a callback released the monitor.
    void finishWorkerStep(const std::weak_ptr<int> &alive);
    // The read waits for the pasteboard's fetch; the same fetch keeps its deadline.
    void waitForFetch(Stage stage);
    void fetchOverdue(quint64 deadlineID);
    // Starts a worker's stage for the change being read.
    void startWork(Stage stage, const QUuid &id, std::shared_ptr<ClipboardFileReadRequest> request);
    bool isFetching() const;
    bool isWorking() const;
    // Back to Idle: cancels the work and the deadline of the stage.
    void endTakingIn();
    void extractAndProcessPayload();
    bool carriesPrivacyMarker(const QStringList &types);
    QSet<QString> excludedBundleIDs(const ClipboardPrivacySettings &settings) const;
    void changeReported(qint64 changeCount);
    void dropPendingWork();
    void readFileList(const QByteArray &list, const QStringList &types, qint64 readCount,
                      const Attribution &attribution, const QSet<QString> &candidates);
    void fileListRead(const ClipboardFileList &files, const QStringList &types, qint64 readCount,
                      const Attribution &attribution, const QSet<QString> &candidates);
    void readImagesOrText(const QStringList &types, qint64 readCount, const Attribution &attribution);
    // The data of a type that capture reads; none when it is absent (not listed, refused, empty
    // or not handed over in time).
    std::optional<QByteArray> present(const QString &type);
    bool stillAllowed(qint64 readCount, const Attribution &attribution, const QSet<QString> &candidates);
    // False when none of the images came.
    bool readImages(const QStringList &imageTypes, qint64 readCount, const Attribution &attribution);
    // Whether the copy's plain text, already read, holds more than white space.
    bool hasNonBlankText();
    void readText(const QStringList &types, qint64 readCount, const Attribution &attribution);
    // The size check and TIFF conversion run on a worker; the result comes back here and is
    // checked against the count and the privacy rules again. `file`: the image was read from it.
    void decodeImages(QList<ClipboardImageCandidate> images, qint64 readCount, const Attribution &attribution,
                      const QSet<QString> &candidates, const std::optional<QUrl> &file);
    void imagesDecoded(const ClipboardImageDecodeResult &result, qint64 readCount, const Attribution &attribution,
                       const QSet<QString> &candidates, const std::optional<QUrl> &file, qint64 fileSize);
    void readImageFile(const QUrl &url, qint64 readCount, const Attribution &attribution,
                       const QSet<QString> &candidates);
    void imageFileReadFinished(qint64 readCount, const Attribution &attribution, const QSet<QString> &candidates,
                               const QUrl &url, const ClipboardImageFileResult &result);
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
    TakingIn m_state;
    quint64 m_nextDeadlineID = 0;
    // Whether the owner was last told of taking in (isTakingIn()), so that its end is told once.
    bool m_wasTakingIn = false;
    // Late completions hold this weakly, so they find out when the monitor is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace vanto
