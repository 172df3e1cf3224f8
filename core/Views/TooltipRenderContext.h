#pragma once

#include "core/Views/TooltipContent.h"
#include "core/Views/TooltipSide.h"
#include "core/Views/TooltipStyle.h"

#include <QSizeF>

namespace vanto {

// What a renderer gets for one presentation of a bubble.
struct TooltipRenderContext {
    TooltipContent content;
    TooltipStyle style;
    TooltipEdge attachmentEdge = TooltipEdge::bottom;
    // Where the arrow's tip lies along the attachment edge, in the bubble's own coordinates:
    // from its left edge for top and bottom, from its top edge for leading and trailing.
    double arrowOffset = 0;
    QSizeF availableSize;
    bool reduceMotion = false;
    // What the painting environment asks for: increased contrast and the reading direction.
    bool increasedContrast = false;
    bool rightToLeft = false;
    // No compositor runs: translucent pixels would show black, so the bubble fills opaque and
    // its window's shape cuts it out, without a shadow.
    bool opaque = false;
};

} // namespace vanto
