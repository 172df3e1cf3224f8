/*
 * Implements a clipboard entry whose text and file path are kept as encoded bytes and decoded on
 * request, while the text's preview and character count come from a presentation stored beside it.
 * File titles, subtitles and batch summaries start from one URL list, decoded from the path on
 * first use and dropped when the path is replaced. For a hidden entry the title and preview give a
 * note, a placeholder or a mask instead of the content. The hash functions work on their arguments
 * alone; setting a text does not refresh the stored hash.
 */
#include "app/Models/ClipboardItem.h"

#include "app/Models/LocalizationManager.h"
#include "app/Models/MemorySizeFormatter.h"
#include "base/LongJobPool.h"
#include "core/Models/FileReferenceCodec.h"

#include <QFileInfo>
#include <QLocale>

#include <openssl/evp.h>

#include <memory>

namespace vanto {

namespace {

QString trimmed(const QString &text)
{
    // QString::trimmed covers the white-space-and-newline set (Zs, Zl, Zp, controls 9-13, U+0085).
    return text.trimmed();
}

// Trailing slashes go first because the last section would otherwise be empty: "/tmp/docs/" gives
// "docs". A URL that is not a local file has an empty local path and gives an empty name.
QString lastPathComponent(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The root has to be returned as it is, since splitting "/" leaves an empty name.
    if (path == QLatin1String("/"))
        return path;
    return path.section(QLatin1Char('/'), -1);
}

// SHA-256 by libcrypto, which uses the processor's SHA instructions where it has them: several
// times faster than QCryptographicHash, and a large copy is hashed once per capture.
class ContentDigest {
public:
    ContentDigest() { EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr); }
    void add(QByteArrayView bytes) { EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size())); }
    // Finishes the digest, so nothing may be added and no second result taken afterwards.
    QByteArray result()
    {
        // The buffer has room for libcrypto's largest digest; the final call reports the real
        // length, 32 bytes for SHA-256, and the rest is cut off.
        QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
        digest.truncate(length);
        return digest;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

QString hexDigest(QByteArrayView bytes)
{
    ContentDigest digest;
    digest.add(bytes);
    return QString::fromLatin1(digest.result().toHex());
}

// Puts the byte count and a colon before the bytes, which makes the borders between components
// part of the hash: "ab" then "c" feeds "2:ab1:c", but "a" then "bc" feeds "1:a2:bc".
void feedFramed(ContentDigest &hash, QByteArrayView component)
{
    hash.add(QByteArray::number(component.size()) + ':');
    hash.add(component);
}

void feedFramed(ContentDigest &hash, const std::optional<QByteArray> &component)
{
    // An absent component needs its own mark: an empty one feeds "0:", and no real size is -1.
    if (!component) {
        hash.add("-1:");
        return;
    }
    feedFramed(hash, QByteArrayView(*component));
}

QString decodeText(const QByteArray &bytes)
{
    return ClipboardText::decode(bytes);
}

// Keeps absent text apart from empty text: nullopt stays nullopt, while an empty string is stored
// as a present value.
std::optional<QByteArray> encodeText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return ClipboardText::encode(*text);
}

} // namespace

ClipboardItem::ClipboardItem(QUuid id, ClipboardItemType type, std::optional<QString> textContent,
                             std::optional<QString> imageID, QString contentHash, QDateTime createdAt,
                             qint64 byteSize, bool isPinned, std::optional<QString> sourceAppBundleId,
                             std::optional<QString> sourceAppName, std::optional<QString> urlDomain,
                             std::optional<QString> filePath, std::optional<QString> colorHex,
                             std::optional<QString> userNotes, bool isHidden,
                             std::optional<ClipboardTextFormats> textFormats)
{
    Fields fields{};
    fields.m_id = id;
    fields.m_type = type;
    fields.m_contentHash = std::move(contentHash);
    fields.m_byteSize = byteSize;
    fields.m_isPinned = isPinned;
    fields.m_isHidden = isHidden;
    fields.m_createdAt = std::move(createdAt);
    fields.m_textUtf8 = encodeText(textContent);
    // The presentation is built from the encoded bytes, not from the argument, so the preview and
    // count describe what textContent() will decode.
    if (fields.m_textUtf8)
        fields.m_textPresentation = ClipboardTextPresentation(ClipboardText::fromStored(*fields.m_textUtf8));
    fields.m_imageID = std::move(imageID);
    fields.m_sourceAppBundleId = std::move(sourceAppBundleId);
    fields.m_sourceAppName = std::move(sourceAppName);
    fields.m_urlDomain = std::move(urlDomain);
    fields.m_filePathUtf8 = encodeText(filePath);
    fields.m_colorHex = std::move(colorHex);
    fields.m_userNotes = std::move(userNotes);
    fields.m_textFormats = std::move(textFormats);
    d = new Data(std::move(fields));
}

