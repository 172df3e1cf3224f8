#include "app/Services/capture/ClipboardMonitor.h"

#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/ClipboardFileListReader.h"
#include "app/Services/capture/ClipboardImageFileReader.h"
#include "app/Models/LocalizationManager.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Models/ProtectedApplicationCatalog.h"
#include "core/Services/ColorDetectionHelper.h"
#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "platform/clipboard/Pasteboard.h"
#include "platform/workspace/Workspace.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vanto {

namespace {

// "#" and eight hex digits: the longest text colour detection accepts.
constexpr qsizetype maxHexColorTextBytes = 9;

// The system's screenshot tool, to which images copied while this program is in front are
// attributed when the clipboard's owner names no other application.
const QString screenshotBundleID = QStringLiteral("com.apple.screencapture");
const QString screenshotName = QStringLiteral("Screenshot");

bool isImageFileExtension(const QString &extension)
{
    static const QSet<QString> extensions = {
        QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("ico"), QStringLiteral("svg"),
    };
    return extensions.contains(extension);
}

// The extension after the last dot of the last path component; a leading dot starts no
// extension.
QString pathExtension(const QUrl &url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Windows of this process count as this program whatever the window system calls them.
std::optional<ClipboardSourceApplication> snapshotOf(const std::optional<RunningApplication> &application,
                                                     const std::optional<QString> &ownBundleID)
{
    auto snapshot = ClipboardSourceApplication::snapshot(application);
    if (snapshot && ownBundleID && application->processIdentifier != 0
        && application->processIdentifier == QCoreApplication::applicationPid())
        snapshot->bundleID = ownBundleID;
    return snapshot;
}

} // namespace

ClipboardMonitor::ClipboardMonitor(Pasteboard &pasteboard, AppFocusTracker &focusTracker,
                                   std::chrono::milliseconds checkInterval)
    : ClipboardMonitor(
          pasteboard, pasteboard.changeCount(), checkInterval, nullptr,
          [&workspace = focusTracker.workspace()] {
              return snapshotOf(workspace.frontmostApplication(), AppFocusTracker::ownBundleIdentifier());
          },
          snapshotOf(focusTracker.lastActiveApp(), AppFocusTracker::ownBundleIdentifier()),
          AppFocusTracker::ownBundleIdentifier(), &focusTracker.workspace(),
          std::make_shared<ClipboardImageFileReader>(ClipboardImageFileReader::defaultTimeout))
{
    clipboardOwnerApplication = [&workspace = focusTracker.workspace()] {
        return snapshotOf(workspace.clipboardOwnerApplication(), AppFocusTracker::ownBundleIdentifier());
    };
}

ClipboardMonitor::ClipboardMonitor(Pasteboard &pasteboard, qint64 initialChangeCount,
                                   std::chrono::milliseconds checkInterval,
                                   std::function<ClipboardPrivacySettings()> privacySettings,
                                   std::function<std::optional<ClipboardSourceApplication>()> sourceApplication,
                                   std::optional<ClipboardSourceApplication> previousExternalApplication,
                                   std::optional<QString> ownBundleID, Workspace *observeApplications,
                                   std::shared_ptr<ClipboardImageFileReading> imageFileReader, Scheduler *scheduler)
    : privacySettings(privacySettings ? std::move(privacySettings)
                                      : std::function<ClipboardPrivacySettings()>([] { return ClipboardPrivacySettings{}; }))
    , m_pasteboard(pasteboard)
    , m_checkInterval(checkInterval)
    , m_sourceApplication(sourceApplication ? std::move(sourceApplication)
                                            : std::function<std::optional<ClipboardSourceApplication>()>(
                                                  [] { return std::optional<ClipboardSourceApplication>(); }))
    , m_ownBundleID(ownBundleID)
    , m_sourceTracker(m_sourceApplication(), std::move(previousExternalApplication), initialChangeCount, ownBundleID)
    , m_imageFileReader(imageFileReader ? std::move(imageFileReader)
                                        : std::make_shared<ClipboardImageFileReader>(
                                              ClipboardImageFileReader::defaultTimeout))
    , m_scheduler(scheduler ? scheduler : &Scheduler::mainQueue())
    , m_lastChangeCount(initialChangeCount)
{
    if (observeApplications) {
        m_workspace = observeApplications;
        std::weak_ptr<int> alive = m_lifetime;
        m_activationObserver = m_workspace->addActivationObserver([this, alive](const RunningApplication &application) {
            if (alive.expired())
                return;
            auto snapshot = snapshotOf(application, m_ownBundleID);
            m_sourceTracker.applicationActivated(*snapshot, m_pasteboard.changeCount());
        });
    }
    std::weak_ptr<int> alive = m_lifetime;
    m_pasteboard.onChange = [this, alive](qint64 changeCount) {
        if (!alive.expired())
            changeReported(changeCount);
    };
}

ClipboardMonitor::~ClipboardMonitor()
{
    stop();
    m_pasteboard.onChange = nullptr;
    if (m_workspace)
        m_workspace->removeActivationObserver(m_activationObserver);
}

const QSet<QString> &ClipboardMonitor::sensitiveTypes()
{
    static const QSet<QString> types = [] {
        const QStringList markers = PasteboardType::privacyMarkers();
        return QSet<QString>(markers.begin(), markers.end());
    }();
    return types;
}

// --- Life cycle and poll -------------------------------------------------------------------------

// Ends the poll and every read or decode under way; a late tick or result finds nothing.
void ClipboardMonitor::dropPendingWork()
{
    if (m_timerItem)
        m_timerItem->cancel();
    m_timerItem.reset();
    ++m_timerGeneration;
    m_pendingReadAttempts = 0;
    m_ignoredChangeCount.reset();
    m_awaitingContents = false;
    m_reportedDuringRead.reset();
    dropImageFileRead();
    cancelFileListRead();
    cancelImageDecode();
}

void ClipboardMonitor::start()
{
    dropPendingWork();
    m_started = true;
    m_lastChangeCount = m_pasteboard.changeCount();
    m_sourceTracker.discardChanges(m_lastChangeCount, m_sourceApplication());
    updateTimer();
    takingInMayHaveEnded();
}

void ClipboardMonitor::stop()
{
    dropPendingWork();
    m_started = false;
    // Nothing of a copy is kept, nor fetched any further, while capture is stopped.
    m_pasteboard.discardContents();
    takingInMayHaveEnded();
}

bool ClipboardMonitor::isTakingIn() const
{
    // Contents still to come are only waited for where their arrival is reported.
    return m_started
        && (m_isReading || (m_awaitingContents && m_pasteboard.reportsChanges()) || m_pendingReadAttempts > 0
            || m_pendingImageRead || m_pendingFileListRead || m_pendingImageDecode);
}

void ClipboardMonitor::takingInMayHaveEnded()
{
    const bool takingIn = isTakingIn();
    const bool ended = m_wasTakingIn && !takingIn;
    m_wasTakingIn = takingIn;
    if (ended && onTakingInEnded)
        onTakingInEnded();
}

bool ClipboardMonitor::needsTick() const
{
    if (!m_pasteboard.reportsChanges())
        return true;
    // Contents still to come (awaitingContents) are reported when they come: nothing to poll.
    return m_pendingReadAttempts > 0 || m_pendingImageRead || m_pendingFileListRead || m_pendingImageDecode;
}

void ClipboardMonitor::updateTimer()
{
    if (m_started && needsTick()) {
        if (!m_timerItem)
            scheduleTick();
        return;
    }
    if (m_timerItem)
        m_timerItem->cancel();
    m_timerItem.reset();
}

void ClipboardMonitor::scheduleTick()
{
    const quint64 generation = m_timerGeneration;
    std::weak_ptr<int> alive = m_lifetime;
    m_timerItem = m_scheduler->schedule(m_checkInterval, [this, alive, generation] {
        if (alive.expired() || generation != m_timerGeneration)
            return;
        m_timerItem.reset();
        tick();
        // A callback of this poll may have stopped or restarted the monitor.
        if (!alive.expired() && generation == m_timerGeneration)
            updateTimer();
    });
}

void ClipboardMonitor::tick()
{
    // Over a pasteboard that reports nothing it runs all day: at idle it costs no round trip to
    // the display.
    const bool busy = m_isReading || m_pendingReadAttempts > 0 || m_pendingImageRead || m_pendingFileListRead
        || m_pendingImageDecode;
    if (!busy && m_pasteboard.reportedChangeCount() == m_lastChangeCount)
        return;
    checkForChanges();
}

void ClipboardMonitor::checkForChanges()
{
    if (m_isReading)
        return;
    std::weak_ptr<int> alive = m_lifetime;
    readIfChanged();
    if (alive.expired())
        return; // a callback released the monitor
    if (const std::optional<qint64> reported = std::exchange(m_reportedDuringRead, std::nullopt)) {
        changeReported(*reported);
        if (alive.expired())
            return;
    }
    updateTimer();
    takingInMayHaveEnded();
}

void ClipboardMonitor::readIfChanged()
{
    const qint64 current = m_pasteboard.changeCount();

    // A newer copy supersedes the file or file list being read; so does a pause.
    if (m_pendingImageRead && (m_pendingImageRead->changeCount != current || !shouldCapture()))
        dropImageFileRead();
    if (m_pendingFileListRead && (m_pendingFileListRead->changeCount != current || !shouldCapture()))
        cancelFileListRead();
    if (m_pendingImageDecode && (m_pendingImageDecode->changeCount != current || !shouldCapture()))
        cancelImageDecode();

    int attempts = 0;
    if (current != m_lastChangeCount) {
        m_lastChangeCount = current;
        attempts = readAttemptsPerChange;
    } else {
        attempts = m_pendingReadAttempts;
        if (attempts < 1)
            return;
    }
    m_pendingReadAttempts = attempts - 1;

    if (m_ignoredChangeCount) {
        const qint64 ignored = *m_ignoredChangeCount;
        m_ignoredChangeCount.reset();
        if (ignored == current) {
            m_pendingReadAttempts = 0;
            return;
        }
    }

    m_isReading = true;
    m_wasTakingIn = true;
    std::weak_ptr<int> alive = m_lifetime;
    extractAndProcessPayload();
    if (alive.expired())
        return; // a callback released the monitor
    if (!m_retryIncompleteRead)
        m_pendingReadAttempts = 0;
    // Once the change is done with (taken, refused, or left for good), what was fetched of it
    // goes: it would only sit in memory beside the item made from it. An image being looked at
    // may still ask for another read.
    if (m_pendingReadAttempts == 0 && !m_awaitingContents && !m_pendingImageDecode)
        m_pasteboard.discardContents();
    m_isReading = false;
}

void ClipboardMonitor::changeReported(qint64 changeCount)
{
    // Every owner change is reported at once: it is read now rather than at the next tick.
    if (!isStarted())
        return;
    if (m_isReading) {
        // A nested event loop of the read: the report is looked at once the read is over. A
        // newer count supersedes whatever was reported of an older one.
        m_reportedDuringRead = std::max(changeCount, m_reportedDuringRead.value_or(changeCount));
        return;
    }
    if (changeCount == m_lastChangeCount)
        contentsBecameReady(changeCount);
    else
        checkForChanges();
}

void ClipboardMonitor::contentsBecameReady(qint64 changeCount)
{
    if (m_isReading || !m_awaitingContents || changeCount != m_lastChangeCount)
        return;
    m_awaitingContents = false;
    m_pendingReadAttempts = std::max(m_pendingReadAttempts, 1);
    checkForChanges();
}

void ClipboardMonitor::ignoreChangeCount(qint64 changeCount)
{
    m_ignoredChangeCount = changeCount;
}

void ClipboardMonitor::cancelImageFileRead()
{
    dropImageFileRead();
    updateTimer();
    takingInMayHaveEnded();
}

void ClipboardMonitor::dropImageFileRead()
{
    if (m_pendingImageRead)
        m_pendingImageRead->request->cancel();
    m_pendingImageRead.reset();
}

void ClipboardMonitor::cancelFileListRead()
{
    if (m_pendingFileListRead)
        m_pendingFileListRead->request->cancel();
    m_pendingFileListRead.reset();
}

void ClipboardMonitor::cancelImageDecode()
{
    if (m_pendingImageDecode)
        m_pendingImageDecode->request->cancel();
    m_pendingImageDecode.reset();
}

// --- One read ------------------------------------------------------------------------------------

bool ClipboardMonitor::carriesPrivacyMarker(const QStringList &types)
{
    const auto &markers = sensitiveTypes();
    for (const QString &type : types)
        if (markers.contains(type))
            return true;
    // What Linux password managers set; the pasteboard layer may already list it as concealed.
    if (types.contains(PasteboardType::passwordManagerHint)) {
        const auto hint = m_pasteboard.data(PasteboardType::passwordManagerHint);
        if (hint && hint->trimmed() == PasteboardType::passwordManagerHintSecret)
            return true;
    }
    return false;
}

QSet<QString> ClipboardMonitor::excludedBundleIDs(const ClipboardPrivacySettings &settings) const
{
    QSet<QString> excluded = ProtectedApplicationCatalog::bundleIDs();
    for (const QString &id : settings.excludedAppBundleIds)
        excluded.insert(id);
    return excluded;
}

void ClipboardMonitor::extractAndProcessPayload()
{
    m_retryIncompleteRead = false;
    m_awaitingContents = false;
    if (!shouldCapture())
        return;

    const qint64 readCount = m_pasteboard.changeCount();
    const QStringList types = m_pasteboard.types();
    if (types.isEmpty()) {
        // A clipboard its owner left empty has nothing to take in; otherwise the types are still
        // on their way.
        if (m_pasteboard.reportsChanges() && m_pasteboard.hasContents())
            return;
        m_retryIncompleteRead = true; // not fetched yet
        m_awaitingContents = readCount == m_lastChangeCount;
        return;
    }

    const ClipboardPrivacySettings settings = privacySettings();
    if (settings.ignoreSensitiveContent && carriesPrivacyMarker(types)) {
        blocked();
        return;
    }

    // Excluded and protected applications count whatever the marker setting says.
    const QSet<QString> excluded = excludedBundleIDs(settings);
    const ClipboardSourceContext context = m_sourceTracker.context(readCount, m_sourceApplication());
    if (excluded.intersects(context.candidates)) {
        blocked();
        return;
    }
    if (m_pasteboard.changeCount() != readCount)
        return;

    Attribution attribution;
    if (context.source) {
        attribution = {context.source->bundleID, context.source->name};
        if (attribution.bundleID) {
            if (m_ownBundleID && *attribution.bundleID == *m_ownBundleID
                && (types.contains(PasteboardType::png) || types.contains(PasteboardType::tiff))) {
                // X tells which client copied it; the screenshot tool stands in only when that
                // names no application other than this one.
                const std::optional<ClipboardSourceApplication> owner =
                    clipboardOwnerApplication ? clipboardOwnerApplication() : std::nullopt;
                if (owner && owner->bundleID && *owner->bundleID != *m_ownBundleID)
                    attribution = {owner->bundleID, owner->name};
                else
                    attribution = {screenshotBundleID, screenshotName};
            }
            if (excluded.contains(*attribution.bundleID)) {
                blocked();
                return;
            }
        }
    }

    // Every rule passed: only now is the content asked for.
    if (!m_pasteboard.hasContents()) {
        m_pasteboard.requestContents(captureByteLimit());
        m_retryIncompleteRead = true;
        m_awaitingContents = readCount == m_lastChangeCount;
        return;
    }

    if (types.contains(PasteboardType::fileURL)) {
        const auto list = m_pasteboard.data(PasteboardType::fileURL);
        if (list && !list->isEmpty()) {
            readFileList(*list, types, readCount, attribution, context.candidates);
            return;
        }
    }
    readImagesOrText(types, readCount, attribution);
}

void ClipboardMonitor::readImagesOrText(const QStringList &types, qint64 readCount, const Attribution &attribution)
{
    QStringList imageTypes;
    if (types.contains(PasteboardType::png))
        imageTypes << PasteboardType::png;
    if (types.contains(PasteboardType::tiff))
        imageTypes << PasteboardType::tiff;
    for (const QString &type : types)
        if (type != PasteboardType::png && type != PasteboardType::tiff && PasteboardType::isImage(type))
            imageTypes << type;
    if (!imageTypes.isEmpty() && !(PasteboardType::imagesRenderText(types) && hasNonBlankText())) {
        readImages(imageTypes, readCount, attribution);
        return;
    }

    readText(types, readCount, attribution);
}

// Parsing the list and looking at every file on disk runs on a worker; the result comes back
// here and is checked against the count and the privacy rules again, like an image file's.
void ClipboardMonitor::readFileList(const QByteArray &list, const QStringList &types, qint64 readCount,
                                    const Attribution &attribution, const QSet<QString> &candidates)
{
    cancelFileListRead();
    if (m_pasteboard.changeCount() != readCount)
        return;
    const QUuid id = QUuid::createUuid();
    auto request = std::make_shared<ClipboardFileReadRequest>();
    m_pendingFileListRead = PendingRead{id, readCount, request};
    std::weak_ptr<int> alive = m_lifetime;
    ClipboardFileListReader::read(
        list, captureByteLimit(), request,
        [this, alive, id, types, readCount, attribution, candidates](const ClipboardFileList &files) {
            if (alive.expired() || !m_pendingFileListRead || m_pendingFileListRead->id != id)
                return;
            m_pendingFileListRead.reset();
            if (stillAllowed(readCount, attribution, candidates))
                fileListRead(files, types, readCount, attribution, candidates);
            if (!alive.expired())
                takingInMayHaveEnded();
        });
}

void ClipboardMonitor::fileListRead(const ClipboardFileList &files, const QStringList &types, qint64 readCount,
                                    const Attribution &attribution, const QSet<QString> &candidates)
{
    switch (files.kind) {
    case ClipboardFileList::Kind::NoFiles:
        readImagesOrText(types, readCount, attribution);
        return;
    case ClipboardFileList::Kind::TooLarge:
        tooLarge();
        return;
    case ClipboardFileList::Kind::Files:
        break;
    }
    if (files.count == 1) {
        if (isImageFileExtension(pathExtension(files.firstURL).toLower())) {
            readImageFile(files.firstURL, readCount, attribution, candidates);
            return;
        }
        deliver(CapturedClipboardPayload::File{files.referenceText, files.firstNames.value(0), files.totalSize, files.urls},
                attribution, readCount);
        return;
    }
    QString joined = files.firstNames.join(QStringLiteral(", "));
    if (files.count >= 4)
        joined += QChar(0x2026);
    const QString summary =
        L10nFormat(QStringLiteral("files.batch_summary"), QStringLiteral("%d files (%@)"), files.count, joined);
    deliver(CapturedClipboardPayload::File{files.referenceText, summary, files.totalSize, files.urls}, attribution,
            readCount);
}

void ClipboardMonitor::readImages(const QStringList &imageTypes, qint64 readCount, const Attribution &attribution)
{
    QList<ClipboardImageCandidate> images;
    for (const QString &type : imageTypes) {
        const auto data = m_pasteboard.data(type);
        if (data && !data->isEmpty())
            images.append({type, *data});
    }
    if (images.isEmpty()) {
        // Image types whose data are missing: the owner may not be done yet. Text on the same
        // pasteboard is deliberately not taken instead.
        m_retryIncompleteRead = true;
        return;
    }
    decodeImages(std::move(images), readCount, attribution, {}, std::nullopt);
}

void ClipboardMonitor::decodeImages(QList<ClipboardImageCandidate> images, qint64 readCount,
                                    const Attribution &attribution, const QSet<QString> &candidates,
                                    const std::optional<QUrl> &file)
{
    cancelImageDecode();
    if (m_pasteboard.changeCount() != readCount)
        return;
    const qint64 fileSize = file ? images.value(0).data.size() : 0;
    const QUuid id = QUuid::createUuid();
    auto request = std::make_shared<ClipboardFileReadRequest>();
    m_pendingImageDecode = PendingRead{id, readCount, request, m_pendingReadAttempts};
    std::weak_ptr<int> alive = m_lifetime;
    ClipboardImageDecoder::decode(
        std::move(images), captureByteLimit(), request,
        [this, alive, id, readCount, attribution, candidates, file, fileSize](const ClipboardImageDecodeResult &result) {
            if (alive.expired() || !m_pendingImageDecode || m_pendingImageDecode->id != id)
                return;
            const int attemptsLeft = m_pendingImageDecode->attemptsLeft;
            m_pendingImageDecode.reset();
            imagesDecoded(result, readCount, attribution, candidates, file, fileSize, attemptsLeft);
            if (!alive.expired())
                takingInMayHaveEnded();
        });
}

void ClipboardMonitor::imagesDecoded(const ClipboardImageDecodeResult &result, qint64 readCount,
                                     const Attribution &attribution, const QSet<QString> &candidates,
                                     const std::optional<QUrl> &file, qint64 fileSize, int attemptsLeft)
{
    if (!stillAllowed(readCount, attribution, candidates))
        return;
    bool retry = false;
    switch (result.kind) {
    case ClipboardImageDecodeResult::Kind::Image:
        deliver(CapturedClipboardPayload::Image{result.bytes, file ? std::optional<QString>(file->toLocalFile())
                                                                   : std::nullopt},
                attribution, readCount);
        break;
    case ClipboardImageDecodeResult::Kind::TooLarge:
        tooLarge();
        break;
    case ClipboardImageDecodeResult::Kind::Undecodable:
        if (file) {
            deliver(fileContent(*file, fileSize), attribution, readCount);
            break;
        }
        // The owner may not be done yet: the change is read again at the next poll. Once no
        // read is left, the copy is refused like any other, not dropped without a sign.
        m_pendingReadAttempts = attemptsLeft;
        retry = attemptsLeft > 0;
        if (!retry)
            blocked();
        break;
    }
    // A callback may have moved on; what was fetched of this change goes once it is done with.
    if (!file && !retry && !m_isReading && !m_awaitingContents && m_lastChangeCount == readCount
        && m_pasteboard.changeCount() == readCount)
        m_pasteboard.discardContents();
}

bool ClipboardMonitor::hasNonBlankText()
{
    const auto raw = m_pasteboard.data(PasteboardType::string);
    return raw && !ClipboardText::fromUtf8(*raw).isBlank();
}

void ClipboardMonitor::readText(const QStringList &types, qint64 readCount, const Attribution &attribution)
{
    if (!types.contains(PasteboardType::string))
        return;
    const auto raw = m_pasteboard.data(PasteboardType::string);
    if (!raw)
        return;
    if (raw->size() >= captureByteLimit()) {
        tooLarge();
        return;
    }
    const ClipboardText string = ClipboardText::fromUtf8(*raw);
    if (string.isBlank())
        return; // a blank copy is not captured

    ClipboardTextFormats formats;
    qint64 total = raw->size();
    const std::pair<const QString *, std::optional<QByteArray> *> rich[] = {
        {&PasteboardType::rtf, &formats.rtf},
        {&PasteboardType::html, &formats.html},
        {&PasteboardType::rtfd, &formats.rtfd},
    };
    for (const auto &[type, field] : rich) {
        if (!types.contains(*type))
            continue;
        const auto data = m_pasteboard.data(*type);
        if (!data) {
            m_retryIncompleteRead = true;
            return;
        }
        if (data->size() >= captureByteLimit() - total) {
            tooLarge();
            return;
        }
        total += data->size();
        *field = *data;
    }
    if (m_pasteboard.changeCount() != readCount)
        return;

    if (!formats.isEmpty()) {
        deliver(CapturedClipboardPayload::RichText{string, formats}, attribution, readCount);
        return;
    }
    // Only a short text can be a colour, and only one that starts so a link: a long text is
    // never decoded here.
    const ClipboardText::Range range = string.trimmedRange();
    const QByteArrayView trimmedBytes = QByteArrayView(string.utf8()).sliced(range.begin, range.end - range.begin);
    if (trimmedBytes.startsWith('#') && trimmedBytes.size() <= maxHexColorTextBytes) {
        if (const auto hex = ColorDetectionHelper::detectHexColor(ClipboardText::decode(trimmedBytes))) {
            deliver(CapturedClipboardPayload::Color{*hex}, attribution, readCount);
            return;
        }
    }
    if (trimmedBytes.startsWith("http://") || trimmedBytes.startsWith("https://")) {
        const QString trimmed = ClipboardText::decode(trimmedBytes);
        const QUrl url(trimmed, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) {
            deliver(CapturedClipboardPayload::Link{trimmed, url.host()}, attribution, readCount);
            return;
        }
    }
    deliver(CapturedClipboardPayload::Text{string}, attribution, readCount);
}

// --- Image files ---------------------------------------------------------------------------------

void ClipboardMonitor::readImageFile(const QUrl &url, qint64 readCount, const Attribution &attribution,
                                     const QSet<QString> &candidates)
{
    dropImageFileRead();
    const qint64 limit = captureByteLimit();
    if (m_pasteboard.changeCount() != readCount)
        return;
    const QUuid id = QUuid::createUuid();
    auto request = std::make_shared<ClipboardFileReadRequest>();
    m_pendingImageRead = PendingRead{id, readCount, request};
    std::weak_ptr<int> alive = m_lifetime;
    m_imageFileReader->read(url, limit, request,
                            [this, alive, id, readCount, attribution, candidates, url](const ClipboardImageFileResult &result) {
                                if (alive.expired())
                                    return;
                                imageFileReadFinished(id, readCount, attribution, candidates, url, result);
                                if (!alive.expired())
                                    takingInMayHaveEnded();
                            });
}

void ClipboardMonitor::imageFileReadFinished(const QUuid &id, qint64 readCount, const Attribution &attribution,
                                             const QSet<QString> &candidates, const QUrl &url,
                                             const ClipboardImageFileResult &result)
{
    if (!m_pendingImageRead || m_pendingImageRead->id != id)
        return; // cancelled or replaced
    m_pendingImageRead.reset();
    if (!stillAllowed(readCount, attribution, candidates))
        return;

    switch (result.kind) {
    case ClipboardImageFileResult::Kind::Data:
        decodeImages({{QString(), result.data}}, readCount, attribution, candidates, url);
        return;
    case ClipboardImageFileResult::Kind::Reference:
        deliver(fileContent(url, result.byteSize), attribution, readCount);
        return;
    case ClipboardImageFileResult::Kind::TooLarge:
        tooLarge();
        return;
    }
}

// The privacy rules again, for a result that comes back later: the user may have switched
// applications or paused capture meanwhile. Blocks when a rule refuses.
bool ClipboardMonitor::stillAllowed(qint64 readCount, const Attribution &attribution, const QSet<QString> &candidates)
{
    if (m_pasteboard.changeCount() != readCount || !shouldCapture())
        return false;
    const ClipboardPrivacySettings settings = privacySettings();
    const QSet<QString> excluded = excludedBundleIDs(settings);
    QSet<QString> allCandidates = m_sourceTracker.context(readCount, m_sourceApplication()).candidates;
    allCandidates.unite(candidates);
    if (excluded.intersects(allCandidates) || (attribution.bundleID && excluded.contains(*attribution.bundleID))
        || (settings.ignoreSensitiveContent && carriesPrivacyMarker(m_pasteboard.types()))) {
        blocked();
        return false;
    }
    return m_pasteboard.changeCount() == readCount;
}

CapturedClipboardPayload::File ClipboardMonitor::fileContent(const QUrl &url, qint64 byteSize)
{
    return {FileReferenceCodec::encode({url}), url.fileName(), byteSize, {url}};
}

// --- Outcomes ------------------------------------------------------------------------------------

void ClipboardMonitor::deliver(CapturedClipboardPayload::Content content, const Attribution &attribution,
                               qint64 readCount)
{
    if (m_pasteboard.changeCount() != readCount || !shouldCapture())
        return;
    if (onPayloadCaptured)
        onPayloadCaptured(CapturedClipboardPayload{std::move(content), attribution.bundleID, attribution.name, readCount});
}

void ClipboardMonitor::blocked()
{
    if (onPayloadBlocked)
        onPayloadBlocked();
}

void ClipboardMonitor::tooLarge()
{
    if (onPayloadTooLarge)
        onPayloadTooLarge();
}

} // namespace vanto
