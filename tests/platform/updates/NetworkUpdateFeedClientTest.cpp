/*
 * Fetches from small HTTP servers on the loopback interface and checks which body or which kind of
 * error comes back. FeedServer sends one prepared answer and keeps what it was asked, and
 * fetchOnce() turns the client's callback into a return value. The tests cover limits on time and
 * size, redirects, cookies and the addresses the client accepts.
 */
#include "platform/updates/UpdateFeedClient.h"

#include "tests/support/Wait.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>

using namespace vanto;
using namespace vanto::updates;

namespace {

// A feed server on 127.0.0.1 that answers every request with one scripted answer (or nothing).
class FeedServer {
public:
    explicit FeedServer(QByteArray answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so the answer waits for the blank
                    // line that ends the headers. An empty answer leaves the client waiting, which
                    // plays a stalled server.
                    m_request += socket->readAll();
                    if (m_request.contains("\r\n\r\n") && !m_answer.isEmpty())
                        socket->write(m_answer);
                });
            }
        });
        // With no port given the system picks a free one, which url() reads back. EXPECT and not
        // ASSERT, as a constructor cannot use gtest's fatal checks.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    QUrl url(const QString &path = QStringLiteral("/appcast.xml")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
};

// `headers` goes in right before the closing blank line, so each header in it has to end with its
// own CRLF.
QByteArray httpAnswer(const QByteArray &status, const QByteArray &body,
                      const QByteArray &headers = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

FeedReply fetchOnce(NetworkUpdateFeedClient &client, const QUrl &url)
{
    std::optional<FeedReply> reply;
    client.fetch(url, [&reply](const FeedReply &r) {
        EXPECT_FALSE(reply.has_value()) << "answered twice";
        reply = r;
    });
    EXPECT_FALSE(reply.has_value()) << "answered inside fetch()";
    // Longer than the 15000 ms the client gets at most, so its own time-out is reported before
    // this wait gives up.
    EXPECT_TRUE(test::waitUntil([&] { return reply.has_value(); }, 20000));
    return reply.value_or(FeedReply{{}, QStringLiteral("no answer")});
}

} // namespace

TEST(NetworkUpdateFeedClientTest, FetchesOrFailsWithTheKindOfFailure)
{
    const QByteArray feed = "<rss><channel><item><version>2.0</version></item></channel></rss>";
    struct Case {
        const char *what;
        QByteArray answer;
        QString error;
    };
    // The size limit is 4096 bytes. One answer of 5000 announces its length; the other does not
    // and can be caught only by counting what arrives. The stalled body promises 100 bytes and
    // sends 5.
    const Case cases[] = {
        {"a feed", httpAnswer("200 OK", feed), QString()},
        {"an oversized answer", httpAnswer("200 OK", QByteArray(5000, 'x')), QStringLiteral("size")},
        {"an oversized answer without a length",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'x'),
         QStringLiteral("size")},
        {"a stalled answer", QByteArray(), QStringLiteral("timeout")},
        {"a stalled body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<rss>",
         QStringLiteral("timeout")},
        {"a redirect to https", httpAnswer("302 Found", {}, "Location: https://127.0.0.1:1/a\r\n"),
         QStringLiteral("redirect")},
        {"a redirect to a file", httpAnswer("302 Found", {}, "Location: file:///etc/passwd\r\n"),
         QStringLiteral("redirect")},
        {"a server error", httpAnswer("500 Oops", "no"), QStringLiteral("http")},
    };
    for (const Case &c : cases) {
        FeedServer server(c.answer);
        // Short only where the time-out is the point, so a slow machine passes the others.
        const bool stalls = c.error == QStringLiteral("timeout");
        NetworkUpdateFeedClient client(true, {stalls ? 500 : 15000, 4096});
        const FeedReply reply = fetchOnce(client, server.url());
        EXPECT_EQ(reply.error, c.error) << c.what;
        if (c.error.isEmpty())
            EXPECT_EQ(reply.body, feed) << c.what;
        else
            EXPECT_TRUE(reply.body.isEmpty()) << c.what;
    }
}

TEST(NetworkUpdateFeedClientTest, SendsNoCookiesAndFollowsARedirectOnTheSameScheme)
{
    // Made first, because its port is part of the redirect that the other server sends.
    FeedServer target(httpAnswer("200 OK", "<rss/>"));
    FeedServer first(httpAnswer("302 Found", {},
                                "Set-Cookie: a=b\r\nLocation: " + target.url().toEncoded() + "\r\n"));
    NetworkUpdateFeedClient client(true, {5000, 4096});
    EXPECT_EQ(fetchOnce(client, first.url()).body, QByteArray("<rss/>"));
    EXPECT_TRUE(target.request().startsWith("GET /appcast.xml"));
    // Cookies are not bound to a port, so a client that kept "a=b" from the first server would
    // send it to this one too. Lower case, because header names may be written in either.
    EXPECT_FALSE(target.request().toLower().contains("cookie"));
}

TEST(NetworkUpdateFeedClientTest, PlainHttpOnlyToTheLoopbackAndOnlyWhenAllowed)
{
    FeedServer server(httpAnswer("200 OK", "<rss/>"));
    NetworkUpdateFeedClient production(false, {5000, 4096});
    EXPECT_EQ(fetchOnce(production, server.url()).error, QStringLiteral("scheme"));
    // Refused before a request goes out, not after an answer comes back.
    EXPECT_TRUE(server.request().isEmpty());

    NetworkUpdateFeedClient development(true, {5000, 4096});
    // Even with plain HTTP allowed, another host or another scheme is refused; https passes
    // without that permission.
    EXPECT_FALSE(development.isAllowedUrl(QUrl(QStringLiteral("http://example.org/appcast.xml"))));
    EXPECT_FALSE(development.isAllowedUrl(QUrl(QStringLiteral("ftp://127.0.0.1/appcast.xml"))));
    EXPECT_TRUE(production.isAllowedUrl(QUrl(QStringLiteral("https://example.org/appcast.xml"))));
}

TEST(NetworkUpdateFeedClientTest, TheTlsBackendLoadsWithoutBuildTimeHeaders)
{
    // https needs only the TLS runtime library that Qt loads itself.
    EXPECT_TRUE(QSslSocket::supportsSsl());
}
