// platform/authentication: asking the user to prove presence: the interface, and PAM with our own
// password dialog. May include base.

#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

// An error of device-owner authentication. The codes of the "DeviceOwnerAuthentication"
// domain keep the numbers callers test for: -2, -4 and -9 are cancellations.
struct AuthenticationError {
    static constexpr const char *deviceOwnerDomain = "DeviceOwnerAuthentication";

    enum Code : int {
        authenticationFailed = -1,
        userCancel = -2,
        systemCancel = -4,
        passcodeNotSet = -5,
        appCancel = -9,
        invalidContext = -10,
    };

    QString domain;
    int code = authenticationFailed;
    QString message;

    static AuthenticationError deviceOwner(int code, QString message)
    {
        return AuthenticationError{QString::fromLatin1(deviceOwnerDomain), code, std::move(message)};
    }

    // The user, the system or the application ended the prompt: not an error to show.
    bool isCancellation() const
    {
        return domain == QLatin1String(deviceOwnerDomain)
            && (code == userCancel || code == systemCancel || code == appCancel);
    }

    friend bool operator==(const AuthenticationError &a, const AuthenticationError &b)
    {
        return a.domain == b.domain && a.code == b.code;
    }
};

// One evaluation of device-owner authentication for the user who runs the process.
// A context is used on the main thread; its reply may arrive on any thread, exactly once
// per evaluation.
class AuthenticationContext {
public:
    // success, or the reason of the failure (a failure may come without one).
    using Reply = std::function<void(bool success, std::optional<AuthenticationError> error)>;

    virtual ~AuthenticationContext() = default;

    // Title of the prompt's cancel button.
    virtual void setLocalizedCancelTitle(const QString &title) = 0;
    // Whether a prompt can be shown at all; false may come with the reason in `error`.
    virtual bool canEvaluatePolicy(std::optional<AuthenticationError> *error) = 0;
    // Shows the prompt with the reason text and replies later.
    virtual void evaluatePolicy(const QString &reason, Reply reply) = 0;
    // Dismisses a running prompt, which then replies with appCancel; later evaluations fail.
    virtual void invalidate() = 0;
};

using AuthenticationContextFactory = std::function<std::shared_ptr<AuthenticationContext>()>;

} // namespace vanto
