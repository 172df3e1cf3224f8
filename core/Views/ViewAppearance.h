#pragma once

#include <optional>

class QWidget;

namespace vanto {

// The dark or bright appearance a window (or any container) draws in, resolved up the parent
// chain when a colour is painted. Whoever owns a window sets it, from the settings model's
// isEffectiveDark for the application's own windows; a widget under no setting, or under an
// appearance that is neither, draws bright.
class ViewAppearance {
public:
    // Sets (or, with none, removes) the appearance of the widget and everything inside it, and
    // repaints them.
    static void set(QWidget *widget, std::optional<bool> dark);
    // The nearest setting up the parent chain; none set: bright.
    static bool isDark(const QWidget *widget);
};

} // namespace vanto
