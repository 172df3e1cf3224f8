/*
 * Fetches one URL under limits on address, redirects, time and size, and hands the outcome to a
 * callback. The reply's signal handlers share one failure text: the first limit hit writes it and
 * aborts the reply, which brings on finished, and the finished handler turns the result into a
 * body or an error. A refused address skips the network and is reported from the event loop, so
 * both ways need that loop running.
 */
#include "platform/updates/UpdateFeedClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vanto::updates {

NetworkUpdateFeedClient::NetworkUpdateFeedClient(bool allowLoopbackHttp, Limits limits,
                                                 QObject *parent)
    : QObject(parent), m_allowLoopbackHttp(allowLoopbackHttp), m_limits(limits),
      m_network(new QNetworkAccessManager(this))
{
    m_network->setCookieJar(nullptr);
    m_network->setCache(nullptr);
}

NetworkUpdateFeedClient::~NetworkUpdateFeedClient() = default;

bool NetworkUpdateFeedClient::isAllowedUrl(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return m_allowLoopbackHttp && url.scheme() == QLatin1String("http")
        && url.host() == QLatin1String("127.0.0.1");
}

void NetworkUpdateFeedClient::fetch(const QUrl &url, std::function<void(const FeedReply &)> done)
{
    auto finish = std::make_shared<std::function<void(const FeedReply &)>>(std::move(done));
    auto report = [finish](FeedReply reply) {
        if (!*finish)
            return;
        // The callback is moved out and cleared before it runs, so a second report, even one made
        // from inside the callback, finds nothing to call.
        auto callback = std::move(*finish);
        *finish = nullptr;
        callback(reply);
    };
    if (!isAllowedUrl(url)) {
        QTimer::singleShot(0, this, [report] { report({{}, QStringLiteral("scheme")}); });
        return;
    }

    QNetworkRequest request(url);
    // Under this policy Qt holds a redirect until redirectAllowed is emitted, which the handler
    // below does only after checking the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(request);
    auto failure = std::make_shared<QString>();

    auto abortWith = [reply, failure](const QString &kind) {
        // The text is set before abort(), because abort() emits finished at once and that handler
        // reads it. The first cause is kept.
        if (failure->isEmpty())
            *failure = kind;
        reply->abort();
    };

    const QString scheme = url.scheme();
    connect(reply, &QNetworkReply::redirected, reply, [this, reply, scheme, abortWith](const QUrl &to) {
        if (to.scheme() == scheme && isAllowedUrl(to))
            emit reply->redirectAllowed();
        else
            abortWith(QStringLiteral("redirect"));
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [this, abortWith](qint64 received, qint64 total) {
                // A declared length over the cap stops the transfer early; an unknown length
                // arrives as -1, which leaves the received count to catch it.
                if (received > m_limits.maxBytes || total > m_limits.maxBytes)
                    abortWith(QStringLiteral("size"));
            });
    connect(reply, &QNetworkReply::readyRead, reply, [this, reply, abortWith] {
        if (reply->bytesAvailable() > m_limits.maxBytes)
            abortWith(QStringLiteral("size"));
    });
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [abortWith] { abortWith(QStringLiteral("timeout")); });
    timer->start(m_limits.timeoutMs);

    connect(reply, &QNetworkReply::finished, this, [this, reply, failure, report] {
        reply->deleteLater();
        if (!failure->isEmpty())
            return report({{}, *failure});
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt refuses some redirects (to a file, say) before asking us.
        if (status >= 300 && status < 400)
            return report({{}, QStringLiteral("redirect")});
        // The status is judged before error(), since Qt also sets an error for a 404. This order
        // reports that as "http" and leaves "network" for a missing status or a broken transfer.
        if (status != 0 && (status < 200 || status >= 300))
            return report({{}, QStringLiteral("http")});
        if (reply->error() != QNetworkReply::NoError || status == 0)
            return report({{}, QStringLiteral("network")});
        // One byte past the cap is enough to tell: with 1048576 allowed, reading 1048577 means too
        // large, while exactly 1048576 passes.
        const QByteArray body = reply->read(m_limits.maxBytes + 1);
        if (body.size() > m_limits.maxBytes)
            return report({{}, QStringLiteral("size")});
        report({body, {}});
    });
}

} // namespace vanto::updates