std::optional<QString> ClipboardItem::textContent() const
{
    if (!d->m_textUtf8)
        return std::nullopt;
    return decodeText(*d->m_textUtf8);
}

std::optional<QString> ClipboardItem::filePath() const
{
    if (!d->m_filePathUtf8)
        return std::nullopt;
    return decodeText(*d->m_filePathUtf8);
}

// Replaces the holder of the decoded URLs along with the bytes. Its once flag cannot be armed
// again, so a kept holder would leave fileURLs() answering for the old path.
void ClipboardItem::setFilePath(std::optional<QString> value)
{
    d->m_filePathUtf8 = encodeText(value);
    d->m_decodedFiles = {};
}

void ClipboardItem::setFilePathText(const ClipboardText &value)
{
    d->m_filePathUtf8 = value.utf8();
    d->m_decodedFiles = {};
}

void ClipboardItem::setTextContent(std::optional<QString> textContent)
{
    if (textContent)
        setText(ClipboardText(*textContent));
    else
        clearText();
}

void ClipboardItem::setText(const ClipboardText &text)
{
    setText(text, ClipboardTextPresentation(text));
}

// The presentation must belong to the same text: nothing here compares them, and previewText() and
// characterCount() read the presentation alone. The content hash, byte size and rich formats stay
// as they were.
void ClipboardItem::setText(const ClipboardText &text, ClipboardTextPresentation presentation)
{
    d->m_textUtf8 = text.utf8();
    d->m_textPresentation = std::move(presentation);
}

void ClipboardItem::clearText()
{
    d->m_textUtf8.reset();
    // Without this reset previewText() would go on returning the preview of the removed text.
    d->m_textPresentation = ClipboardTextPresentation();
}

QString ClipboardItem::typeDisplayName() const
{
    return displayName(d->m_type);
}

QString ClipboardItem::displayTitle() const
{
    // Returns before the type is looked at, so a hidden item's title can only be the user's note
    // or the placeholder; a note of nothing but white space counts as none.
    if (d->m_isHidden) {
        const QString note = trimmed(d->m_userNotes.value_or(QString()));
        if (!note.isEmpty())
            return note;
        return L10n(QStringLiteral("hidden.item"), QStringLiteral("Hidden Item"));
    }
    switch (d->m_type) {
    case ClipboardItemType::text:
        if (!d->m_textPresentation.preview().isEmpty())
            return d->m_textPresentation.preview();
        return typeDisplayName();
    case ClipboardItemType::image:
        // Text stored with an image is its title only if something remains after trimming. A
        // link's text, below, is returned even when trimming empties it.
        if (d->m_textUtf8) {
            const QString text = trimmed(*textContent());
            if (!text.isEmpty())
                return text;
        }
        return typeDisplayName();
    case ClipboardItemType::link:
        if (d->m_textUtf8)
            return trimmed(*textContent());
        return typeDisplayName();
    case ClipboardItemType::file:
        return fileTitle(fileURLs());
    case ClipboardItemType::color:
        if (d->m_colorHex)
            return *d->m_colorHex;
        if (d->m_textUtf8)
            return *textContent();
        return typeDisplayName();
    }
    return typeDisplayName();
}

