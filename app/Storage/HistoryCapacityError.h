#pragma once

namespace vanto {

// Why the history store refused a change. Carries no message: callers turn it into the
// notice they show.
enum class HistoryCapacityError {
    itemTooLarge,     // the entry alone, or the changed text, does not fit under the limit
    protectedItems,   // evicting everything evictable would still not fit
    notesTooLarge,    // the changed note would take the history over its limit
    historyChanged,   // the expected content hash or revision no longer matches
    missingItem,      // the entry, its source entry or its image is not there as expected
    duplicateContent, // another entry already holds the new content
};

} // namespace vanto
