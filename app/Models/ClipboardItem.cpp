#include "app/Models/ClipboardItem.h"

#include "app/Models/LocalizationManager.h"
#include "app/Models/MemorySizeFormatter.h"
#include "core/Models/FileReferenceCodec.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <cstring>

namespace vanto {

namespace {

QString trimmed(const QString &text)
{
    // QString::trimmed covers the white-space-and-newline set (Zs, Zl, Zp, controls 9-13, U+0085).
    return text.trimmed();
}

QString lastPathComponent(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    return path.section(QLatin1Char('/'), -1);
}

void feedFramed(QCryptographicHash &hash, const std::optional<QByteArray> &component)
{
    if (!component) {
        hash.addData(QByteArrayView("-1:"));
        return;
    }
    hash.addData(QByteArray::number(component->size()) + ':');
    hash.addData(*component);
}

// A lone surrogate takes three bytes, like any unit from U+0800.
qsizetype encodedLength(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype length = 0;
    qsizetype i = 0;
    while (i < size) {
        // ASCII four units at a time: most copied text is ASCII.
        if (i + 4 <= size) {
            quint64 word;
            std::memcpy(&word, units + i, sizeof word);
            if ((word & 0xFF80FF80FF80FF80ULL) == 0) {
                length += 4;
                i += 4;
                continue;
            }
        }
        const char16_t unit = units[i++];
        if (unit < 0x80)
            length += 1;
        else if (unit < 0x800)
            length += 2;
        else if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i])) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

// UTF-8 with lone surrogates kept (see textContentUtf8()), in a buffer of exactly its size:
// QString::toUtf8 would reserve three bytes per unit for good and turn a lone surrogate
// into '?'.
QByteArray encodeText(QStringView text)
{
    const qsizetype length = encodedLength(text);
    if (length == text.size())
        return text.toLatin1();
    QByteArray bytes(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t scalar = units[i];
        if (scalar < 0x80) {
            *out++ = static_cast<uchar>(scalar);
            continue;
        }
        if (scalar < 0x800) {
            *out++ = static_cast<uchar>(0xC0 | (scalar >> 6));
            *out++ = static_cast<uchar>(0x80 | (scalar & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            scalar = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
            *out++ = static_cast<uchar>(0xF0 | (scalar >> 18));
            *out++ = static_cast<uchar>(0x80 | ((scalar >> 12) & 0x3F));
        } else {
            *out++ = static_cast<uchar>(0xE0 | (scalar >> 12));
        }
        *out++ = static_cast<uchar>(0x80 | ((scalar >> 6) & 0x3F));
        *out++ = static_cast<uchar>(0x80 | (scalar & 0x3F));
    }
    return bytes;
}

// A lone surrogate as stored: 0xED and a second byte of 0xA0 to 0xBF, which valid UTF-8
// never holds (0xED leads only U+D000 to U+D7FF there, with second bytes up to 0x9F).
bool isStoredSurrogate(const char *bytes, qsizetype remaining)
{
    return remaining >= 3 && static_cast<uchar>(bytes[0]) == 0xED && (static_cast<uchar>(bytes[1]) & 0xE0) == 0xA0;
}

// QString::fromUtf8 would drop a leading U+FEFF as a byte-order mark.
QString fromUtf8KeepingBom(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

QString decodeText(const QByteArray &bytes)
{
    const char *const end = bytes.constData() + bytes.size();
    const auto nextSurrogate = [end](const char *from) -> const char * {
        while ((from = static_cast<const char *>(std::memchr(from, 0xED, static_cast<size_t>(end - from))))) {
            if (isStoredSurrogate(from, end - from))
                return from;
            ++from;
        }
        return nullptr;
    };
    const char *surrogate = nextSurrogate(bytes.constData());
    if (!surrogate)
        return fromUtf8KeepingBom(bytes.constData(), bytes.size());

    // Rare: the valid runs decoded by Qt, the surrogates between them by hand.
    QString text;
    text.reserve(bytes.size());
    const char *run = bytes.constData();
    for (; surrogate; surrogate = nextSurrogate(run)) {
        text += fromUtf8KeepingBom(run, surrogate - run);
        const auto second = static_cast<uchar>(surrogate[1]);
        const auto third = static_cast<uchar>(surrogate[2]);
        text += QChar(static_cast<char16_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F)));
        run = surrogate + 3;
    }
    text += fromUtf8KeepingBom(run, end - run);
    return text;
}

std::optional<QByteArray> encodeText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return encodeText(QStringView(*text));
}

} // namespace

