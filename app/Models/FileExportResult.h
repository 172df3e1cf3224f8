#pragma once

#include <QString>

namespace vanto {

// The outcome of writing a file entry's files to the clipboard.
class FileExportResult {
public:
    enum class Kind { complete, partial, unavailable, invalidReferences, writeFailed };

    static FileExportResult complete(int count) { return FileExportResult(Kind::complete, count, count); }
    static FileExportResult partial(int copied, int total) { return FileExportResult(Kind::partial, copied, total); }
    static FileExportResult unavailable() { return FileExportResult(Kind::unavailable, 0, 0); }
    static FileExportResult invalidReferences() { return FileExportResult(Kind::invalidReferences, 0, 0); }
    static FileExportResult writeFailed() { return FileExportResult(Kind::writeFailed, 0, 0); }

    Kind kind() const { return m_kind; }
    // complete: the entry's file count.
    int count() const { return m_copied; }
    // partial: the files written and the entry's file count (both the count for complete).
    int copied() const { return m_copied; }
    int total() const { return m_total; }

    // The localized message, computed on each read.
    QString message() const;

    friend bool operator==(const FileExportResult &, const FileExportResult &) = default;

private:
    FileExportResult(Kind kind, int copied, int total)
        : m_kind(kind)
        , m_copied(copied)
        , m_total(total)
    {
    }

    Kind m_kind;
    int m_copied;
    int m_total;
};

} // namespace vanto
