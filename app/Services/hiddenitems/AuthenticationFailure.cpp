/*
 * Supplies the error used when no prompt can be shown, and answers callers' questions about
 * whichever of the two error kinds m_error holds.
 */
#include "app/Services/hiddenitems/AuthenticationFailure.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

AuthenticationFailure AuthenticationFailure::unavailable()
{
    return AuthenticationError{QString::fromLatin1(unavailableDomain), -1,
                               L10n(QStringLiteral("hidden.auth_unavailable"),
                                    QStringLiteral("Authentication is unavailable on this device."))};
}

std::optional<HiddenItemError> AuthenticationFailure::hiddenItemError() const
{
    if (const auto *error = std::get_if<HiddenItemError>(&m_error))
        return *error;
    return std::nullopt;
}

bool AuthenticationFailure::isCancellation() const
{
    // systemError() is null when one of our own errors is held, so even
    // HiddenItemError::authenticationCancelled yields false here.
    const AuthenticationError *error = systemError();
    return error && error->isCancellation();
}

QString AuthenticationFailure::localizedDescription() const
{
    if (const auto *error = std::get_if<HiddenItemError>(&m_error))
        return errorDescription(*error);
    // With HiddenItemError ruled out, the system error remains, and its message is passed on
    // unchanged.
    return std::get<AuthenticationError>(m_error).message;
}

} // namespace vanto
