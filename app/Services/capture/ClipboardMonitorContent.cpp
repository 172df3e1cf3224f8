// The content of one copy, once every privacy rule passed: a file list, images or text, and the
// workers that look at files and decode images.

#include "app/Services/capture/ClipboardMonitor.h"

#include "app/Services/capture/ClipboardFileListReader.h"
#include "app/Models/LocalizationManager.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Services/ColorDetectionHelper.h"
#include "platform/clipboard/Pasteboard.h"

#include <algorithm>
#include <utility>

namespace vanto {

namespace {

// "#" and eight hex digits: the longest text colour detection accepts.
constexpr qsizetype maxHexColorTextBytes = 9;

// Expects a lower-case extension without its dot. The lookup is exact, so fileListRead lower-cases
// the name's ending first.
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
    // A dot at index 0, as in ".png", and no dot at all (-1) both give an empty extension.
    // "a.tar.gz" gives "gz".
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

std::optional<QByteArray> ClipboardMonitor::present(const QString &type)
{
    std::optional<QByteArray> data = m_pasteboard.data(type);
    if (!data || data->isEmpty())
        return std::nullopt;
    return data;
}

// Builds the image candidates in order of preference: PNG, then TIFF, then other image types as
// the pasteboard lists them. The plain text is asked for here only when imagesRenderText holds;
// text that is not blank then wins over the images. Once readImages returns true the text is not
// tried, even if the count had moved and no decode was started.
void ClipboardMonitor::readImagesOrText(const QStringList &types, qint64 readCount, const Attribution &attribution)
{
    QStringList imageTypes;
    if (types.contains(PasteboardType::png))
        imageTypes << PasteboardType::png;
    if (types.contains(PasteboardType::tiff))
        imageTypes << PasteboardType::tiff;
    // PNG and TIFF are left out here because they were added above; otherwise their data would be
    // fetched and handed to the decoder twice.
    for (const QString &type : types)
        if (type != PasteboardType::png && type != PasteboardType::tiff && PasteboardType::isImage(type))
            imageTypes << type;
    // No image that came: the copy is what its other representations make of it.
    if (!imageTypes.isEmpty() && !(PasteboardType::imagesRenderText(types) && hasNonBlankText())
        && readImages(imageTypes, readCount, attribution))
        return;
    readText(types, readCount, attribution);
}

// Parsing the list and looking at every file on disk runs on a worker; the result comes back
// here and is checked against the count and the privacy rules again, like an image file's.
void ClipboardMonitor::readFileList(const QByteArray &list, const QStringList &types, qint64 readCount,
                                    const Attribution &attribution, const QSet<QString> &candidates)
{
    // A moved count means the list belongs to an older copy, so no worker stage is entered for it.
    if (m_pasteboard.contentsChangeCount() != readCount)
        return;
    const QUuid id = QUuid::createUuid();
    // Shared between the worker and m_state, so that leaving the stage can cancel the work.
    auto request = std::make_shared<ClipboardFileReadRequest>();
    // The stage and id must be set before the reader is called: its completion compares both with
    // m_state and drops a result that does not match.
    startWork(Stage::ReadingFileList, id, request);
    std::weak_ptr<int> alive = m_lifetime;
    ClipboardFileListReader::read(
        list, captureByteLimit(), request,
        [this, alive, id, types, readCount, attribution, candidates](const ClipboardFileList &files) {
            // The lifetime is tested first, since m_state may only be touched while the monitor
            // exists. The id tells this work from a later file list read, which would show the
            // same stage.
            if (alive.expired() || m_state.stage != Stage::ReadingFileList || m_state.work != id)
                return;
            // The result is handled under the Reading stage, so a change reported meanwhile is
            // kept until this step is over.
            enterReading(readCount);
            if (stillAllowed(readCount, attribution, candidates))
                fileListRead(files, types, readCount, attribution, candidates);
            finishWorkerStep(alive);
        });
}

// Chooses what the copy becomes. Without files it falls back to the images or text of the same
// type list. A single file with an image extension has its contents read, another single file is
// delivered as a reference, and several files become one item with a summary, even when all of
// them are images.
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
        // "Photo.PNG" gives "PNG", then "png", and goes to readImageFile; "report.pdf" is
        // delivered below without being read.
        if (isImageFileExtension(pathExtension(files.firstURL).toLower())) {
            readImageFile(files.firstURL, readCount, attribution, candidates);
            return;
        }
        // value(0) yields an empty name rather than failing should the list of names be empty.
        deliver(CapturedClipboardPayload::File{files.referenceText, files.firstNames.value(0), files.totalSize, files.urls},
                attribution, readCount);
        return;
    }
    QString joined = files.firstNames.join(QStringLiteral(", "));
    // From four files on, an ellipsis marks that there are more than the names tell. With five
    // files and the first names a, b and c, the text becomes "a, b, c…" and the fallback summary
    // "5 files (a, b, c…)".
    if (files.count >= 4)
        joined += QChar(0x2026);
    const QString summary =
        L10nFormat(QStringLiteral("files.batch_summary"), QStringLiteral("%d files (%@)"), files.count, joined);
    deliver(CapturedClipboardPayload::File{files.referenceText, summary, files.totalSize, files.urls}, attribution,
            readCount);
}

