#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace vanto {

// The kind of a history entry. Its raw value, together with the content hash, is the
// store's deduplication key.
enum class ClipboardItemType { text, image, link, file, color };

// All kinds, in display order.
const std::array<ClipboardItemType, 5> &allClipboardItemTypes();

// "text", "image", "link", "file", "color".
QString rawValue(ClipboardItemType type);

// The kind for one of the five exact raw values (case-sensitive), else nothing.
std::optional<ClipboardItemType> clipboardItemTypeFromRawValue(const QString &raw);

// Localized display name ("Text", "Image", ...).
QString displayName(ClipboardItemType type);

inline size_t qHash(ClipboardItemType type, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(type), seed);
}

} // namespace vanto
