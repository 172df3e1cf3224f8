#include "app/Services/capture/ClipboardMonitor.h"

#include "app/Services/capture/AppFocusTracker.h"
#include "app/Services/capture/ClipboardImageFileReader.h"
#include "core/Models/ProtectedApplicationCatalog.h"
#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "platform/clipboard/Pasteboard.h"
#include "platform/workspace/Workspace.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vanto {

namespace {

// The system's screenshot tool, to which images copied while this program is in front are
// attributed when the clipboard's owner names no other application.
const QString screenshotBundleID = QStringLiteral("com.apple.screencapture");
const QString screenshotName = QStringLiteral("Screenshot");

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
          pasteboard, pasteboard.contentsChangeCount(), checkInterval, nullptr,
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
            m_sourceTracker.applicationActivated(*snapshot, m_pasteboard.contentsChangeCount());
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

// Ends the poll and everything under way; a late tick, deadline or result finds nothing.
void ClipboardMonitor::dropPendingWork()
{
    if (m_timerItem)
        m_timerItem->cancel();
    m_timerItem.reset();
    ++m_timerGeneration;
    m_ignoredChangeCount.reset();
    endTakingIn();
}

void ClipboardMonitor::start()
{
    dropPendingWork();
    m_started = true;
    m_lastChangeCount = m_pasteboard.contentsChangeCount();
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

void ClipboardMonitor::takingInMayHaveEnded()
{
    const bool takingIn = isTakingIn();
    const bool ended = m_wasTakingIn && !takingIn;
    m_wasTakingIn = takingIn;
    if (ended && onTakingInEnded)
        onTakingInEnded();
}

bool ClipboardMonitor::isFetching() const
{
    return m_state.stage == Stage::FetchingTypes || m_state.stage == Stage::FetchingContents;
}

bool ClipboardMonitor::isWorking() const
{
    return m_state.stage == Stage::ReadingFileList || m_state.stage == Stage::ReadingImageFile
        || m_state.stage == Stage::DecodingImage;
}

void ClipboardMonitor::endTakingIn()
{
    if (m_state.request)
        m_state.request->cancel();
    if (m_state.deadline)
        m_state.deadline->cancel();
    m_state = TakingIn{};
}

bool ClipboardMonitor::needsTick() const
{
    if (!m_pasteboard.reportsChanges())
        return true;
    // The end of a fetch is reported (and bounded by its deadline): nothing to poll.
    return isWorking();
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
    if (m_state.stage == Stage::Idle && m_pasteboard.reportedChangeCount() == m_lastChangeCount)
        return;
    checkForChanges();
}

void ClipboardMonitor::checkForChanges()
{
    if (m_state.stage == Stage::Reading)
        return;
    std::weak_ptr<int> alive = m_lifetime;
    readIfChanged();
    if (alive.expired())
        return; // a callback released the monitor
    updateTimer();
    takingInMayHaveEnded();
}

void ClipboardMonitor::readIfChanged()
{
    const qint64 current = m_pasteboard.contentsChangeCount();

    // A newer copy supersedes the work under way on an older one; so does a pause.
    if (isWorking() && (m_state.changeCount != current || !shouldCapture()))
        endTakingIn();

    if (current != m_lastChangeCount) {
        m_lastChangeCount = current;
        endTakingIn();
        if (m_ignoredChangeCount) {
            const qint64 ignored = *std::exchange(m_ignoredChangeCount, std::nullopt);
            if (ignored == current)
                return;
        }
        read(current);
        return;
    }
    // The same change is looked at again only while the pasteboard fetches it: one that does not
    // report the end of a fetch is looked at on each tick.
    if (isFetching() && m_state.changeCount == current)
        read(current);
}

void ClipboardMonitor::read(qint64 changeCount)
{
    std::weak_ptr<int> alive = m_lifetime;
    enterReading(changeCount);
    extractAndProcessPayload();
    if (!alive.expired())
        leaveReading();
}

void ClipboardMonitor::enterReading(qint64 changeCount)
{
    if (m_state.changeCount != changeCount)
        endTakingIn();
    m_state.stage = Stage::Reading;
    m_state.changeCount = changeCount;
    m_state.work = QUuid();
    m_state.request.reset();
    m_state.reported.reset();
    m_wasTakingIn = true;
}

void ClipboardMonitor::leaveReading()
{
    if (!isFetching() && m_state.deadline) {
        m_state.deadline->cancel();
        m_state.deadline.reset();
        m_state.deadlineStage = Stage::Idle;
    }
    // The step left a stage that waits (a fetch, a worker), or a callback stopped or restarted
    // the monitor.
    if (m_state.stage != Stage::Reading)
        return;
    const qint64 changeCount = m_state.changeCount;
    const std::optional<qint64> reported = m_state.reported;
    m_state = TakingIn{};
    // Once the change is done with (taken, refused, or nothing to take), what was fetched of it
    // goes: it would only sit in memory beside the item made from it.
    if (changeCount == m_lastChangeCount && m_pasteboard.contentsChangeCount() == changeCount)
        m_pasteboard.discardContents();
    if (reported)
        changeReported(*reported);
}

void ClipboardMonitor::finishWorkerStep(const std::weak_ptr<int> &alive)
{
    if (alive.expired())
        return;
    leaveReading();
    if (alive.expired())
        return;
    updateTimer();
    takingInMayHaveEnded();
}

void ClipboardMonitor::waitForFetch(Stage stage)
{
    // Looking again at the same fetch keeps its deadline: the wait is bounded from its start.
    if (!m_state.deadline || m_state.deadlineStage != stage) {
        if (m_state.deadline)
            m_state.deadline->cancel();
        const quint64 id = ++m_nextDeadlineID;
        std::weak_ptr<int> alive = m_lifetime;
        m_state.deadline = m_scheduler->schedule(m_pasteboard.fetchLimit() + PasteboardTiming::reportMargin,
                                                 [this, alive, id] {
                                                     if (!alive.expired())
                                                         fetchOverdue(id);
                                                 });
        m_state.deadlineStage = stage;
        m_state.deadlineID = id;
    }
    m_state.stage = stage;
}

// The pasteboard did not tell the end of its fetch within its own limit: the copy is given up,
// and one that passed every rule is refused with its sign.
void ClipboardMonitor::fetchOverdue(quint64 deadlineID)
{
    if (!isFetching() || m_state.deadlineID != deadlineID)
        return;
    const bool contents = m_state.stage == Stage::FetchingContents;
    endTakingIn();
    m_pasteboard.discardContents();
    std::weak_ptr<int> alive = m_lifetime;
    if (contents && shouldCapture())
        blocked();
    if (alive.expired())
        return;
    updateTimer();
    takingInMayHaveEnded();
}

void ClipboardMonitor::startWork(Stage stage, const QUuid &id, std::shared_ptr<ClipboardFileReadRequest> request)
{
    if (m_state.request)
        m_state.request->cancel();
    m_state.stage = stage;
    m_state.work = id;
    m_state.request = std::move(request);
}

void ClipboardMonitor::changeReported(qint64 changeCount)
{
    // Every owner change and every finished fetch is reported at once: read now rather than at
    // the next tick.
    if (!isStarted())
        return;
    if (m_state.stage == Stage::Reading) {
        // A nested event loop of the read: the report is looked at once the read is over. A
        // newer count supersedes whatever was reported of an older one.
        m_state.reported = std::max(changeCount, m_state.reported.value_or(changeCount));
        return;
    }
    checkForChanges();
}

void ClipboardMonitor::ignoreChangeCount(qint64 changeCount)
{
    m_ignoredChangeCount = changeCount;
}

void ClipboardMonitor::cancelImageFileRead()
{
    if (m_state.stage == Stage::ReadingImageFile)
        endTakingIn();
    updateTimer();
    takingInMayHaveEnded();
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
    if (!shouldCapture())
        return;

    const qint64 readCount = m_pasteboard.contentsChangeCount();
    if (m_pasteboard.fetchState() == PasteboardFetchState::FetchingTypes) {
        waitForFetch(Stage::FetchingTypes);
        return;
    }
    // Fetched with nothing: a clipboard its owner left empty, or an owner that never listed its
    // types in time. Nothing to take.
    const QStringList types = m_pasteboard.types();
    if (types.isEmpty())
        return;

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
    if (m_pasteboard.contentsChangeCount() != readCount)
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

    // Every rule passed: only now is the content asked for. A pasteboard that has it at hand
    // answers at once.
    if (m_pasteboard.fetchState() != PasteboardFetchState::ContentsFetched) {
        m_pasteboard.requestContents(captureByteLimit());
        if (m_pasteboard.fetchState() != PasteboardFetchState::ContentsFetched) {
            waitForFetch(Stage::FetchingContents);
            return;
        }
    }

    // The content is final: a representation that did not come is absent.
    if (types.contains(PasteboardType::fileURL)) {
        if (const auto list = present(PasteboardType::fileURL)) {
            readFileList(*list, types, readCount, attribution, context.candidates);
            return;
        }
    }
    readImagesOrText(types, readCount, attribution);
}

} // namespace vanto
