// app/Models: the history's values and the settings model: items and their texts, notices, size
// and localized texts, navigation state. May include app/Storage values, core, platform interfaces
// and base; the navigation state alone reaches app/Services for the hidden-item session it
// follows.

#pragma once

#include "app/Models/ClipboardItemType.h"
#include "app/Models/ClipboardText.h"
#include "app/Models/ClipboardTextFormats.h"
#include "app/Models/ClipboardTextPresentation.h"
#include "base/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace vanto {

// One entry of the clipboard history: a plain value copied freely between threads.
// Nothing of it is ever written to disk. The text and the file-reference text are kept as
// UTF-8, half the size of UTF-16 for the ASCII text most copies are, and shared between
// copies of the item.
class ClipboardItem {
public:
    ClipboardItem(QUuid id, ClipboardItemType type, std::optional<QString> textContent,
                  std::optional<QString> imageID, QString contentHash, QDateTime createdAt, qint64 byteSize,
                  bool isPinned, std::optional<QString> sourceAppBundleId, std::optional<QString> sourceAppName,
                  std::optional<QString> urlDomain, std::optional<QString> filePath,
                  std::optional<QString> colorHex, std::optional<QString> userNotes, bool isHidden,
                  std::optional<ClipboardTextFormats> textFormats);

    // Stored fields.
    const QUuid &id() const { return d->m_id; }
    ClipboardItemType type() const { return d->m_type; }
    // Decoded from the stored bytes on every call: read it once per use, not per character.
    std::optional<QString> textContent() const;
    // The stored text: UTF-8, except that a lone surrogate, which UTF-8 cannot express, is
    // kept as the three-byte form of its code unit, so that textContent() gives back
    // exactly the text assigned.
    const std::optional<QByteArray> &textContentUtf8() const { return d->m_textUtf8; }
    std::optional<ClipboardText> text() const
    {
        return d->m_textUtf8 ? std::optional(ClipboardText::fromStored(*d->m_textUtf8)) : std::nullopt;
    }
    const ClipboardTextPresentation &textPresentation() const { return d->m_textPresentation; }
    const std::optional<QString> &imageID() const { return d->m_imageID; }
    const QString &contentHash() const { return d->m_contentHash; }
    const QDateTime &createdAt() const { return d->m_createdAt; }
    qint64 byteSize() const { return d->m_byteSize; }
    bool isPinned() const { return d->m_isPinned; }
    const std::optional<QString> &sourceAppBundleId() const { return d->m_sourceAppBundleId; }
    const std::optional<QString> &sourceAppName() const { return d->m_sourceAppName; }
    const std::optional<QString> &urlDomain() const { return d->m_urlDomain; }
    // The file-reference text: kept as UTF-8 like the text, decoded on every call.
    std::optional<QString> filePath() const;
    const std::optional<QByteArray> &filePathUtf8() const { return d->m_filePathUtf8; }
    const std::optional<QString> &colorHex() const { return d->m_colorHex; }
    const std::optional<QString> &userNotes() const { return d->m_userNotes; }
    bool isHidden() const { return d->m_isHidden; }
    const std::optional<ClipboardTextFormats> &textFormats() const { return d->m_textFormats; }

    // Changeable fields. Assigning the text recomputes its presentation.
    void setTextContent(std::optional<QString> textContent);
    // Keeps the bytes as they are (shared): no copy of the text is made.
    void setText(const ClipboardText &text);
    // With its presentation computed elsewhere (off the main thread, for a large text).
    void setText(const ClipboardText &text, ClipboardTextPresentation presentation);
    void clearText();
    void setImageID(std::optional<QString> imageID) { d->m_imageID = std::move(imageID); }
    void setContentHash(QString contentHash) { d->m_contentHash = std::move(contentHash); }
    void setCreatedAt(QDateTime createdAt) { d->m_createdAt = std::move(createdAt); }
    void setByteSize(qint64 byteSize) { d->m_byteSize = byteSize; }
    void setIsPinned(bool isPinned) { d->m_isPinned = isPinned; }
    void setSourceAppBundleId(std::optional<QString> value) { d->m_sourceAppBundleId = std::move(value); }
    void setSourceAppName(std::optional<QString> value) { d->m_sourceAppName = std::move(value); }
    void setUrlDomain(std::optional<QString> value) { d->m_urlDomain = std::move(value); }
    void setFilePath(std::optional<QString> value);
    // Keeps the bytes as they are (shared), as setText() does: a long file list encoded off the
    // GUI thread is not encoded again.
    void setFilePathText(const ClipboardText &value);
    void setColorHex(std::optional<QString> value) { d->m_colorHex = std::move(value); }
    void setUserNotes(std::optional<QString> value) { d->m_userNotes = std::move(value); }
    void setIsHidden(bool isHidden) { d->m_isHidden = isHidden; }
    void setTextFormats(std::optional<ClipboardTextFormats> value) { d->m_textFormats = std::move(value); }