bool ClipboardMonitor::readImages(const QStringList &imageTypes, qint64 readCount, const Attribution &attribution)
{
    QList<ClipboardImageCandidate> images;
    for (const QString &type : imageTypes) {
        if (const auto data = present(type))
            images.append({type, *data});
    }
    // Only this case sends the caller on to the text; one image that came is enough to start a
    // decode.
    if (images.isEmpty())
        return false;
    // No candidates are handed along: stillAllowed then goes by the tracker's context for this
    // count and the attribution's own identifier.
    decodeImages(std::move(images), readCount, attribution, {}, std::nullopt);
    return true;
}

void ClipboardMonitor::decodeImages(QList<ClipboardImageCandidate> images, qint64 readCount,
                                    const Attribution &attribution, const QSet<QString> &candidates,
                                    const std::optional<QUrl> &file)
{
    if (m_pasteboard.contentsChangeCount() != readCount)
        return;
    // Must be taken before the images are moved into the decoder. It is kept for the case that the
    // file turns out not to decode and is delivered as a reference with its size.
    const qint64 fileSize = file ? images.value(0).data.size() : 0;
    const QUuid id = QUuid::createUuid();
    auto request = std::make_shared<ClipboardFileReadRequest>();
    startWork(Stage::DecodingImage, id, request);
    std::weak_ptr<int> alive = m_lifetime;
    ClipboardImageDecoder::decode(
        std::move(images), captureByteLimit(), request,
        [this, alive, id, readCount, attribution, candidates, file, fileSize](const ClipboardImageDecodeResult &result) {
            // A decode that was cancelled or replaced finds another stage or id here, and its
            // result is dropped without a callback.
            if (alive.expired() || m_state.stage != Stage::DecodingImage || m_state.work != id)
                return;
            enterReading(readCount);
            imagesDecoded(result, readCount, attribution, candidates, file, fileSize);
            finishWorkerStep(alive);
        });
}

// Serves both images from the pasteboard and one read from a file; only the latter carries a path
// in its payload and can fall back to a file reference.
void ClipboardMonitor::imagesDecoded(const ClipboardImageDecodeResult &result, qint64 readCount,
                                     const Attribution &attribution, const QSet<QString> &candidates,
                                     const std::optional<QUrl> &file, qint64 fileSize)
{
    if (!stillAllowed(readCount, attribution, candidates))
        return;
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
            // A file whose extension promises an image but whose bytes do not decode is still a
            // copied file, so it is kept as a reference.
            deliver(fileContent(*file, fileSize), attribution, readCount);
            break;
        }
        // What came is final: the copy is refused like any other, not dropped without a sign.
        blocked();
        break;
    }
}

bool ClipboardMonitor::hasNonBlankText()
{
    const auto raw = m_pasteboard.data(PasteboardType::string);
    return raw && !ClipboardText::fromUtf8(*raw).isBlank();
}

// Tries the forms from richest to plainest: rich text, colour, link, plain text. The size is
// checked on the raw bytes before they are turned into text, and a blank text ends the capture
// even when rich forms are listed.
void ClipboardMonitor::readText(const QStringList &types, qint64 readCount, const Attribution &attribution)
{
    const auto raw = present(PasteboardType::string);
    if (!raw) {
        // Nothing to take; but a copy whose text, files or images were listed and did not come
        // is refused with its sign rather than dropped without one. (Images here are absent:
        // one that came would have been taken.)
        const bool otherLost = !present(PasteboardType::fileURL)
            && std::any_of(types.begin(), types.end(), [](const QString &type) {
                   return type == PasteboardType::fileURL || PasteboardType::isImage(type);
               });
        // A copy that lists only a PNG which never arrived is refused through blocked(). One that
        // lists only types capture does not read ends here silently.
        if (types.contains(PasteboardType::string) || otherLost)
            blocked();
        return;
    }
    // The limit itself is already too much: with a limit of 100 bytes, 99 pass and 100 are
    // refused.
    if (raw->size() >= captureByteLimit()) {
        tooLarge();
        return;
    }
    const ClipboardText string = ClipboardText::fromUtf8(*raw);
    if (string.isBlank())
        return; // a blank copy is not captured

    ClipboardTextFormats formats;
    // The plain text and its rich forms share one byte budget, so the count starts with the text.
    qint64 total = raw->size();
    // Pairs each type with the field it fills; the pointers let the loop write straight into
    // formats.
    const std::pair<const QString *, std::optional<QByteArray> *> rich[] = {
        {&PasteboardType::rtf, &formats.rtf},
        {&PasteboardType::html, &formats.html},
        {&PasteboardType::rtfd, &formats.rtfd},
    };
    for (const auto &[type, field] : rich) {
        if (!types.contains(*type))
            continue;
        // A rich form that did not come is absent: the copy is kept without it.
        const auto data = present(*type);
        if (!data)
            continue;
        // Comparing with what remains avoids adding sizes that could overflow. With a limit of
        // 100, a text of 40 and an RTF of 30 leave 30, so an HTML of 30 is refused. One form too
        // many refuses the whole copy instead of being left out.
        if (data->size() >= captureByteLimit() - total) {
            tooLarge();
            return;
        }
        total += data->size();
        *field = *data;
    }
    // The text and rich forms were fetched one after another; a moved count means they may stem
    // from different copies and must not be combined.
    if (m_pasteboard.contentsChangeCount() != readCount)
        return;

    // One rich form is enough to end here, so a colour code or link copied with HTML stays rich
    // text.
    if (!formats.isEmpty()) {
        deliver(CapturedClipboardPayload::RichText{string, formats}, attribution, readCount);
        return;
    }
    // Only a short text can be a colour, and only one that starts so a link: a long text is
    // never decoded here.
    const ClipboardText::Range range = string.trimmedRange();
    const QByteArrayView trimmedBytes = QByteArrayView(string.utf8()).sliced(range.begin, range.end - range.begin);
    // "#1A2B3C" has 7 bytes and reaches the detector; a text of 10 bytes is not even decoded. If
    // no colour is found, the copy ends up as plain text.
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
    // The whole text is delivered, with the white space around it; trimming served only the tests
    // for colour and link.
    deliver(CapturedClipboardPayload::Text{string}, attribution, readCount);
}

