#include "app/Models/MemorySizeFormatter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vanto {

namespace {

// Like printf's "%.Nf" in the C locale (round half to even on the exact binary value),
// whatever locale the process runs under.
QString fixed(double value, int decimals)
{
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

} // namespace

QString MemorySizeFormatter::string(qint64 byteCount)
{
    static const std::array<const char *, 7> units{"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    if (byteCount < 1024)
        return QString::number(std::max<qint64>(byteCount, 0)) + QStringLiteral(" B");
    double value = static_cast<double>(byteCount) / 1024.0;
    std::size_t unit = 1;
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    const bool whole = value >= 10.0 || std::round(value) == value;
    return fixed(value, whole ? 0 : 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace vanto
