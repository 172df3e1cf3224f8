// core/Models: file references and the protected-application catalogue. May include platform
// interfaces and base.

#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vanto {

// The text under which a file entry keeps the absolute paths of its files: the paths
// joined by line feeds, or, when a path holds a line feed, a versioned JSON array.
class FileReferenceCodec {
public:
    static inline const QString jsonPrefix = QStringLiteral("nimbra:file-paths:v1:");

    static QString encode(const QList<QUrl> &urls);
    // All or nothing: any invalid text or any path that is not absolute or holds a NUL
    // gives the empty list.
    static QList<QUrl> decode(const std::optional<QString> &text);
    // How many times decode() has run in this process: a long list takes a while to decode,
    // so views keep what they need of it, and tests check that they do.
    static quint64 decodeCount();

    // The file URL of an absolute path. Extra leading slashes are dropped first: Linux reads
    // them as one, while a URL would take "//name/..." for a host and "///..." for nothing.
    static QUrl fileURL(const QString &absolutePath);
};

} // namespace vanto
