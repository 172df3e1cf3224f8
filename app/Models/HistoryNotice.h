#pragma once

#include <QHashFunctions>
#include <QString>

namespace vanto {

// The persistent banner the history shows when the store refused to keep something.
enum class HistoryNotice { capacity, itemTooLarge, notesTooLarge, copiedResultNotSaved };

// The localized message of the notice.
QString message(HistoryNotice notice);

inline size_t qHash(HistoryNotice notice, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(notice), seed);
}

} // namespace vanto
