#pragma once

#include "app/Models/FileExportResult.h"

#include <QUuid>

namespace vanto {

// A file-export outcome together with the entry it belongs to, so that it shows beside that entry only.
struct FileExportNotice {
    QUuid itemID;
    FileExportResult result;

    friend bool operator==(const FileExportNotice &, const FileExportNotice &) = default;
};

} // namespace vanto
