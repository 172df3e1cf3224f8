#pragma once

#include <QList>
#include <QUrl>

#include <functional>

namespace vanto {

// Splits the files of an entry into those that can still be read and those that cannot,
// each in input order.
class FileReferenceAvailability {
public:
    using Predicate = std::function<bool(const QUrl &)>;

    explicit FileReferenceAvailability(const QList<QUrl> &urls, const Predicate &isAvailable = isReadable);

    const QList<QUrl> &available() const { return m_available; }
    const QList<QUrl> &unavailable() const { return m_unavailable; }

    // A file or folder exists at the URL's path and the current user may read it.
    static bool isReadable(const QUrl &url);
    // How many times isReadable() has asked the file system in this process: each question may
    // wait on a slow disk, so views ask it of the files they need, and tests check that they do.
    static quint64 readableChecks();

    friend bool operator==(const FileReferenceAvailability &, const FileReferenceAvailability &) = default;

private:
    QList<QUrl> m_available;
    QList<QUrl> m_unavailable;
};

} // namespace vanto