// --- Image files ---------------------------------------------------------------------------------

void ClipboardMonitor::readImageFile(const QUrl &url, qint64 readCount, const Attribution &attribution,
                                     const QSet<QString> &candidates)
{
    const qint64 limit = captureByteLimit();
    if (m_pasteboard.contentsChangeCount() != readCount)
        return;
    const QUuid id = QUuid::createUuid();
    auto request = std::make_shared<ClipboardFileReadRequest>();
    // Replaces the file list's finished work with new work under its own id, so nothing that
    // arrives late for the list can be taken for this file.
    startWork(Stage::ReadingImageFile, id, request);
    std::weak_ptr<int> alive = m_lifetime;
    m_imageFileReader->read(url, limit, request,
                            [this, alive, id, readCount, attribution, candidates, url](const ClipboardImageFileResult &result) {
                                // Cancelled or replaced: nothing.
                                if (alive.expired() || m_state.stage != Stage::ReadingImageFile || m_state.work != id)
                                    return;
                                enterReading(readCount);
                                imageFileReadFinished(readCount, attribution, candidates, url, result);
                                finishWorkerStep(alive);
                            });
}

void ClipboardMonitor::imageFileReadFinished(qint64 readCount, const Attribution &attribution,
                                             const QSet<QString> &candidates, const QUrl &url,
                                             const ClipboardImageFileResult &result)
{
    if (!stillAllowed(readCount, attribution, candidates))
        return;

    switch (result.kind) {
    case ClipboardImageFileResult::Kind::Data:
        // Bytes from a file have no pasteboard type, hence the empty one. Passing the URL on keeps
        // the path for the payload and allows the fallback to a reference.
        decodeImages({{QString(), result.data}}, readCount, attribution, candidates, url);
        return;
    case ClipboardImageFileResult::Kind::Reference:
        // The reader handed over no bytes to decode, so the file is kept as a reference with the
        // size the reader reported.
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
    // A newer copy or paused capture ends the work silently; only a privacy rule calls blocked().
    if (m_pasteboard.contentsChangeCount() != readCount || !shouldCapture())
        return false;
    const ClipboardPrivacySettings settings = privacySettings();
    const QSet<QString> excluded = excludedBundleIDs(settings);
    QSet<QString> allCandidates = m_sourceTracker.context(readCount, m_sourceApplication()).candidates;
    // Joining the candidates known when the work began can only widen the set, so an application
    // suspected then still counts now.
    allCandidates.unite(candidates);
    // Refuses when an excluded application is among the candidates or is the attributed one, or
    // when a marker type is present. The type list is asked for only while the sensitive content
    // setting is on.
    if (excluded.intersects(allCandidates) || (attribution.bundleID && excluded.contains(*attribution.bundleID))
        || (settings.ignoreSensitiveContent && carriesPrivacyMarker(m_pasteboard.types()))) {
        blocked();
        return false;
    }
    // Checked again because the settings and the types were asked for in between: true means the
    // rules were applied to the copy that was read.
    return m_pasteboard.contentsChangeCount() == readCount;
}

// Describes one file by its encoded reference, its name and the given size, for an image file that
// is not kept as an image.
CapturedClipboardPayload::File ClipboardMonitor::fileContent(const QUrl &url, qint64 byteSize)
{
    return {FileReferenceCodec::encode({url}), url.fileName(), byteSize, {url}};
}

// --- Outcomes ------------------------------------------------------------------------------------

void ClipboardMonitor::deliver(CapturedClipboardPayload::Content content, const Attribution &attribution,
                               qint64 readCount)
{
    // The last gate for each kind of content: the count may have moved or capture been paused
    // since the caller's own check, and the payload is then dropped without a callback.
    if (m_pasteboard.contentsChangeCount() != readCount || !shouldCapture())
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
