// A feed client for tests that answers what it is told and records requests.

#pragma once

#include "platform/updates/UpdateFeedClient.h"

#include <QList>
#include <QTimer>

namespace vanto::updates {

class FakeUpdateFeedClient : public UpdateFeedClient {
public:
    FeedReply answer;
    QList<QUrl> requests;
    bool holdAnswers = false; // keep the answer back until release()

    void fetch(const QUrl &url, std::function<void(const FeedReply &)> done) override
    {
        requests.append(url);
        m_pending = std::move(done);
        if (!holdAnswers)
            release();
    }

    void release()
    {
        if (!m_pending)
            return;
        auto done = std::move(m_pending);
        m_pending = nullptr;
        const FeedReply reply = answer;
        QTimer::singleShot(0, [done, reply] { done(reply); });
    }

private:
    std::function<void(const FeedReply &)> m_pending;
};

} // namespace vanto::updates
