#pragma once

#include "core/Services/FocusedInputLocatorTypes.h"

#include <QLoggingCategory>
#include <QString>

namespace vanto {

// Why the panel stood where it did: each lookup's outcome and the step that ended it, and what
// the accessibility layer found on the way. Debug level, off unless asked for
// (QT_LOGGING_RULES="vanto.focusedinput.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcFocusedInput)

QString describe(FocusedInputFailure failure);
QString describe(const FocusedInputOutcome &outcome);

} // namespace vanto