QString ClipboardItem::previewText() const
{
    // Twelve bullets whatever the length of the text, so the mask does not reveal it;
    // characterCount() likewise answers 0.
    if (d->m_isHidden)
        return QString(12, QChar(0x2022));
    return d->m_textPresentation.preview();
}

qint64 ClipboardItem::characterCount() const
{
    return d->m_isHidden ? 0 : d->m_textPresentation.characterCount();
}

// Takes the first limit the age lies below and drops fractions: 45 s gives "45s ago", 90 s gives
// "1m ago" and 7199 s gives "1h ago". A creation time ahead of the clock makes the age negative
// and reads "Just now".
QString ClipboardItem::formattedDate(const Clock &clock) const
{
    const double elapsed = static_cast<double>(d->m_createdAt.msecsTo(clock.now())) / 1000.0;
    if (elapsed < 30.0)
        return L10n(QStringLiteral("time.just_now"), QStringLiteral("Just now"));
    if (elapsed < 60.0)
        return QString::number(static_cast<qint64>(elapsed)) + QStringLiteral("s ago");
    if (elapsed < 3600.0)
        return QString::number(static_cast<qint64>(elapsed / 60.0)) + QStringLiteral("m ago");
    if (elapsed < 86400.0)
        return QString::number(static_cast<qint64>(elapsed / 3600.0)) + QStringLiteral("h ago");
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(d->m_createdAt.toLocalTime().date(), QStringLiteral("M/d/yy"));
}

QString ClipboardItem::formattedSize() const
{
    return MemorySizeFormatter::string(d->m_byteSize);
}

std::shared_ptr<ClipboardItem::DecodedFileList> ClipboardItem::newDecodedFileList()
{
    // Below this many URLs the freeing is quicker than handing it over.
    constexpr qsizetype freedHere = 2000;
    // The deleter runs when the last reference goes. From 2000 URLs on it passes the raw pointer
    // to a pool job, which then owns the list and frees it away from the releasing thread.
    return std::shared_ptr<DecodedFileList>(new DecodedFileList, [](DecodedFileList *list) {
        if (list->urls.size() < freedHere) {
            delete list;
            return;
        }
        LongJobPool::shared().start([list] { delete list; });
    });
}

// The first call decodes and later ones return the kept list; threads arriving during the first
// decoding wait for it.
QList<QUrl> ClipboardItem::fileURLs() const
{
    DecodedFileList &decoded = *d->m_decodedFiles.list;
    std::call_once(decoded.once, [&] { decoded.urls = decodeFileURLs(); });
    return decoded.urls;
}

// Uses the same once flag as fileURLs(), so whichever runs first settles the list, and URLs handed
// over after a decoding are ignored. They must match the stored path, which is not compared here.
void ClipboardItem::adoptParsedFileURLs(const QList<QUrl> &urls) const
{
    DecodedFileList &decoded = *d->m_decodedFiles.list;
    std::call_once(decoded.once, [&] { decoded.urls = urls; });
}

// Runs inside the call_once of fileURLs() and so must not call that method or anything built on
// it: entering the same flag again would never finish.
QList<QUrl> ClipboardItem::decodeFileURLs() const
{
    switch (d->m_type) {
    case ClipboardItemType::file:
        return FileReferenceCodec::decode(filePath());
    case ClipboardItemType::image:
        // The stored bytes hold a zero byte exactly where the path holds U+0000.
        if (d->m_filePathUtf8 && d->m_filePathUtf8->startsWith('/') && !d->m_filePathUtf8->contains('\0'))
            return {FileReferenceCodec::fileURL(*filePath())};
        return {};
    default:
        return {};
    }
}

bool ClipboardItem::isFileBatch() const
{
    return d->m_type == ClipboardItemType::file && fileURLs().size() > 1;
}

QString ClipboardItem::fileBatchSummary() const
{
    return batchSummary(fileURLs());
}

