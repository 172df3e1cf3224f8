#pragma once

#include "core/Views/TooltipConfiguration.h"
#include "core/Views/TooltipStyle.h"

#include <optional>

class QWidget;

namespace vanto {

// What a host gives to the controls inside it.
struct TooltipHostSettings {
    TooltipConfiguration configuration;
    TooltipStyle style;
};

// Hosts and scopes are properties of containers, resolved up the parent chain from a control:
// a host gives its subtree one style and timing and switches tooltips on for it; a scope can
// only switch them off below the nearest host (the effective flag is the AND of the scopes
// between the control and that host). On one widget the scope lies inside the host.
class TooltipHost {
public:
    struct Resolution {
        std::optional<TooltipHostSettings> host;
        bool scopeEnabled = true;
    };

    static void install(QWidget *container, const TooltipStyle &style, const TooltipConfiguration &configuration);
    static void setScopeEnabled(QWidget *container, bool enabled);

    // The nearest host at or above the widget, and the scope flag in force for it.
    static Resolution resolve(const QWidget *widget);
};

} // namespace vanto
