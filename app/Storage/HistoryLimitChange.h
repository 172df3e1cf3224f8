#pragma once

#include <QtGlobal>

namespace vanto {

// What a new memory limit would do to the history, and on which revision that was
// computed; applying the limit with this revision fails if the history moved on.
struct HistoryLimitChange {
    qint64 removalCount = 0;
    quint64 revision = 0;

    friend bool operator==(const HistoryLimitChange &, const HistoryLimitChange &) = default;
};

} // namespace vanto
