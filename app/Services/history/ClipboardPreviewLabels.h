#pragma once

#include "core/Preview/PreviewAction.h"
#include "core/Preview/PreviewKind.h"

#include <QString>

namespace vanto {

// The localized texts of the actions offered on an item.
class ClipboardPreviewLabels {
public:
    ClipboardPreviewLabels() = delete;

    // Why a hidden item cannot be saved or opened externally.
    static QString unhideRequired();
    // Why the colour of a locked hidden item cannot be copied.
    static QString revealRequired();
    // The title of an action as offered for an item of that kind.
    static QString title(PreviewAction action, PreviewKind kind);
};

} // namespace vanto
