#pragma once

#include "core/Views/SymbolName.h"

#include <QString>

#include <optional>

namespace vanto {

// The text of one tooltip: an optional title line, the message, an optional symbol shown
// before the text and an optional shortcut shown last in the secondary colour.
struct TooltipContent {
    explicit TooltipContent(QString message = {}, std::optional<QString> title = std::nullopt,
                            std::optional<SymbolName> systemImage = std::nullopt,
                            std::optional<QString> shortcut = std::nullopt);

    std::optional<QString> title;
    QString message;
    std::optional<SymbolName> systemImage;
    std::optional<QString> shortcut;

    // Title, message and shortcut that are not empty, joined by ". "; the symbol never counts.
    // Serves assistive technologies and the control's own Qt tooltip.
    QString accessibilityDescription() const;
    // Nothing but white space to say: no tooltip shows.
    bool isEmpty() const;

    friend bool operator==(const TooltipContent &, const TooltipContent &) = default;
};

} // namespace vanto
