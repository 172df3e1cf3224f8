/*
 * Lists the ways a paste can end and gives each a text name spelled like its enumerator; a new
 * outcome needs an entry in both the enum and the switch.
 */
#pragma once

#include <QString>

namespace vanto {

// The outcome of one paste into the previous application.
enum class PasteResult {
    completed,
    permissionDenied,
    cancelled,
    targetUnavailable,
    eventCreationFailed,
};

inline QString pasteResultName(PasteResult result)
{
    switch (result) {
    case PasteResult::completed: return QStringLiteral("completed");
    case PasteResult::permissionDenied: return QStringLiteral("permissionDenied");
    case PasteResult::cancelled: return QStringLiteral("cancelled");
    case PasteResult::targetUnavailable: return QStringLiteral("targetUnavailable");
    case PasteResult::eventCreationFailed: return QStringLiteral("eventCreationFailed");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the name
    // is then empty.
    return {};
}

} // namespace vanto
