#pragma once

#include "platform/authentication/AuthenticationContext.h"
#include "platform/authentication/PasswordDialog.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

namespace vanto {


// Device-owner authentication over PAM for the account that runs the process (never a name
// typed in), with a password dialog of our own that names that account and opens over the
// window that asked. The PAM conversation runs on a worker thread; the reply comes on the main
// thread. A wrong password is asked again, up to maxTries in all. Cancel in the dialog replies
// userCancel, invalidate() appCancel, the last wrong password or any other PAM failure
// authenticationFailed.
// Create it with std::make_shared: a running evaluation keeps its context alive until it replies.
class PamAuthenticationContext : public AuthenticationContext,
                                 public std::enable_shared_from_this<PamAuthenticationContext> {
public:
    static constexpr const char *serviceName = "com.nimbra.vanto";
    static constexpr const char *fallbackServiceName = "other";
    static constexpr const char *defaultConfigDirectory = "/etc/pam.d";
    // Wrong passwords allowed in one evaluation, as PAM's own programs allow.
    static constexpr int maxTries = 3;

    explicit PamAuthenticationContext(QString configDirectory = QString::fromLatin1(defaultConfigDirectory));
    ~PamAuthenticationContext() override;

    static AuthenticationContextFactory factory();

    // Our own service when the configuration directory holds a file for it, else "other".
    static QString chooseService(const QString &configDirectory);
    // The account name of the real user id, or empty when it has none.
    static QString currentUserName();

    void setLocalizedCancelTitle(const QString &title) override;
    bool canEvaluatePolicy(std::optional<AuthenticationError> *error) override;
    void evaluatePolicy(const QString &reason, Reply reply) override;
    void invalidate() override;

    // The prompt on screen, if any.
    PasswordDialog *dialog() const { return m_dialog; }

private:
    struct CheckResult {
        bool success = false;
        bool wrongPassword = false;
        QString message;
    };

    void submit();
    void checked(std::uint64_t attempt, const CheckResult &result);
    void finish(bool success, std::optional<AuthenticationError> error);

    QString m_configDirectory;
    QString m_cancelTitle;
    bool m_invalidated = false;
    Reply m_reply;
    QPointer<PasswordDialog> m_dialog;
    std::uint64_t m_attempt = 0;
    // Wrong passwords in the running evaluation.
    int m_refusals = 0;
    // Held while an evaluation runs, so the prompt outlives a caller that lets go of us.
    std::shared_ptr<PamAuthenticationContext> m_self;
};

} // namespace vanto
