/*
 * Turns captured clipboard payloads into history entries. setup() hangs callbacks on the monitor;
 * handleCapturedPayload() then puts a payload at the back of m_pendingCaptures, and a large one is
 * hashed or decoded on a worker queue first. The result returns through the main queue to
 * capturePrepared(), and finishReadyCaptures() takes entries from the front only while they are
 * ready, so the history keeps the order of capture. finishCapture() builds the item, saves it in
 * the store, reloads the list and notifies. Callbacks that may outlive the coordinator hold
 * m_lifetime weakly and test it before they use any member.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardImageDecoder.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/MemoryImagePreview.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/CaptureToastCenter.h"
#include "base/Clock.h"
#include "base/MainQueue.h"
#include "core/Services/ColorDetectionHelper.h"
#include "core/Models/FileReferenceCodec.h"

#include <QUrl>

namespace vanto {

namespace {

// Hashing a text, counting its characters and folding it for search take about 5 ms a
// megabyte each: from this size on they run on the capture worker, and so do encoding and
// hashing a file list's reference text of this many code units.
constexpr qsizetype textPreparedAsideBytes = 256 * 1024;

// "#" and eight hex digits: the longest text colour detection accepts.
constexpr qsizetype longestHexColorBytes = 9;

// Collects what the branches of itemForPayload() find out, so that one constructor call at its end
// serves every kind of payload. Text and file paths have two slots each, and a branch fills one or
// the other.
struct ItemFields {
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> textContent;
    // Kept as captured instead of textContent, with its presentation.
    std::optional<ClipboardText> capturedText;
    // Must be set whenever capturedText is: itemForPayload() dereferences it after testing
    // capturedText alone.
    std::optional<ClipboardTextPresentation> capturedPresentation;
    std::optional<QString> imageID;
    QString contentHash;
    qint64 byteSize = 0;
    std::optional<QString> urlDomain;
    std::optional<QString> filePath;
    // Kept as prepared instead of filePath.
    std::optional<ClipboardText> fileReference;
    std::optional<QString> colorHex;
    std::optional<ClipboardTextFormats> textFormats;
};

// Sizes in the history are counted in UTF-8 bytes, not in QString code units: "é" is one code unit
// but two bytes.
qint64 utf8Length(const QString &text)
{
    return text.toUtf8().size();
}

// An address the rich-text rule may turn into a link: http or https with a host.
std::optional<QUrl> webAddress(const QString &trimmed)
{
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

ClipboardCoordinator::ClipboardCoordinator(std::shared_ptr<InMemoryClipboardStore> store,
                                           std::shared_ptr<ClipboardMonitor> monitor, AppSettings &settings,
                                           Services services)
    : m_store(std::move(store))
    , m_monitor(std::move(monitor))
    , m_settings(settings)
    , m_services(services)
{
    // Both pointers are used later without a test, so neither may be null. The assertion checks
    // this in debug builds only.
    Q_ASSERT(m_store && m_monitor);
    // Default writer for file lists, held in a replaceable member. An empty list returns false
    // before the pasteboard is touched, so its present content survives. The export marker goes
    // first, then the secret hint for a concealed entry, then the file URLs.
    writeFileObjects = [](const QList<QUrl> &urls, Pasteboard &pasteboard, const QByteArray &marker, bool concealed) {
        if (urls.isEmpty())
            return false;
        QList<PasteboardRepresentation> representations{{exportMarkerType, marker}};
        if (concealed)
            representations.append({PasteboardType::passwordManagerHint, PasteboardType::passwordManagerHintSecret});
        representations += Pasteboard::fileURLRepresentations(urls);
        return pasteboard.writeRepresentations(representations);
    };
    writePreviewObjects = [](const QList<PasteboardRepresentation> &representations, Pasteboard &pasteboard) {
        return pasteboard.writeRepresentations(representations);
    };
}

// Worker jobs may still be under way here. Cancelling stops those that have not begun, and
// resetting m_lifetime makes the weak copies expire, so a result posted later does nothing.
ClipboardCoordinator::~ClipboardCoordinator()
{
    cancelPendingReloads();
    dropPendingCaptures();
    m_lifetime.reset();
}

ClipboardManager *ClipboardCoordinator::manager() const
{
    return m_manager.data();
}

// Connects the monitor and the pasteboard with this coordinator. Until it has run there is no
// manager, and the methods that need one test m_manager first.
void ClipboardCoordinator::setup(ClipboardManager &manager)
{
    m_manager = &manager;

    // The settings outlive the monitor's reads; the rest holds the coordinator weakly.
    AppSettings *settings = &m_settings;
    // Called for each read instead of copying the settings once, so a changed exclusion list
    // applies from the next read on without another setup().
    m_monitor->privacySettings = [settings] {
        ClipboardPrivacySettings privacy;
        privacy.ignoreSensitiveContent = settings->ignoreSensitiveContent();
        privacy.excludedAppBundleIds = settings->excludedAppBundleIds();
        return privacy;
    };

    const std::weak_ptr<int> alive = m_lifetime;
    // Answers false without a coordinator or a manager, so nothing is captured when nobody could
    // take it in.
    m_monitor->shouldCapture = [alive, this] {
        if (alive.expired() || !m_manager)
            return false;
        return !m_manager->capturePauseController().isPaused();
    };
    // Reads the limit anew at each call, so a changed memory limit reaches the monitor at once.
    m_monitor->captureByteLimit = [alive, this]() -> qint64 {
        if (alive.expired())
            return 0;
        return m_settings.historyMemoryLimitBytes();
    };
    m_monitor->onPayloadTooLarge = [alive, this] {
        if (!alive.expired())
            payloadTooLarge();
    };
    m_monitor->onPayloadCaptured = [alive, this](const CapturedClipboardPayload &payload) {
        if (!alive.expired())
            handleCapturedPayload(payload);
    };
    // onClipboardBlocked is looked up when the event happens, so it may be assigned or replaced
    // after setup().
    m_monitor->onPayloadBlocked = [alive, this] {
        if (!alive.expired() && onClipboardBlocked)
            onClipboardBlocked();
    };
    // Passes on the change count the gone owner's copy had, which is how that copy is later
    // matched with the entry kept for it.
    pasteboard().onOwnerGone = [alive, this](qint64 changeCount) {
        if (!alive.expired())
            retakeClipboardOfGoneOwner(changeCount);
    };
}

// Without a manager this says "not paused". Callers that must not go on without one test m_manager
// themselves, as handleCapturedPayload() and finishCapture() do.
bool ClipboardCoordinator::isCapturePaused() const
{
    return m_manager && m_manager->capturePauseController().isPaused();
}

// Shared by two refusals, the monitor's own and the image check in handleCapturedPayload(), so
// both look the same to the user.
void ClipboardCoordinator::payloadTooLarge()
{
    if (m_manager)
        m_manager->setHistoryNotice(HistoryNotice::itemTooLarge);
    if (onClipboardBlocked)
        onClipboardBlocked();
}

// Takes a payload in on the main thread: m_pendingCaptures has no lock and is also changed by
// results that arrive through the main queue.
void ClipboardCoordinator::handleCapturedPayload(const CapturedClipboardPayload &payload)
{
    if (!m_manager || isCapturePaused())
        return;

    PendingCapture capture;
    // Names the capture for the worker's result. A position in the queue would not do, because
    // entries in front may be gone by the time the result arrives.
    capture.sequence = ++m_captureSequence;
    capture.payload = payload;
    // Taken now rather than when the item is built, so the time spent on preparing a large image
    // does not shift the entry's date.
    capture.capturedAt = (m_services.clock ? *m_services.clock : Clock::system()).now();
    // Ready unless a branch below hands work to the worker. Small payloads are then hashed in
    // itemForPayload() instead.
    capture.ready = true;
    const ClipboardText *text = nullptr;
    qint64 textBytes = 0;
    if (const auto *plain = payload.as<CapturedClipboardPayload::Text>()) {
        text = &plain->text;
        textBytes = text->byteSize();
    } else if (const auto *rich = payload.as<CapturedClipboardPayload::RichText>()) {
        text = &rich->text;
        // Formats count as well, since they are hashed with the text: 200 KiB of text with 100 KiB
        // of formats makes 300 KiB and goes to the worker, though the text alone stays below the
        // 256 KiB bound.
        textBytes = text->byteSize() + rich->formats.byteCount();
    }
    // Blank text is not worth a worker job however long it is. It stays ready, and
    // itemForPayload() turns it away.
    if (text && textBytes >= textPreparedAsideBytes && !text->isBlank()) {
        capture.ready = false;
        prepareText(capture.sequence, payload, capture.cancelled);
    } else if (const auto *image = payload.as<CapturedClipboardPayload::Image>()) {
        // An image without bytes never enters the queue, so nothing is reported and no later
        // capture waits for it.
        if (image->data.isEmpty())
            return;
        // Checked before hashing or decoding anything of a large image.
        if (qint64(image->data.size()) >= m_settings.historyMemoryLimitBytes()) {
            payloadTooLarge();
            return;
        }
        capture.ready = false;
        prepareImage(capture.sequence, image->data, capture.cancelled);
    } else if (const auto *file = payload.as<CapturedClipboardPayload::File>();
               file && file->path.size() >= textPreparedAsideBytes) {
        capture.ready = false;
        prepareFiles(capture.sequence, *file, capture.cancelled);
    }
    // The job was started before the capture is in the queue. That works because its result comes
    // through the main queue, which gets its turn only after this call has returned.
    m_pendingCaptures.push_back(std::move(capture));
    // With nothing waiting in front, a ready capture is saved within this same call.
    finishReadyCaptures();
}

// Decoding a large image and hashing its bytes take long enough to stall the panel.
void ClipboardCoordinator::prepareImage(std::uint64_t sequence, const QByteArray &data,
                                        const CancellationFlag &cancelled)
{
    const std::weak_ptr<int> alive = m_lifetime;
    m_captureImageQueue.async([alive, this, sequence, data, cancelled] {
        // Leaving without posting a result strands nothing: the flag is set by
        // dropPendingCaptures(), which also empties the queue.
        if (cancelled.isCancelled())
            return;
        ClipboardImageDecoder::yieldToInterface();
        PreparedImage image;
        image.thumbnail = MemoryImagePreview::thumbnail(data, thumbnailPixelSize);
        // Without a thumbnail the image will be refused, so its hash is not needed. If the flag
        // was set in between, the empty hash goes unused, as the capture has left the queue.
        if (image.thumbnail && !cancelled.isCancelled())
            image.hash = ClipboardItem::computeImageHash(data);
        // Posted even when decoding failed. The capture has to become ready, or everything behind
        // it would wait for ever. The lambda is mutable so that the image can be moved out of it
        // rather than copied.
        MainQueue::async([alive, this, sequence, image = std::move(image)]() mutable {
            // Tested here and not on the worker, where the answer could be outdated by the time
            // this call runs.
            if (!alive.expired())
                capturePrepared(sequence, [&image](PendingCapture &capture) { capture.image = std::move(image); });
        });
    });
}

// Takes the whole payload and not just its text, because preparedText() chooses between the plain
// and the formatted hash by the payload's kind.
void ClipboardCoordinator::prepareText(std::uint64_t sequence, const CapturedClipboardPayload &payload,
                                       const CancellationFlag &cancelled)
{
    const std::weak_ptr<int> alive = m_lifetime;
    m_captureImageQueue.async([alive, this, sequence, payload, cancelled] {
        if (cancelled.isCancelled())
            return;
        PreparedText text = preparedText(payload);
        MainQueue::async([alive, this, sequence, text = std::move(text)]() mutable {
            if (!alive.expired())
                capturePrepared(sequence, [&text](PendingCapture &capture) { capture.text = std::move(text); });
        });
    });
}

// A list of 100,000 files is some megabytes of reference text to encode and hash, and its files
// to parse when the payload does not bring them.
void ClipboardCoordinator::prepareFiles(std::uint64_t sequence, const CapturedClipboardPayload::File &file,
                                        const CancellationFlag &cancelled)
{
    const std::weak_ptr<int> alive = m_lifetime;
    m_captureImageQueue.async([alive, this, sequence, file, cancelled] {
        if (cancelled.isCancelled())
            return;
        PreparedFiles files = preparedFiles(file);
        MainQueue::async([alive, this, sequence, files = std::move(files)]() mutable {
            if (!alive.expired())
                capturePrepared(sequence, [&files](PendingCapture &capture) { capture.files = std::move(files); });
        });
    });
}

ClipboardCoordinator::PreparedFiles ClipboardCoordinator::preparedFiles(const CapturedClipboardPayload::File &file)
{
    PreparedFiles files;
    // The reference is encoded once, and this one object is both hashed and later stored in the
    // item.
    files.reference = ClipboardText(file.path);
    files.hash = ClipboardItem::computeTextHash(files.reference);
    // URLs the payload brings are used as they are; the reference is parsed only when there are
    // none.
    files.urls = file.urls.isEmpty() ? FileReferenceCodec::decode(file.path) : file.urls;
    return files;
}

// Stores a worker's result in the capture it belongs to and lets the queue move on. Runs on the
// main queue.
void ClipboardCoordinator::capturePrepared(std::uint64_t sequence, const std::function<void(PendingCapture &)> &fill)
{
    for (PendingCapture &capture : m_pendingCaptures) {
        if (capture.sequence == sequence) {
            fill(capture);
            capture.ready = true;
            // May remove entries from the queue, this one included, which leaves the loop's
            // iterator and reference dangling. Hence the return straight after it.
            finishReadyCaptures();
            return;
        }
    }
    // Dropped meanwhile.
}

// Accepts text and rich text only: what is not rich text is read as plain text without a test. It
// serves the worker for long texts and itemForPayload() for short ones, so both get the same hash,
// presentation and search text.
ClipboardCoordinator::PreparedText ClipboardCoordinator::preparedText(const CapturedClipboardPayload &payload)
{
    if (const auto *rich = payload.as<CapturedClipboardPayload::RichText>()) {
        // The formats go into the hash along with the text, unlike for plain text below.
        return {ClipboardItem::computeFormattedTextHash(rich->text, rich->formats), ClipboardTextPresentation(rich->text),
                InMemoryClipboardStore::prepareSearchText(rich->text.utf8())};
    }
    const ClipboardText &text = payload.as<CapturedClipboardPayload::Text>()->text;
    return {ClipboardItem::computeTextHash(text), ClipboardTextPresentation(text),
            InMemoryClipboardStore::prepareSearchText(text.utf8())};
}

// Saves captures from the front of the queue until it meets one that is still being prepared.
void ClipboardCoordinator::finishReadyCaptures()
{
    // A callback of a finished capture may hand in the next one: the loop below takes it.
    if (m_finishingCaptures)
        return;
    m_finishingCaptures = true;
    const std::weak_ptr<int> alive = m_lifetime;
    // If image 1 is being decoded when text 2 arrives, text 2 is ready but stays behind it. Once
    // image 1 is ready, the loop finishes 1 and then 2.
    while (!m_pendingCaptures.empty() && m_pendingCaptures.front().ready) {
        // Moved out and removed before it is finished, since callbacks run from finishCapture()
        // may add to the queue or empty it.
        const PendingCapture capture = std::move(m_pendingCaptures.front());
        m_pendingCaptures.pop_front();
        finishCapture(capture);
        // A callback may have destroyed the coordinator. Then not even m_finishingCaptures may be
        // touched.
        if (alive.expired())
            return;
    }
    m_finishingCaptures = false;
}

// Gives up everything not yet saved. A job already running may still post its result, but
// capturePrepared() finds no such sequence number, and the counter goes on after a drop, so a
// newer capture cannot be taken for the old one.
void ClipboardCoordinator::dropPendingCaptures()
{
    for (const PendingCapture &capture : m_pendingCaptures)
        capture.cancelled.cancel();
    m_pendingCaptures.clear();
}

// Last step of a capture: builds the item, saves it, then updates notice, selection and listeners.
// Each refusal on the way returns before anything is selected.
void ClipboardCoordinator::finishCapture(const PendingCapture &capture)
{
    // Capture may have been paused while an image was being prepared.
    if (!m_manager || isCapturePaused())
        return;

    std::optional<QByteArray> imageData;
    std::optional<QByteArray> thumbnail;
    std::optional<HistorySearchMatcher::PreparedText> searchText;
    const std::optional<ClipboardItem> item = itemForPayload(capture.payload, capture.capturedAt, capture.image, capture.text,
                                                             capture.files, imageData, thumbnail, searchText);
    if (!item) {
        // An image that does not decode (cut short, or lying in its header) is refused visibly;
        // blank text is no copy at all.
        if (capture.payload.as<CapturedClipboardPayload::Image>() && onClipboardBlocked)
            onClipboardBlocked();
        return;
    }

    // The fourth argument names the entry a copy was derived from, as retainPreviewCopy() does. A
    // capture has none.
    const Result<ClipboardItem, HistoryCapacityError> saved = m_store->saveOrUpdate(*item, imageData, thumbnail, std::nullopt, std::move(searchText));
    if (!saved) {
        if (m_manager) {
            m_manager->setHistoryNotice(saved.error() == HistoryCapacityError::itemTooLarge ? HistoryNotice::itemTooLarge
                                                                                           : HistoryNotice::capacity);
        }
        if (onClipboardBlocked)
            onClipboardBlocked();
        return;
    }

    // A saved copy takes away the notice an earlier refusal may have left.
    m_manager->setHistoryNotice(std::nullopt);
    // The stored entry may be an older one with the same content: select whichever it is.
    const QUuid storedID = saved.value().id();
    // Remembers which clipboard change this entry stands for. A payload without a change count
    // clears the record, so an older entry is not mistaken for what the clipboard holds now.
    if (capture.payload.changeCount)
        m_newestCopy = KeptCopy{*capture.payload.changeCount, storedID, saved.value().contentHash()};
    else
        m_newestCopy.reset();
    const std::weak_ptr<int> alive = m_lifetime;
    // The row is known only in the reloaded list, so it is searched there by id. If the entry is
    // not in the list, the selection stays as it is.
    reloadItems([alive, this, storedID] {
        if (alive.expired() || !m_manager)
            return;
        const QList<ClipboardItem> &items = m_manager->items();
        for (qsizetype row = 0; row < items.size(); ++row) {
            if (items[row].id() == storedID) {
                m_manager->viewModel().setSelectedIndex(int(row));
                return;
            }
        }
    });
    if (onClipboardCaptured)
        onClipboardCaptured();
    // Its owner went while it was being taken in: it goes back now that it is kept.
    if (!alive.expired() && m_newestCopy && m_goneBeforeKept == m_newestCopy->changeCount)
        retakeClipboardOfGoneOwner(*std::exchange(m_goneBeforeKept, std::nullopt));
}

// Builds the item for a payload, or nothing when there is nothing worth keeping. Parts prepared by
// the worker are used when given; text, links, colours and file lists without them are hashed
// here, while an image must come prepared. Image bytes, thumbnail and search text go out through
// the last three parameters.
std::optional<ClipboardItem> ClipboardCoordinator::itemForPayload(const CapturedClipboardPayload &payload,
                                                                  const QDateTime &capturedAt,
                                                                  const std::optional<PreparedImage> &prepared,
                                                                  const std::optional<PreparedText> &preparedTextPart,
                                                                  const std::optional<PreparedFiles> &preparedFilesPart,
                                                                  std::optional<QByteArray> &imageData,
                                                                  std::optional<QByteArray> &thumbnail,
                                                                  std::optional<HistorySearchMatcher::PreparedText> &searchText)
{
    ItemFields fields;

    if (const auto *text = payload.as<CapturedClipboardPayload::Text>()) {
        if (text->text.isBlank())
            return std::nullopt;
        // Hides the parameter of the same name, which belongs to images, within this branch.
        PreparedText prepared = preparedTextPart ? *preparedTextPart : preparedText(payload);
        fields.type = ClipboardItemType::text;
        fields.capturedText = text->text;
        fields.capturedPresentation = std::move(prepared.presentation);
        fields.contentHash = std::move(prepared.hash);
        searchText = std::move(prepared.search);
        fields.byteSize = text->text.byteSize();
    } else if (const auto *rich = payload.as<CapturedClipboardPayload::RichText>()) {
        const ClipboardText::Range range = rich->text.trimmedRange();
        // An empty trimmed range means the text is blank, whatever formats come with it.
        if (range.begin == range.end)
            return std::nullopt;
        PreparedText prepared = preparedTextPart ? *preparedTextPart : preparedText(payload);
        fields.textFormats = rich->formats;
        // Covers the full text and its formats, even if the entry turns out to be a colour or a
        // link below. The byte size is counted the same way.
        fields.contentHash = std::move(prepared.hash);
        fields.byteSize = rich->text.byteSize() + rich->formats.byteCount();
        // Only a short text can be a colour, and only one that starts so a link: a long text is
        // not decoded for them.
        const QByteArrayView trimmedBytes =
            QByteArrayView(rich->text.utf8()).sliced(range.begin, range.end - range.begin);
        std::optional<QString> hex;
        // The length is tested before decoding: "#11223344" has 9 bytes and is tried, a heading
        // such as "#introduction" has 13 and is not.
        if (trimmedBytes.startsWith('#') && trimmedBytes.size() <= longestHexColorBytes)
            hex = ColorDetectionHelper::detectHexColor(ClipboardText::decode(trimmedBytes));
        std::optional<QUrl> url;
        QString trimmed;
        if (!hex && (trimmedBytes.startsWith("http://") || trimmedBytes.startsWith("https://"))) {
            trimmed = ClipboardText::decode(trimmedBytes);
            url = webAddress(trimmed);
        }
        // The entry's text becomes the detected colour value, not the characters around it.
        // Colours and links also leave searchText empty, as the prepared one belongs to the full
        // text.
        if (hex) {
            fields.type = ClipboardItemType::color;
            fields.textContent = *hex;
            fields.colorHex = *hex;
        } else if (url) {
            fields.type = ClipboardItemType::link;
            fields.textContent = trimmed;
            fields.urlDomain = url->host();
        } else {
            fields.type = ClipboardItemType::text;
            fields.capturedText = rich->text;
            fields.capturedPresentation = std::move(prepared.presentation);
            searchText = std::move(prepared.search);
        }
    } else if (const auto *image = payload.as<CapturedClipboardPayload::Image>()) {
        // Sized, hashed and thumbnailed before it gets here.
        if (!prepared || !prepared->thumbnail)
            return std::nullopt;
        thumbnail = prepared->thumbnail;
        imageData = image->data;
        fields.type = ClipboardItemType::image;
        fields.contentHash = prepared->hash;
        // The hash doubles as the image's id, so equal bytes lead to the same id.
        fields.imageID = fields.contentHash;
        fields.byteSize = image->data.size();
        fields.filePath = image->originalFilePath;
    } else if (const auto *link = payload.as<CapturedClipboardPayload::Link>()) {
        fields.type = ClipboardItemType::link;
        fields.textContent = link->url;
        fields.contentHash = ClipboardItem::computeTextHash(link->url);
        fields.byteSize = utf8Length(link->url);
        fields.urlDomain = link->domain;
    } else if (const auto *file = payload.as<CapturedClipboardPayload::File>()) {
        fields.type = ClipboardItemType::file;
        fields.textContent = file->name;
        // The size the payload states, not the length of the reference text.
        fields.byteSize = file->byteSize;
        // The reference goes either into fileReference, already encoded, or into filePath. Its
        // hash likewise comes from the worker or is computed here.
        if (preparedFilesPart) {
            fields.contentHash = preparedFilesPart->hash;
            fields.fileReference = preparedFilesPart->reference;
        } else {
            fields.contentHash = ClipboardItem::computeTextHash(file->path);
            fields.filePath = file->path;
        }
    } else if (const auto *color = payload.as<CapturedClipboardPayload::Color>()) {
        fields.type = ClipboardItemType::color;
        fields.textContent = color->hex;
        fields.contentHash = ClipboardItem::computeTextHash(color->hex);
        fields.byteSize = utf8Length(color->hex);
        fields.colorHex = color->hex;
    } else {
        return std::nullopt;
    }

    // The id is new for every capture; saveOrUpdate() may still answer with an older entry of the
    // same content, which is why callers go by the id it returns.
    ClipboardItem item(QUuid::createUuid(), fields.type, fields.textContent, fields.imageID, fields.contentHash,
                       capturedAt, fields.byteSize, false, payload.sourceAppBundleId, payload.sourceAppName,
                       fields.urlDomain, fields.filePath, fields.colorHex, std::nullopt, false, fields.textFormats);
    if (fields.fileReference)
        item.setFilePathText(*fields.fileReference);
    // The worker's list comes first, since it is either the payload's own or the one parsed from
    // the reference. When neither exists, the item is left without parsed URLs.
    if (preparedFilesPart)
        item.adoptParsedFileURLs(preparedFilesPart->urls);
    else if (const auto *file = payload.as<CapturedClipboardPayload::File>(); file && !file->urls.isEmpty())
        item.adoptParsedFileURLs(file->urls);
    if (fields.capturedText)
        item.setText(*fields.capturedText, std::move(*fields.capturedPresentation));
    return item;
}

// The manager's instance comes first, so clearAll() locks the same session that deleteItem() and
// the preview checks use. The injected one and then the shared one serve only while there is no
// manager.
HiddenItemSecurityManager &ClipboardCoordinator::hiddenItems() const
{
    if (m_manager)
        return m_manager->hiddenItemSecurityManager();
    return m_services.hiddenItems ? *m_services.hiddenItems : HiddenItemSecurityManager::shared();
}

CaptureToastCenter &ClipboardCoordinator::toasts() const
{
    return m_services.toasts ? *m_services.toasts : CaptureToastCenter::shared();
}

} // namespace vanto
