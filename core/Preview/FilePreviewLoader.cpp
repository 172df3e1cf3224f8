/*
 * Turns a path into something a preview can show: a scaled image, the start of a text, or a card
 * that describes the entry. One content object is filled in stages and returned as far as it got,
 * so a failure before the type is known leaves the default kind, and a later one leaves a card.
 * Folders and special files branch off before anything is opened; regular files are judged by name
 * and first bytes. The caller's callback is polled between the costly steps to stop early.
 */
#include "core/Preview/FilePreviewLoader.h"

#include "core/Preview/ImageDecodeLimits.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vanto::FilePreviewLoader {

namespace {

QString specialFileType(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    return QStringLiteral("application/octet-stream");
}

void describe(FilePreviewContent &content, const QMimeType &type)
{
    content.typeName = type.comment().isEmpty() ? type.name() : type.comment();
    content.iconName = type.iconName();
    content.genericIconName = type.genericIconName();
}

bool isTextLike(const QMimeType &type)
{
    // HTML, SVG, source code and the other kinds of plain text all inherit from it.
    return type.inherits(QStringLiteral("text/plain"));
}

// Image types that are also text, such as SVG, are left to the text branch.
bool isDecodableImage(const QMimeType &type)
{
    if (!type.name().startsWith(QLatin1String("image/")) || isTextLike(type))
        return false;
    return QImageReader::supportedMimeTypes().contains(type.name().toLatin1());
}

// Only ever shrinks. The lower bound of 1 matters for extreme shapes: 10000 x 1 within 100 x 100
// would scale to 100 x 0.
QSize fitted(const QSize &size, const QSize &bounds)
{
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// An empty callback means the load is never abandoned.
bool leftOff(const Abandoned &abandoned)
{
    return abandoned && abandoned();
}

// Counts direct entries only, hidden ones included. The limit itself is still an exact count; one
// entry more sets moreEntries and ends the walk, so a huge folder costs no more. When abandoned,
// the count is partial.
FilePreviewContent folderCard(FilePreviewContent content, const QString &path, const Abandoned &abandoned)
{
    static const QMimeDatabase types;
    content.kind = FilePreviewContent::Kind::card;
    content.folder = true;
    describe(content, types.mimeTypeForName(QStringLiteral("inode/directory")));
    int count = 0;
    QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (!leftOff(abandoned) && entries.hasNext()) {
        entries.next();
        if (count == folderEntryLimit) {
            content.moreEntries = true;
            break;
        }
        ++count;
    }
    content.entries = count;
    return content;
}

} // namespace

FilePreviewContent load(const QString &path, const QSize &pixelSize, const Abandoned &abandoned)
{
    FilePreviewContent content;
    if (leftOff(abandoned))
        return content;
    static const QMimeDatabase types;
    const QFileInfo info(path);
    content.name = info.fileName();

    const QByteArray native = QFile::encodeName(path);
    // stat follows symbolic links, so a link is shown as what it points to, and a dangling one
    // returns with just the name.
    struct stat status {};
    if (path.isEmpty() || ::stat(native.constData(), &status) != 0)
        return content;
    content.modified = info.lastModified();
    if (leftOff(abandoned))
        return content;
    if (S_ISDIR(status.st_mode))
        return folderCard(content, path, abandoned);
    if (!S_ISREG(status.st_mode)) {
        // Opening a FIFO or a device could block or change it.
        content.kind = FilePreviewContent::Kind::card;
        describe(content, types.mimeTypeForName(specialFileType(status.st_mode)));
        return content;
    }

    // Opened without blocking and checked again: the path may have been swapped meanwhile.
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return content;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        content.kind = FilePreviewContent::Kind::card;
        describe(content, types.mimeTypeForName(specialFileType(status.st_mode)));
        return content;
    }
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it on every return below; until
    // then each exit has to close it by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return content;
    }
    content.size = qint64(status.st_size);

    // The one byte beyond the limit is there to tell a longer file from one that fits exactly.
    const QByteArray head = file.read(textByteLimit + 1);
    if (file.error() != QFileDevice::NoError || leftOff(abandoned))
        return content;
    const QMimeType type = types.mimeTypeForFileNameAndData(content.name, head);
    describe(content, type);
    // From here on the card is the fallback: each early return below still shows type and size.
    content.kind = FilePreviewContent::Kind::card;

    if (isDecodableImage(type)) {
        // The read above moved the file position, and the image reader has to start at the header.
        if (leftOff(abandoned) || !file.seek(0))
            return content;
        ImageDecodeLimits::install();
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        // Some formats give no size up front; those are decoded whole and scaled only afterwards.
        const QSize size = reader.size();
        if (size.isValid()) {
            // Refused on the header's word, before any pixel is decoded.
            if (!ImageDecodeLimits::acceptsSize(size.width(), size.height()))
                return content;
            const QSize target = fitted(size, pixelSize);
            if (target != size)
                reader.setScaledSize(target);
        }
        // An animated image gives its first frame.
        QImage image = reader.read();
        if (image.isNull() || leftOff(abandoned))
            return content;
        // Fitted again because the header's size is the one before the automatic rotation. With
        // bounds of 800 x 400, a 4000 x 3000 picture is decoded at 533 x 400, turns into 400 x 533
        // when rotated a quarter, and ends at 300 x 400.
        const QSize target = fitted(image.size(), pixelSize);
        if (target != image.size())
            image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        content.image = image;
        content.kind = FilePreviewContent::Kind::image;
        return content;
    }

    if (isTextLike(type)) {
        QByteArray bytes = head;
        content.truncated = bytes.size() > textByteLimit;
        bytes.truncate(textByteLimit);
        // A character cut at the limit stays pending in the decoder, not an error.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        // Text that is not valid UTF-8 stays a card rather than being shown with replacement
        // characters.
        if (decoder.hasError())
            return content;
        content.text = std::move(text);
        content.kind = FilePreviewContent::Kind::text;
    }
    return content;
}

} // namespace vanto::FilePreviewLoader
