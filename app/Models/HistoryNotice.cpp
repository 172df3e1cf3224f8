/*
 * Maps each history notice to its localized banner text, with the English wording as the default.
 */
#include "app/Models/HistoryNotice.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

QString message(HistoryNotice notice)
{
    // The switch has no default label, so a compiler that checks enum switches can point out a
    // newly added notice without a text.
    switch (notice) {
    case HistoryNotice::capacity:
        return L10n(QStringLiteral("memory.history_full"),
                    QStringLiteral("History memory limit reached. No items can be removed automatically because "
                                   "they are pinned or hidden. Delete items or increase the memory limit to resume "
                                   "capture."));
    // Adjacent string literals are joined into one text, so each piece must keep its trailing
    // space.
    case HistoryNotice::itemTooLarge:
        return L10n(QStringLiteral("memory.item_too_large"),
                    QStringLiteral("This item is too large for the history memory limit. It was not saved. Your "
                                   "existing history is unchanged."));
    case HistoryNotice::notesTooLarge:
        return L10n(QStringLiteral("memory.notes_too_large"),
                    QStringLiteral("The note exceeds the history memory limit. The previous note has been kept."));
    case HistoryNotice::copiedResultNotSaved:
        return L10n(QStringLiteral("preview.history_copy_failed"),
                    QStringLiteral("Copied to clipboard, but the result could not be added to history. Your existing "
                                   "items have been kept. Check the history memory limit and try again."));
    }
    // Only a value outside the enumerators gets here, and it yields an empty text.
    return {};
}

} // namespace vanto
