#pragma once

#include "platform/authentication/AuthenticationContext.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace vanto {

// A scripted authentication context for tests: it records what it was asked and replies only
// when the test calls succeed() or fail(). invalidate() of a running prompt replies appCancel,
// as the real one does.
class FakeAuthenticationContext : public AuthenticationContext {
public:
    // What canEvaluatePolicy answers.
    bool canEvaluate = true;
    std::optional<AuthenticationError> canEvaluateError;

    QString cancelTitle;
    QStringList reasons;
    bool invalidated = false;

    void setLocalizedCancelTitle(const QString &title) override { cancelTitle = title; }
    bool canEvaluatePolicy(std::optional<AuthenticationError> *error) override;
    void evaluatePolicy(const QString &reason, Reply reply) override;
    void invalidate() override;

    bool isEvaluating() const { return bool(m_reply); }
    // Completes the running evaluation; false when none runs.
    bool succeed();
    bool fail(std::optional<AuthenticationError> error);

private:
    Reply m_reply;
};

// Hands out new fake contexts and keeps them, so a test can reach each prompt.
class FakeAuthenticationContextFactory {
public:
    bool canEvaluate = true;
    std::optional<AuthenticationError> canEvaluateError;

    AuthenticationContextFactory factory();
    const std::vector<std::shared_ptr<FakeAuthenticationContext>> &contexts() const { return *m_contexts; }
    std::shared_ptr<FakeAuthenticationContext> last() const;

private:
    std::shared_ptr<std::vector<std::shared_ptr<FakeAuthenticationContext>>> m_contexts =
        std::make_shared<std::vector<std::shared_ptr<FakeAuthenticationContext>>>();
};

} // namespace vanto
