/*
 * Defines the logging category with info as its lowest level, so debug messages stay off until a
 * rule enables them.
 */
#include "platform/accessibility/AccessibilityLog.h"

namespace vanto {

Q_LOGGING_CATEGORY(lcAccessibility, "vanto.focusedinput", QtInfoMsg)

} // namespace vanto