std::optional<QString> ClipboardItem::fileName() const
{
    const QList<QUrl> urls = fileURLs();
    // Only a file item can be a batch; otherwise the first URL gives the name, and no URL gives
    // nullopt instead of the fallbacks of fileTitle().
    if (d->m_type == ClipboardItemType::file && urls.size() > 1)
        return batchSummary(urls);
    if (urls.isEmpty())
        return std::nullopt;
    return lastPathComponent(urls.constFirst());
}

int ClipboardItem::fileCount() const
{
    return static_cast<int>(fileURLs().size());
}

QString ClipboardItem::fileSubtitle() const
{
    return fileSubtitle(fileURLs());
}

QString ClipboardItem::fileSubtitle(const QList<QUrl> &urls) const
{
    const bool isBatch = d->m_type == ClipboardItemType::file && urls.size() > 1;
    if (isBatch) {
        return L10nFormat(QStringLiteral("files.batch_size"), QStringLiteral("%d files · %@"), int(urls.size()),
                          formattedSize());
    }
    QString word;
    if (!urls.isEmpty()) {
        const QString name = lastPathComponent(urls.constFirst());
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A leading dot names a hidden file, not an extension.
        if (dot > 0)
            word = name.mid(dot + 1).toUpper();
    }
    // Reached with no word for no URL, for names such as "README" or ".profile", and for a name
    // ending in a dot; "a.tar.gz" arrives here as "GZ".
    if (word.isEmpty())
        word = displayName(ClipboardItemType::file);
    return word + QStringLiteral(" · ") + formattedSize();
}

QString ClipboardItem::fileTitle(const QList<QUrl> &urls) const
{
    if (urls.size() > 1)
        return batchSummary(urls);
    if (!urls.isEmpty())
        return lastPathComponent(urls.constFirst());
    if (d->m_textUtf8)
        return *textContent();
    return typeDisplayName();
}

// Names at most three files but reports the full count: two files list as "a, b", five as "a, b,
// c…".
QString ClipboardItem::batchSummary(const QList<QUrl> &urls)
{
    const qsizetype count = urls.size();
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, 3); ++i)
        names.append(lastPathComponent(urls.at(i)));
    QString joined = names.join(QStringLiteral(", "));
    if (count >= 4)
        joined.append(QChar(0x2026));
    return L10nFormat(QStringLiteral("files.batch_summary"), QStringLiteral("%d files (%@)"), count, joined);
}

ClipboardItem::FileTexts ClipboardItem::fileTexts() const
{
    // One list feeds all three values, so title, subtitle and count agree.
    const QList<QUrl> urls = fileURLs();
    return {fileTitle(urls), fileSubtitle(urls), int(urls.size())};
}

bool ClipboardItem::supportsPlainTextPaste() const
{
    switch (d->m_type) {
    case ClipboardItemType::file:
        return false;
    case ClipboardItemType::image:
        // An image qualifies through its stored path, not its text; an empty path counts as none.
        return d->m_filePathUtf8 && !d->m_filePathUtf8->isEmpty();
    default:
        return true;
    }
}

QString ClipboardItem::computeTextHash(const ClipboardText &text)
{
    // Over the bytes the item keeps: QString::toUtf8() writes every lone surrogate as '?', which
    // would give two different texts one hash. Valid text encodes exactly as toUtf8() does.
    return hexDigest(text.utf8());
}

QString ClipboardItem::computeImageHash(const QByteArray &data)
{
    return hexDigest(data);
}

// The order and framing of the parts belong to the hash, so changing either stops new hashes from
// matching earlier ones. Even without formats the result differs from computeTextHash(): "abc" is
// fed as "3:abc-1:-1:-1:".
QString ClipboardItem::computeFormattedTextHash(const ClipboardText &text, const ClipboardTextFormats &formats)
{
    ContentDigest hash;
    feedFramed(hash, QByteArrayView(text.utf8()));
    feedFramed(hash, formats.rtf);
    feedFramed(hash, formats.html);
    feedFramed(hash, formats.rtfd);
    return QString::fromLatin1(hash.result().toHex());
}

qsizetype ClipboardItem::storedTextLength(QStringView text)
{
    return ClipboardText::encodedLength(text);
}

} // namespace vanto
