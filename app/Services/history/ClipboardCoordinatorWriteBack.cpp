/*
 * Puts history entries back on the clipboard, either on request or when the application that owned
 * the newest copy has gone. Text and image entries are turned into a list of representations
 * before the clipboard is cleared, then written together with a fresh random marker. Finding that
 * marker again at a steady change count confirms the write, and the monitor is told to ignore that
 * count. File entries go through the writeFileObjects callback instead, but end in the same marker
 * check. A write can be tied to an expected change count, so that a clipboard that has moved on is
 * left alone.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Models/AppSettings.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Models/MemoryImagePreview.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/MainQueue.h"
#include "core/Models/FileReferenceAvailability.h"
#include "core/Services/CaptureToastCenter.h"
#include "core/Services/ColorDetectionHelper.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <limits>

namespace vanto {

namespace {

PasteboardRepresentation stringRepresentation(const QString &text)
{
    return {PasteboardType::string, text.toUtf8()};
}

// Ampersand first, so that an entity already in the text is escaped again.
QString escapeHTML(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// An absolute address that can go on the clipboard as a URL.
std::optional<QUrl> absoluteURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme, such as "example.com/a", counts as relative and gives no URL.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// Adds the rich forms kept with the entry; a form that was not kept is left out, and an entry
// without any adds nothing.
void appendRichFormats(QList<PasteboardRepresentation> &representations, const ClipboardItem &item)
{
    const std::optional<ClipboardTextFormats> &formats = item.textFormats();
    if (!formats)
        return;
    if (formats->rtf)
        representations.append({PasteboardType::rtf, *formats->rtf});
    if (formats->html)
        representations.append({PasteboardType::html, *formats->html});
    if (formats->rtfd)
        representations.append({PasteboardType::rtfd, *formats->rtfd});
}

// The representations of a text, link or colour entry, in the order they are written.
QList<PasteboardRepresentation> textRepresentations(const ClipboardItem &item, bool plain)
{
    QList<PasteboardRepresentation> representations;
    const QString text = item.textContent().value_or(QString());
    switch (item.type()) {
    case ClipboardItemType::text:
        if (item.textContentUtf8())
            representations.append(stringRepresentation(text));
        break;
    case ClipboardItemType::link: {
        // A plain paste, or an entry without stored text, skips the URL and the anchor and leaves
        // only the string.
        const std::optional<QUrl> url = (plain || !item.textContentUtf8()) ? std::nullopt : absoluteURL(text);
        if (url) {
            // The label falls back from the stored domain to the host and then to the whole text.
            // A mailto link has no host, so without a stored domain its full text is shown.
            const QString label = item.urlDomain() ? *item.urlDomain() : !url->host().isEmpty() ? url->host() : text;
            // Percent-encoding comes first and HTML escaping second: a query a=1&b=2 becomes
            // a=1&amp;b=2 inside the href, which an HTML reader turns back into the same address.
            const QString anchor = QLatin1String("<a href=\"") + escapeHTML(QString::fromUtf8(url->toEncoded()))
                + QLatin1String("\">") + escapeHTML(label) + QLatin1String("</a>");
            representations.append({PasteboardType::fileURL, url->toEncoded() + "\r\n"});
            representations.append({PasteboardType::html, anchor.toUtf8()});
        }
        representations.append(stringRepresentation(text));
        break;
    }
    case ClipboardItemType::color: {
        const QString hex = item.colorHex() ? *item.colorHex() : text;
        representations.append(stringRepresentation(hex));
        // The colour value goes along only if the hex text can be parsed; otherwise the string
        // stands alone.
        if (!plain) {
            if (const std::optional<QColor> color = ColorDetectionHelper::qColor(hex))
                representations.append({PasteboardType::color, Pasteboard::encodeColor(*color)});
        }
        break;
    }
    // writeItem handles images and files elsewhere and does not send them here; the cases keep the
    // switch complete.
    case ClipboardItemType::image:
    case ClipboardItemType::file:
        break;
    }
    if (!plain)
        appendRichFormats(representations, item);
    return representations;
}

// An empty array means that encoding failed. The declaration order matters: the array outlives the
// buffer, and the buffer outlives the writer that fills it.
QByteArray encodeImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return bytes;
}

// Compares only the eight-byte PNG signature; whether the rest decodes is settled by the caller,
// which decodes the image first.
bool isPNG(const QByteArray &data)
{
    return data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

// A picture as it goes back: PNG (the kept bytes when they are PNG already) and TIFF. Decoding
// and encoding a large one take long: safe off the GUI thread.
std::optional<QList<PasteboardRepresentation>> imageRepresentations(const QByteArray &stored)
{
    // Full size, with the same guard against hostile headers as the thumbnails.
    const std::optional<QImage> image = MemoryImagePreview::image(stored, std::numeric_limits<int>::max());
    if (!image)
        return std::nullopt;
    // Bytes that are PNG already pass through unchanged, which saves an encoding and keeps them
    // exactly as stored.
    const QByteArray png = isPNG(stored) ? stored : encodeImage(*image, "png");
    if (png.isEmpty())
        return std::nullopt;
    QList<PasteboardRepresentation> representations{{PasteboardType::png, png}};
    // TIFF is an extra: if it cannot be encoded the PNG still goes out, whereas a missing PNG
    // gives up the whole image.
    const QByteArray tiff = encodeImage(*image, "tiff");
    if (!tiff.isEmpty())
        representations.append({PasteboardType::tiff, tiff});
    return representations;
}

PasteboardRepresentation secretHint()
{
    // Other clipboard tools skip what password managers mark like this.
    return {PasteboardType::passwordManagerHint, PasteboardType::passwordManagerHintSecret};
}

// True as soon as one type is neither a privacy marker nor the password manager hint.
// writePrepared uses it to reject a clipboard that ended up with nothing else on it.
bool hasContentBeyondMarkers(const QStringList &types)
{
    for (const QString &type : types) {
        if (!PasteboardType::isPrivacyMarker(type) && type != PasteboardType::passwordManagerHint)
            return true;
    }
    return false;
}

} // namespace

// A new UUID for each write lets finishExport tell this write from an earlier one by the same
// program.
QByteArray ClipboardCoordinator::makeExportMarker()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
}

// Without an injected pasteboard this is the monitor's own, so the change counts passed to the
// monitor refer to the clipboard it watches.
Pasteboard &ClipboardCoordinator::pasteboard() const
{
    return m_services.pasteboard ? *m_services.pasteboard : m_monitor->pasteboard();
}

// Returns true only when finishExport has confirmed the write. False covers a locked history, a
// hidden entry not unlocked in this session and a failed write alike.
bool ClipboardCoordinator::writeToPasteboard(const ClipboardItem &item, bool asPlainText)
{
    // Cleared before the first return, so that after a refusal no receipt of an earlier export is
    // left to be taken for this one.
    m_lastExportReceipt.reset();

    // The lock holds for every caller, not only for those that remember to check it.
    if (historyRequiresAuthentication())
        return false;

    bool hidden = item.isHidden();
    if (!hidden) {
        // The caller's copy may date from before the entry was hidden, so the store is asked too;
        // either one saying hidden is enough.
        const std::optional<ClipboardItem> stored = m_store->item(item.id());
        hidden = stored && stored->isHidden();
    }
    if (hidden && !hiddenItems().isItemUnlockedInSession(item.id()))
        return false;

    // The plain text setting does not reach images: they go out as text only when the caller asks
    // for it.
    const bool plain = asPlainText || (item.type() != ClipboardItemType::image && m_settings.pasteAsPlainTextByDefault());
    return writeItem(item, plain, hidden, true);
}

void ClipboardCoordinator::retakeClipboardOfGoneOwner(qint64 changeCount)
{
    // Only the copy the newest entry was made from: never one that was not kept, nor an older
    // entry in its place. A copy still being taken in goes back once it is kept.
    if (!m_newestCopy || m_newestCopy->changeCount != changeCount) {
        // Suppose the owner of copy 12 goes. If the newest kept copy is 11, copy 12 may still be
        // on its way in, so 12 is remembered; if it is 13, the report is out of date and nothing
        // is noted.
        if (!m_newestCopy || m_newestCopy->changeCount < changeCount)
            m_goneBeforeKept = changeCount;
        return;
    }
    m_goneBeforeKept.reset();
    const std::optional<ClipboardItem> item = entryOfGoneOwner(changeCount);
    if (!item)
        return;
    // Encoding a picture is too slow for this thread, so images take the asynchronous route; other
    // entries are written within this call.
    if (item->type() == ClipboardItemType::image) {
        retakeImage(*item, changeCount);
        return;
    }
    // What the clipboard held a moment ago goes back as it was kept, rich forms included and a
    // hidden entry marked as secret; nothing of the history is shown, so the lock does not apply.
    // The monitor ignores the write: no new copy. Still only over an empty clipboard: another
    // application may copy while the entry is prepared.
    writeItem(*item, false, item->isHidden(), false, changeCount + 1);
}

// Returns the entry only while the newest copy, the stored entry and the clipboard still fit
// together. The content hash catches an entry that kept its id but no longer holds what was
// copied.
std::optional<ClipboardItem> ClipboardCoordinator::entryOfGoneOwner(qint64 changeCount)
{
    if (!m_newestCopy || m_newestCopy->changeCount != changeCount)
        return std::nullopt;
    std::optional<ClipboardItem> item = m_store->item(m_newestCopy->itemID);
    if (!item || item->contentHash() != m_newestCopy->contentHash)
        return std::nullopt;
    // Nobody, this program included, wrote since the owner went.
    Pasteboard &board = pasteboard();
    // The owner going away counts as one change itself: a copy made at 12 leaves the clipboard at
    // 13. A count of 14 would mean that something was written since.
    if (board.changeCount() != changeCount + 1 || board.ownRepresentations())
        return std::nullopt;
    return item;
}

// Encodes on the capture image queue and writes on the main queue. The worker gets its own copy of
// the bytes and uses neither the store nor the coordinator; the lifetime token is tested on the
// main queue before this is used again.
void ClipboardCoordinator::retakeImage(const ClipboardItem &item, qint64 changeCount)
{
    const std::optional<QByteArray> stored = item.imageID() ? m_store->imageData(*item.imageID()) : std::nullopt;
    if (!stored)
        return;
    const std::weak_ptr<int> alive = m_lifetime;
    m_captureImageQueue.async([alive, this, stored = *stored, changeCount] {
        std::optional<QList<PasteboardRepresentation>> representations = imageRepresentations(stored);
        MainQueue::async([alive, this, representations = std::move(representations), changeCount]() mutable {
            if (alive.expired() || !representations)
                return;
            // Checked again: the entry or the clipboard may have changed meanwhile.
            const std::optional<ClipboardItem> entry = entryOfGoneOwner(changeCount);
            if (!entry)
                return;
            // The flag is read from the entry fetched just now, since it may have been hidden
            // while the picture was being encoded.
            if (entry->isHidden())
                representations->prepend(secretHint());
            writePrepared(std::move(*representations), changeCount + 1);
        });
    });
}

// With onlyAt the clipboard is cleared only if its count still has that value, and nullopt tells
// the caller that it was not taken. Callers treat the returned number as the count right after the
// clear and compare against it to notice another owner.
std::optional<qint64> ClipboardCoordinator::takeClipboard(Pasteboard &pasteboard, std::optional<qint64> onlyAt)
{
    if (onlyAt)
        return pasteboard.clearContentsIfUnchanged(*onlyAt);
    return pasteboard.clearContents();
}

// Builds the representations for the entry's type and passes them to writePrepared. For text and
// image entries a false returned before that point leaves the clipboard untouched.
// reportFileOutcome matters to file entries only.
bool ClipboardCoordinator::writeItem(const ClipboardItem &item, bool plain, bool hidden, bool reportFileOutcome,
                                     std::optional<qint64> onlyAt)
{
    Pasteboard &board = pasteboard();
    if (item.type() == ClipboardItemType::file)
        return writeFileReferences(item, board, hidden, reportFileOutcome, onlyAt);

    const bool isImage = item.type() == ClipboardItemType::image;

    // Everything is prepared before the clipboard is touched.
    QList<PasteboardRepresentation> representations;
    if (hidden)
        representations.append(secretHint());
    if (isImage && plain) {
        if (!item.supportsPlainTextPaste()) {
            toasts().show(L10n(QStringLiteral("clipboard.image_plain_unavailable"),
                               QStringLiteral("This image has no original file path to paste as text.")));
            return false;
        }
        // The dereference relies on supportsPlainTextPaste, tested above, to hold only for images
        // that have a file path.
        representations.append(stringRepresentation(*item.filePath()));
    } else if (isImage) {
        const std::optional<QByteArray> stored = item.imageID() ? m_store->imageData(*item.imageID()) : std::nullopt;
        const std::optional<QList<PasteboardRepresentation>> image = stored ? imageRepresentations(*stored) : std::nullopt;
        if (!image)
            return false;
        representations += *image;
    } else {
        representations += textRepresentations(item, plain);
    }
    return writePrepared(std::move(representations), onlyAt);
}

// Takes the clipboard, writes all representations in one go and checks the result. Each failure
// after the clear passes through ignoreFailedWrite, so that remains of the attempt are not
// captured as a new copy.
bool ClipboardCoordinator::writePrepared(QList<PasteboardRepresentation> representations, std::optional<qint64> onlyAt)
{
    Pasteboard &board = pasteboard();
    const std::optional<qint64> taken = takeClipboard(board, onlyAt);
    if (!taken)
        return false;
    const qint64 count = *taken;
    const QByteArray marker = makeExportMarker();
    representations.prepend({exportMarkerType, marker});
    // The marker with the rest, in the same turn as the clear: other clients see one change of
    // owner, and never a clipboard with the marker alone.
    if (board.changeCount() != count || !board.writeRepresentations(representations)) {
        // The marker may never have reached the clipboard here, so the count alone has to identify
        // the failed attempt.
        ignoreFailedWrite(board, count, std::nullopt);
        return false;
    }
    // Asks the clipboard what it really offers rather than trusting the list that was sent.
    if (!hasContentBeyondMarkers(board.types())) {
        ignoreFailedWrite(board, count, marker);
        return false;
    }
    if (finishExport(board, marker))
        return true;
    ignoreFailedWrite(board, count, marker);
    return false;
}

// Reads the count before and after the marker. Equal readings show that the marker belongs to that
// count and that no other owner came in between; only then are the receipt and the monitor given
// the number.
bool ClipboardCoordinator::finishExport(Pasteboard &pasteboard, const QByteArray &marker)
{
    const qint64 changeCount = pasteboard.changeCount();
    const std::optional<QByteArray> stored = pasteboard.data(exportMarkerType);
    if (!stored || *stored != marker)
        return false;
    if (pasteboard.changeCount() != changeCount)
        return false;
    m_lastExportReceipt = ExportReceipt{changeCount, marker};
    m_monitor->ignoreChangeCount(changeCount);
    return true;
}

// Lets the monitor skip the remains of a failed write, but only while the clipboard is still the
// one taken at changeCount. Without these checks a copy just made by another application could be
// ignored and missing from the history.
void ClipboardCoordinator::ignoreFailedWrite(Pasteboard &pasteboard, qint64 changeCount,
                                             const std::optional<QByteArray> &marker)
{
    if (pasteboard.changeCount() != changeCount)
        return;
    if (marker && pasteboard.data(exportMarkerType) != marker)
        return;
    // Compared again because the clipboard can change hands while the marker is being read.
    if (pasteboard.changeCount() != changeCount)
        return;
    m_monitor->ignoreChangeCount(changeCount);
}

// Writes those files of the entry that are still available and reports how many went out. With
// five references of which three are available, the result is partial(3, 5); with all five it is
// complete(5). If none is available the clipboard is not touched.
bool ClipboardCoordinator::writeFileReferences(const ClipboardItem &item, Pasteboard &pasteboard, bool concealed,
                                               bool reportOutcome, std::optional<qint64> onlyAt)
{
    // Holds the item by reference, which is fine as long as the lambda is used only within this
    // call.
    const auto report = [this, &item, reportOutcome](const FileExportResult &result) {
        if (reportOutcome)
            reportFileExport(item, result);
    };
    const QList<QUrl> urls = item.fileURLs();
    if (urls.isEmpty()) {
        report(FileExportResult::invalidReferences());
        return false;
    }
    const FileReferenceAvailability availability(urls);
    const QList<QUrl> &available = availability.available();
    if (available.isEmpty()) {
        report(FileExportResult::unavailable());
        return false;
    }

    // A clipboard that has moved past onlyAt is no failed export, so this return reports nothing.
    const std::optional<qint64> taken = takeClipboard(pasteboard, onlyAt);
    if (!taken)
        return false;
    const qint64 count = *taken;
    const QByteArray marker = makeExportMarker();
    if (pasteboard.changeCount() != count) {
        report(FileExportResult::writeFailed());
        return false;
    }
    // An unset callback is treated like one that returned false and ends in the failure report
    // below.
    if (writeFileObjects && writeFileObjects(available, pasteboard, marker, concealed)) {
        // Success of the callback is not enough: the URLs read back must equal the available ones,
        // in the same order, before the marker is checked.
        const std::optional<QList<QUrl>> written = pasteboard.fileURLs();
        if (written && *written == available) {
            if (finishExport(pasteboard, marker)) {
                report(availability.unavailable().isEmpty()
                           ? FileExportResult::complete(int(urls.size()))
                           : FileExportResult::partial(int(available.size()), int(urls.size())));
                return true;
            }
            report(FileExportResult::writeFailed());
            return false;
        }
    }
    ignoreFailedWrite(pasteboard, count, marker);
    report(FileExportResult::writeFailed());
    return false;
}

} // namespace vanto
