/*
 * Turns lookup results into short English phrases for logging under the vanto.focusedinput
 * category. The overload for an outcome hands a failure to the overload for failures and formats a
 * located rectangle itself, so one call covers both kinds of result. Neither overload keeps state
 * or has an order of calls.
 */
#include "core/Services/FocusedInputLog.h"

namespace vanto {

Q_LOGGING_CATEGORY(lcFocusedInput, "vanto.focusedinput", QtInfoMsg)

QString describe(FocusedInputFailure failure)
{
    switch (failure) {
    case FocusedInputFailure::permissionDenied:
        return QStringLiteral("no accessibility access");
    case FocusedInputFailure::invalidProcess:
        return QStringLiteral("no target process");
    case FocusedInputFailure::noFocusedElement:
        return QStringLiteral("no focused element");
    case FocusedInputFailure::unsupportedElement:
        return QStringLiteral("the focused element is not a text input");
    case FocusedInputFailure::noUsableGeometry:
        return QStringLiteral("no usable caret or field rectangle");
    case FocusedInputFailure::timedOut:
        return QStringLiteral("out of time");
    case FocusedInputFailure::targetNotResponding:
        return QStringLiteral("the application did not answer");
    case FocusedInputFailure::invalidExecutionContext:
        return QStringLiteral("run on the main thread");
    }
    // Reached only when the value matches no enumerator. The switch has no default label, so a
    // compiler can warn when a new failure is added without a phrase.
    return QStringLiteral("unknown failure");
}

QString describe(const FocusedInputOutcome &outcome)
{
    if (const auto failure = outcome.failure())
        return describe(*failure);
    // The outcome holds either a failure or a geometry, and the failure case has already returned,
    // so the optional has a value here.
    const auto geometry = *outcome.geometry();
    const char *source = geometry.source == FocusedInputSource::caret       ? "caret"
                       : geometry.source == FocusedInputSource::character ? "caret beside a character"
                                                                           : "field";
    const QRectF &r = geometry.bounds;
    return QStringLiteral("located the %1 at (%2, %3) %4x%5")
        .arg(QLatin1String(source))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace vanto
