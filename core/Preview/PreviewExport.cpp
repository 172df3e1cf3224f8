/*
 * Turns previewed text or an image into bytes with a MIME type and file extension, and saves such
 * bytes to a path. Text keeps its HTML or RTF form where there is one and otherwise becomes UTF-8
 * plain text, while images are re-encoded as PNG.
 */
#include "core/Preview/PreviewExport.h"

#include "core/RichText/BoundedImageDecoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

namespace vanto {

PreviewExport PreviewExport::text(const PreviewTextContent &content)
{
    const PreviewTextContent::Document document = content.document(std::nullopt, QString());
    switch (document.kind) {
    case PreviewTextContent::Document::Kind::html:
        if (content.html)
            return {*content.html, QStringLiteral("text/html"), QStringLiteral("html")};
        // Without stored HTML the plain text is exported instead.
        break;
    case PreviewTextContent::Document::Kind::attributed:
        // Only RTF reads, and its stored bytes are what the source wrote.
        if (document.type == PreviewTextContent::DocumentType::rtf && content.rtf)
            return {*content.rtf, QStringLiteral("application/rtf"), QStringLiteral("rtf")};
        break;
    case PreviewTextContent::Document::Kind::plain:
        break;
    }
    return {content.plain.toUtf8(), QStringLiteral("text/plain"), QStringLiteral("txt")};
}

std::optional<PreviewExport> PreviewExport::image(const QByteArray &bytes)
{
    const BoundedImageDecoder::Result decoded = BoundedImageDecoder::decode(bytes);
    // Undecodable input gives no export rather than an empty one.
    if (decoded.status != BoundedImageDecoder::Status::decoded || decoded.image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(decoded.image))
        return std::nullopt;
    return PreviewExport{png, QStringLiteral("image/png"), QStringLiteral("png")};
}

Result<void, PreviewSaveError> PreviewExport::write(const QString &path, const std::function<bool()> &mayProceed) const
{
    // The check runs before the file is opened, so a refusal leaves the disk untouched; an empty
    // function counts as consent.
    if (mayProceed && !mayProceed())
        return Result<void, PreviewSaveError>::failure({PreviewSaveError::userCancelled, QString()});
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write counts as failure and skips commit. QSaveFile replaces the target only on
    // commit, so an existing file survives a failed save.
    ok = ok && file.write(data) == data.size();
    ok = ok && file.commit();
    if (!ok)
        return Result<void, PreviewSaveError>::failure({PreviewSaveError::writeFailed, file.errorString()});
    return Result<void, PreviewSaveError>::success();
}

} // namespace vanto
