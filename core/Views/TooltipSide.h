#pragma once

#include <array>

namespace vanto {

// The side of the control on which a bubble stands; allCases is the order of trial after the
// preferred side.
enum class TooltipSide { above, below, leading, trailing };

namespace TooltipSides {
inline constexpr std::array<TooltipSide, 4> allCases{TooltipSide::above, TooltipSide::below, TooltipSide::leading,
                                                     TooltipSide::trailing};
} // namespace TooltipSides

// Where the bubble lines up along the control's edge.
enum class TooltipAlignment { leading, center, trailing };

// An edge of the bubble; the attachment edge is the one that faces the control.
enum class TooltipEdge { top, leading, bottom, trailing };

// The bubble's edge that faces the control when it stands on that side.
constexpr TooltipEdge attachmentEdge(TooltipSide side)
{
    switch (side) {
    case TooltipSide::above: return TooltipEdge::bottom;
    case TooltipSide::below: return TooltipEdge::top;
    case TooltipSide::leading: return TooltipEdge::trailing;
    case TooltipSide::trailing: return TooltipEdge::leading;
    }
    return TooltipEdge::bottom;
}

} // namespace vanto
