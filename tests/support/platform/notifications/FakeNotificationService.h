/*
 * Answers authorization queries and requests from a status the test sets, and keeps posted
 * requests in a list. Completions run before the call returns, so they must be callable and
 * callers see the result at once.
 */
#pragma once

#include "platform/notifications/NotificationService.h"

namespace vanto {

// Records what is posted; tests choose the authorization status and invoke actions.
class FakeNotificationService final : public NotificationService {
    Q_OBJECT
public:
    using NotificationService::NotificationService;

    void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) override
    {
        ++statusQueries;
        completion(status);
    }
    void requestAuthorization(std::function<void(bool)> completion) override
    {
        ++authorizationRequests;
        // Only an undecided status is settled here: once denied, it stays denied even with
        // grantOnRequest true, and the completion gets false.
        if (status == AuthorizationStatus::notDetermined)
            status = grantOnRequest ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        completion(status == AuthorizationStatus::authorized);
    }
    void post(const Request &request) override { posted.append(request); }

    // The request need not have been posted; its identifier and userInfo are passed on as given.
    void invokeAction(const Request &request, const QString &actionIdentifier)
    {
        emit actionInvoked(request.identifier, actionIdentifier, request.userInfo);
    }

    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    bool grantOnRequest = true;
    int statusQueries = 0;
    int authorizationRequests = 0;
    QList<Request> posted;
};

} // namespace vanto