ClipboardItem::ClipboardItem(QUuid id, ClipboardItemType type, std::optional<QString> textContent,
                             std::optional<QString> imageID, QString contentHash, QDateTime createdAt,
                             qint64 byteSize, bool isPinned, std::optional<QString> sourceAppBundleId,
                             std::optional<QString> sourceAppName, std::optional<QString> urlDomain,
                             std::optional<QString> filePath, std::optional<QString> colorHex,
                             std::optional<QString> userNotes, bool isHidden,
                             std::optional<ClipboardTextFormats> textFormats)
    : m_id(id)
    , m_type(type)
    , m_textUtf8(encodeText(textContent))
    , m_textPresentation(textContent)
    , m_imageID(std::move(imageID))
    , m_contentHash(std::move(contentHash))
    , m_createdAt(std::move(createdAt))
    , m_byteSize(byteSize)
    , m_isPinned(isPinned)
    , m_sourceAppBundleId(std::move(sourceAppBundleId))
    , m_sourceAppName(std::move(sourceAppName))
    , m_urlDomain(std::move(urlDomain))
    , m_filePathUtf8(encodeText(filePath))
    , m_colorHex(std::move(colorHex))
    , m_userNotes(std::move(userNotes))
    , m_isHidden(isHidden)
    , m_textFormats(std::move(textFormats))
{
}

std::optional<QString> ClipboardItem::textContent() const
{
    if (!m_textUtf8)
        return std::nullopt;
    return decodeText(*m_textUtf8);
}

std::optional<QString> ClipboardItem::filePath() const
{
    if (!m_filePathUtf8)
        return std::nullopt;
    return decodeText(*m_filePathUtf8);
}

void ClipboardItem::setFilePath(std::optional<QString> value)
{
    m_filePathUtf8 = encodeText(value);
    m_decodedFiles = {};
}

void ClipboardItem::setTextContent(std::optional<QString> textContent)
{
    m_textUtf8 = encodeText(textContent);
    m_textPresentation = ClipboardTextPresentation(textContent);
}

QString ClipboardItem::typeDisplayName() const
{
    return displayName(m_type);
}

QString ClipboardItem::displayTitle() const
{
    if (m_isHidden) {
        const QString note = trimmed(m_userNotes.value_or(QString()));
        if (!note.isEmpty())
            return note;
        return L10n(QStringLiteral("hidden.item"), QStringLiteral("Hidden Item"));
    }
    switch (m_type) {
    case ClipboardItemType::text:
        if (!m_textPresentation.preview().isEmpty())
            return m_textPresentation.preview();
        return typeDisplayName();
    case ClipboardItemType::image:
        if (m_textUtf8) {
            const QString text = trimmed(*textContent());
            if (!text.isEmpty())
                return text;
        }
        return typeDisplayName();
    case ClipboardItemType::link:
        if (m_textUtf8)
            return trimmed(*textContent());
        return typeDisplayName();
    case ClipboardItemType::file:
        return fileTitle(fileURLs());
    case ClipboardItemType::color:
        if (m_colorHex)
            return *m_colorHex;
        if (m_textUtf8)
            return *textContent();
        return typeDisplayName();
    }
    return typeDisplayName();
}

