// platform/updates: fetching the update feed. The interface, the network client and a fake.

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace vanto::updates {

struct FeedReply {
    QByteArray body; // the whole answer when error is empty
    QString error; // the kind of failure: "scheme", "redirect", "timeout", "size", "network", "http"
};

class UpdateFeedClient {
public:
    virtual ~UpdateFeedClient() = default;
    // One GET; `done` runs once, on the calling thread, later (never inside fetch()).
    virtual void fetch(const QUrl &url, std::function<void(const FeedReply &)> done) = 0;
};

// https only (plain http only to 127.0.0.1 when allowed, for development builds), no cookies,
// no cache, no redirect that leaves the scheme, a time-out and a size cap.
class NetworkUpdateFeedClient : public QObject, public UpdateFeedClient {
    Q_OBJECT
public:
    struct Limits {
        int timeoutMs = 15000;
        qint64 maxBytes = 1024 * 1024;
    };
    explicit NetworkUpdateFeedClient(bool allowLoopbackHttp, Limits limits,
                                     QObject *parent = nullptr);
    ~NetworkUpdateFeedClient() override;

    void fetch(const QUrl &url, std::function<void(const FeedReply &)> done) override;

    bool isAllowedUrl(const QUrl &url) const;

private:
    bool m_allowLoopbackHttp;
    Limits m_limits;
    QNetworkAccessManager *m_network;
};

} // namespace vanto::updates
