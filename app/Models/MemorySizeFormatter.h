#pragma once

#include <QString>
#include <QtGlobal>

namespace vanto {

// Byte counts as short texts with binary units: "1023 B", "1.5 KB", "128 MB".
class MemorySizeFormatter {
public:
    static QString string(qint64 byteCount);
};

} // namespace vanto
