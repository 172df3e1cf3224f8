#pragma once

#include <QLoggingCategory>

namespace vanto {

// What the accessibility layer found on the way to the focused input. It shares its name with
// the lookup's own category, so one rule turns both on
// (QT_LOGGING_RULES="vanto.focusedinput.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcAccessibility)

} // namespace vanto
