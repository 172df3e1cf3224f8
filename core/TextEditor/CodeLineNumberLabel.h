#pragma once

#include <QtGlobal>

namespace vanto {

// A number the line ruler draws: one per logical line, beside its first row.
struct CodeLineNumberLabel {
    qsizetype number = 0; // 1-based
    qreal y = 0;          // top of the number in the view's viewport coordinates
    friend bool operator==(const CodeLineNumberLabel &, const CodeLineNumberLabel &) = default;
};

} // namespace vanto
