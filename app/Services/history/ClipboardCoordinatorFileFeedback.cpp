/*
 * Reports the outcome of a file export. reportFileExport() records the result and toasts failures;
 * showFileCopyFeedback() uses that record to toast the success of a copy, so it has to run after
 * the export was reported.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "app/Services/history/ClipboardManager.h"
#include "core/Services/CaptureToastCenter.h"

namespace vanto {

void ClipboardCoordinator::reportFileExport(const ClipboardItem &item, const FileExportResult &result)
{
    const FileExportNotice notice{item.id(), result};
    m_lastFileExportNotice = notice;
    if (m_manager)
        m_manager->setFileExportNotice(notice);
    // Successes are toasted only by a copy (showFileCopyFeedback); a paste shows none.
    switch (result.kind()) {
    case FileExportResult::Kind::unavailable:
    case FileExportResult::Kind::invalidReferences:
    case FileExportResult::Kind::writeFailed:
        toasts().show(result.message());
        break;
    case FileExportResult::Kind::complete:
    case FileExportResult::Kind::partial:
        break;
    }
}

void ClipboardCoordinator::showFileCopyFeedback(const ClipboardItem &item, bool copied)
{
    // A failed copy was already toasted by reportFileExport(). Comparing ids keeps the notice of
    // an earlier entry from being shown for this one.
    if (!copied || item.type() != ClipboardItemType::file || !m_lastFileExportNotice
        || m_lastFileExportNotice->itemID != item.id())
        return;
    toasts().show(m_lastFileExportNotice->result.message());
}

} // namespace vanto
