#pragma once

#include "app/Models/ClipboardItem.h"

#include <QtGlobal>

#include <vector>

namespace vanto {

// One filtered, searched and sorted copy of the history, with the store's totals at the
// moment its records were copied.
struct HistorySnapshot {
    std::vector<ClipboardItem> items; // in display order
    qint64 totalCount = 0;            // every record in the store, filters and search not applied
    qint64 estimatedBytes = 0;
    qint64 limitBytes = 0;
};

} // namespace vanto