    // Derived texts, computed on each read.
    QString typeDisplayName() const;
    QString displayTitle() const;
    QString previewText() const;
    qint64 characterCount() const;
    QString formattedDate(const Clock &clock = Clock::system()) const;
    QString formattedSize() const;
    // Decoded once per stored file list and shared by the copies of the item.
    QList<QUrl> fileURLs() const;
    // Hands over the files as the capture worker already parsed them from this item's
    // file-reference text, so that fileURLs() need not parse a long list on the GUI thread.
    // Ignored when the list was parsed already.
    void adoptParsedFileURLs(const QList<QUrl> &urls) const;
    bool isFileBatch() const;
    QString fileBatchSummary() const;
    std::optional<QString> fileName() const;
    int fileCount() const;
    QString fileSubtitle() const;
    bool supportsPlainTextPaste() const;

    // What a file entry shows, from one decoding of its file list (each of the reads above
    // decodes it again): the display title of the entry when not hidden, its file subtitle and
    // the number of files.
    struct FileTexts {
        QString title;
        QString subtitle;
        int count = 0;
    };
    FileTexts fileTexts() const;

    // Content hashes: SHA-256 as 64 lower-case hex digits.
    static QString computeTextHash(const ClipboardText &text);
    // Bytes a text takes as the item stores it: UTF-8, a lone surrogate taking three.
    static qsizetype storedTextLength(QStringView text);
    static QString computeImageHash(const QByteArray &data);
    // Text and formats framed by their lengths ("3:abc-1:-1:-1:" for abc without formats).
    static QString computeFormattedTextHash(const ClipboardText &text, const ClipboardTextFormats &formats);

    // Items compare by their fields; copies of one item share a body and compare at once.
    friend bool operator==(const ClipboardItem &a, const ClipboardItem &b)
    {
        return a.d == b.d || static_cast<const Fields &>(*a.d) == static_cast<const Fields &>(*b.d);
    }

private:
    QString fileTitle(const QList<QUrl> &urls) const;
    QString fileSubtitle(const QList<QUrl> &urls) const;
    static QString batchSummary(const QList<QUrl> &urls);

    // The decoded file list, filled on first use (from any thread) and shared by every copy made
    // after the list was set; it is derived data, so two items compare equal whatever it holds.
    struct DecodedFileList {
        std::once_flag once;
        QList<QUrl> urls;
    };
    // A long list is freed off the thread that lets it go last: 100,000 URLs take the GUI thread
    // hundreds of milliseconds to free.
    static std::shared_ptr<DecodedFileList> newDecodedFileList();
    struct DecodedFileListHandle {
        std::shared_ptr<DecodedFileList> list = newDecodedFileList();
        friend bool operator==(const DecodedFileListHandle &, const DecodedFileListHandle &) { return true; }
    };
    QList<QUrl> decodeFileURLs() const;

    // Every copy of an item (the store's, the published list's, a view's) shares one body; a
    // setter detaches the copy it is called on. The cheap, usually differing fields come first,
    // so that two different items rarely reach the text when compared.
    struct Fields {
        QUuid m_id;
        ClipboardItemType m_type;
        QString m_contentHash;
        qint64 m_byteSize;
        bool m_isPinned;
        bool m_isHidden;
        QDateTime m_createdAt;
        std::optional<QByteArray> m_textUtf8;
        ClipboardTextPresentation m_textPresentation;
        std::optional<QString> m_imageID;
        std::optional<QString> m_sourceAppBundleId;
        std::optional<QString> m_sourceAppName;
        std::optional<QString> m_urlDomain;
        std::optional<QByteArray> m_filePathUtf8;
        DecodedFileListHandle m_decodedFiles;
        std::optional<QString> m_colorHex;
        std::optional<QString> m_userNotes;
        std::optional<ClipboardTextFormats> m_textFormats;

        friend bool operator==(const Fields &, const Fields &) = default;
    };
    struct Data : QSharedData, Fields {
        explicit Data(Fields fields)
            : Fields(std::move(fields))
        {
        }
    };
    QSharedDataPointer<Data> d;
};

} // namespace vanto
