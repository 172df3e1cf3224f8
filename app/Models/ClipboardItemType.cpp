/*
 * Maps each kind of history entry to a fixed raw string and back, and to a localized name for
 * display. One static array lists the kinds in order; the reverse lookup walks it and compares raw
 * values, so a kind left out of that array could be written as a raw value but not read back.
 */
#include "app/Models/ClipboardItemType.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

const std::array<ClipboardItemType, 5> &allClipboardItemTypes()
{
    static const std::array<ClipboardItemType, 5> all{ClipboardItemType::text, ClipboardItemType::image,
                                                      ClipboardItemType::link, ClipboardItemType::file,
                                                      ClipboardItemType::color};
    return all;
}

QString rawValue(ClipboardItemType type)
{
    switch (type) {
    case ClipboardItemType::text:
        return QStringLiteral("text");
    case ClipboardItemType::image:
        return QStringLiteral("image");
    case ClipboardItemType::link:
        return QStringLiteral("link");
    case ClipboardItemType::file:
        return QStringLiteral("file");
    case ClipboardItemType::color:
        return QStringLiteral("color");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a newly added kind.
    return {};
}

std::optional<ClipboardItemType> clipboardItemTypeFromRawValue(const QString &raw)
{
    for (ClipboardItemType type : allClipboardItemTypes()) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

QString displayName(ClipboardItemType type)
{
    switch (type) {
    case ClipboardItemType::text:
        return L10n(QStringLiteral("type.text"), QStringLiteral("Text"));
    case ClipboardItemType::image:
        return L10n(QStringLiteral("type.image"), QStringLiteral("Image"));
    case ClipboardItemType::link:
        return L10n(QStringLiteral("type.link"), QStringLiteral("Link"));
    case ClipboardItemType::file:
        return L10n(QStringLiteral("type.file"), QStringLiteral("File"));
    case ClipboardItemType::color:
        return L10n(QStringLiteral("type.color"), QStringLiteral("Color"));
    }
    return {};
}

} // namespace vanto
