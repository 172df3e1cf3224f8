#pragma once

#include "core/Views/DynamicColor.h"

#include <QFont>
#include <QMarginsF>
#include <QSizeF>

#include <functional>

class QWidget;

namespace vanto {

struct TooltipRenderContext;

// The bubble's outline.
enum class TooltipShape { roundedRectangle, capsule, rectangle };

// The bubble's fill: a plain colour, or a translucent material with a plain colour for when
// transparency is unwanted. Qt has no blurred window material, so a material paints as its
// translucent colour over whatever lies beneath; the desktops report no wish for less
// transparency, so the fallback serves where they ask for increased contrast.
struct TooltipBackground {
    enum class Kind { color, material };

    static TooltipBackground plain(const DynamicColor &color) { return {Kind::color, color, color}; }
    static TooltipBackground translucent(const DynamicColor &material, const DynamicColor &fallback)
    {
        return {Kind::material, material, fallback};
    }

    Kind kind = Kind::color;
    DynamicColor color;    // the colour, or the material
    DynamicColor fallback; // a material's stand-in
};

// How a tooltip looks. TooltipStyle() holds the defaults; callers change single fields. Lengths
// are points (one point is one logical pixel; font sizes are pixel sizes). Padding: left is the
// leading edge, right the trailing one.
struct TooltipStyle {
    TooltipStyle();

    DynamicColor foreground;
    DynamicColor secondary;
    TooltipBackground background;
    DynamicColor border;
    double borderWidth = 1;
    QFont font;
    QFont titleFont;
    QMarginsF padding{10, 6, 10, 6};
    TooltipShape shape = TooltipShape::roundedRectangle;
    double cornerRadius = 7;
    QColor shadow;
    double shadowRadius = 4;
    QSizeF shadowOffset{0, 2}; // positive height: downwards
    bool showsArrow = false;
    QSizeF arrowSize{10, 5};
    double arrowCornerRadius = 1.5;
    // Builds the bubble's view in place of TooltipDefaultView; the engine owns what it returns.
    std::function<QWidget *(const TooltipRenderContext &)> renderer;

    // The transparent margin kept around the bubble for its shadow: max(2, 2 × shadow radius
    // (when not negative) + the larger shadow offset).
    double contentInset() const;
};

} // namespace vanto
