/*
 * Stores a tooltip's text and condenses it into one line, on which the test for emptiness also
 * rests.
 */
#include "core/Views/TooltipContent.h"

#include <QStringList>

namespace vanto {

TooltipContent::TooltipContent(QString message, std::optional<QString> title, std::optional<SymbolName> systemImage,
                               std::optional<QString> shortcut)
    : title(std::move(title))
    , message(std::move(message))
    , systemImage(std::move(systemImage))
    , shortcut(std::move(shortcut))
{
}

QString TooltipContent::accessibilityDescription() const
{
    QStringList parts;
    for (const QString &part : {title.value_or(QString()), message, shortcut.value_or(QString())}) {
        // Skipping empty parts avoids stray separators: title "Save", an empty message and
        // shortcut "Ctrl+S" give "Save. Ctrl+S".
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(". "));
}

bool TooltipContent::isEmpty() const
{
    return accessibilityDescription().trimmed().isEmpty();
}

} // namespace vanto
