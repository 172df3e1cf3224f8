/*
 * Sorts URLs into readable and unreadable lists by asking a predicate once for each, the default
 * being a file-system check that counts its own runs.
 */
#include "core/Models/FileReferenceAvailability.h"

#include <QFile>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace vanto {

namespace {

std::atomic<quint64> readableCheckCount{0};

} // namespace

FileReferenceAvailability::FileReferenceAvailability(const QList<QUrl> &urls, const Predicate &isAvailable)
{
    for (const QUrl &url : urls)
        (isAvailable(url) ? m_available : m_unavailable).append(url);
}

bool FileReferenceAvailability::isReadable(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    if (path.isEmpty() || path.contains('\0'))
        return false;
    // Counted past the early returns, so a remote URL or an empty path, which never reaches the
    // disk, leaves the number unchanged.
    readableCheckCount.fetch_add(1, std::memory_order_relaxed);
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return false;
    return ::access(path.constData(), R_OK) == 0;
}

quint64 FileReferenceAvailability::readableChecks()
{
    return readableCheckCount.load(std::memory_order_relaxed);
}

} // namespace vanto