QString ClipboardItem::previewText() const
{
    if (m_isHidden)
        return QString(12, QChar(0x2022));
    return m_textPresentation.preview();
}

qint64 ClipboardItem::characterCount() const
{
    return m_isHidden ? 0 : m_textPresentation.characterCount();
}

QString ClipboardItem::formattedDate(const Clock &clock) const
{
    const double elapsed = static_cast<double>(m_createdAt.msecsTo(clock.now())) / 1000.0;
    if (elapsed < 30.0)
        return L10n(QStringLiteral("time.just_now"), QStringLiteral("Just now"));
    if (elapsed < 60.0)
        return QString::number(static_cast<qint64>(elapsed)) + QStringLiteral("s ago");
    if (elapsed < 3600.0)
        return QString::number(static_cast<qint64>(elapsed / 60.0)) + QStringLiteral("m ago");
    if (elapsed < 86400.0)
        return QString::number(static_cast<qint64>(elapsed / 3600.0)) + QStringLiteral("h ago");
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(m_createdAt.toLocalTime().date(), QStringLiteral("M/d/yy"));
}

QString ClipboardItem::formattedSize() const
{
    return MemorySizeFormatter::string(m_byteSize);
}

QList<QUrl> ClipboardItem::fileURLs() const
{
    DecodedFileList &decoded = *m_decodedFiles.list;
    std::call_once(decoded.once, [&] { decoded.urls = decodeFileURLs(); });
    return decoded.urls;
}

QList<QUrl> ClipboardItem::decodeFileURLs() const
{
    switch (m_type) {
    case ClipboardItemType::file:
        return FileReferenceCodec::decode(filePath());
    case ClipboardItemType::image:
        // The stored bytes hold a zero byte exactly where the path holds U+0000.
        if (m_filePathUtf8 && m_filePathUtf8->startsWith('/') && !m_filePathUtf8->contains('\0'))
            return {FileReferenceCodec::fileURL(*filePath())};
        return {};
    default:
        return {};
    }
}

bool ClipboardItem::isFileBatch() const
{
    return m_type == ClipboardItemType::file && fileURLs().size() > 1;
}

QString ClipboardItem::fileBatchSummary() const
{
    return batchSummary(fileURLs());
}

std::optional<QString> ClipboardItem::fileName() const
{
    const QList<QUrl> urls = fileURLs();
    if (m_type == ClipboardItemType::file && urls.size() > 1)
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
    const bool isBatch = m_type == ClipboardItemType::file && urls.size() > 1;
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
    if (m_textUtf8)
        return *textContent();
    return typeDisplayName();
}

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
    const QList<QUrl> urls = fileURLs();
    return {fileTitle(urls), fileSubtitle(urls), int(urls.size())};
}

bool ClipboardItem::supportsPlainTextPaste() const
{
    switch (m_type) {
    case ClipboardItemType::file:
        return false;
    case ClipboardItemType::image:
        return m_filePathUtf8 && !m_filePathUtf8->isEmpty();
    default:
        return true;
    }
}

QString ClipboardItem::computeTextHash(const QString &text)
{
    // Over the bytes the item keeps: QString::toUtf8() writes every lone surrogate as '?', which
    // would give two different texts one hash. Valid text encodes exactly as toUtf8() does.
    return QString::fromLatin1(QCryptographicHash::hash(encodeText(QStringView(text)), QCryptographicHash::Sha256).toHex());
}

QString ClipboardItem::computeImageHash(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString ClipboardItem::computeFormattedTextHash(const QString &text, const ClipboardTextFormats &formats)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    feedFramed(hash, encodeText(QStringView(text)));
    feedFramed(hash, formats.rtf);
    feedFramed(hash, formats.html);
    feedFramed(hash, formats.rtfd);
    return QString::fromLatin1(hash.result().toHex());
}

qsizetype ClipboardItem::storedTextLength(QStringView text)
{
    return encodedLength(text);
}

} // namespace vanto
