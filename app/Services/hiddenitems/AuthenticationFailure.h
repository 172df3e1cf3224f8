#pragma once

#include "app/Services/hiddenitems/HiddenItemError.h"
#include "platform/authentication/AuthenticationContext.h"

#include <QString>

#include <optional>
#include <variant>

namespace vanto {

// The error of an operation that may prompt: the authentication framework's error passed
// through unchanged, or one of our own hidden-item errors.
class AuthenticationFailure {
public:
    AuthenticationFailure(AuthenticationError error)
        : m_error(std::move(error))
    {
    }
    AuthenticationFailure(HiddenItemError error)
        : m_error(error)
    {
    }

    // Domain of the error shown when no prompt can be evaluated and the system names no reason.
    static constexpr const char *unavailableDomain = "LockedItemAuthentication";
    static AuthenticationFailure unavailable();

    std::optional<HiddenItemError> hiddenItemError() const;
    const AuthenticationError *systemError() const { return std::get_if<AuthenticationError>(&m_error); }

    // Cancelled by the user, the system or the application (codes -2, -4, -9): nothing to show.
    bool isCancellation() const;
    QString localizedDescription() const;

    friend bool operator==(const AuthenticationFailure &, const AuthenticationFailure &) = default;

private:
    std::variant<AuthenticationError, HiddenItemError> m_error;
};

} // namespace vanto
