#pragma once

#include "base/Result.h"
#include "core/RichText/PreviewTextContent.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vanto {

// A failed save. The user-cancelled code also reports a refused permission check.
struct PreviewSaveError {
    static constexpr int userCancelled = 3072;
    static constexpr int writeFailed = 512;
    int code = 0;
    QString message;
    bool isUserCancelled() const { return code == userCancelled; }
};

// What a save writes: the bytes of one file, their MIME type and the file name extension.
// (RTFD never reads here, so no export is a file package.)
struct PreviewExport {
    QByteArray data;
    QString contentType;
    QString fileExtension;

    // Stored HTML or RTF bytes unchanged when that form is what the content shows, else the
    // plain text as UTF-8. Never cut. Pure: may run on any thread.
    static PreviewExport text(const PreviewTextContent &content);
    // The image as PNG; none when the bytes are not an image. Pure: may run on any thread.
    static std::optional<PreviewExport> image(const QByteArray &bytes);

    // Asks `mayProceed` first (false: user-cancelled, nothing written), then replaces the file
    // at `path` whole or not at all.
    Result<void, PreviewSaveError> write(const QString &path, const std::function<bool()> &mayProceed) const;
};

} // namespace vanto
