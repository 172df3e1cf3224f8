#include "platform/accessibility/AtSpiBus.h"

#include "platform/accessibility/AccessibilityLog.h"

#include "base/ThreadStarter.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QScopeGuard>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vanto {

namespace {

// The launcher may have to start the bus first.
constexpr int addressTimeoutMs = 5000;
constexpr int probeTimeoutMs = 1000;

// The socket of one "unix:" entry of a D-Bus address; abstract names start with a nul byte.
std::optional<QByteArray> unixSocket(const QString &entry)
{
    if (!entry.startsWith(QLatin1String("unix:")))
        return std::nullopt;
    const auto parameters = entry.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const auto &parameter : parameters) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = parameter.left(equals);
        const QByteArray value = QByteArray::fromPercentEncoding(parameter.mid(equals + 1).toUtf8());
        if (key == QLatin1String("path"))
            return value;
        if (key == QLatin1String("abstract"))
            return QByteArray(1, '\0') + value;
    }
    return std::nullopt;
}

// Whether the bus behind this socket begins a D-Bus handshake within the time-out.
bool answers(const QByteArray &socketName, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketName.isEmpty() || socketName.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(socketName.size())
                                  + (socketName.startsWith('\0') ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0)
        return false;
    // The credentials byte and the first line of the EXTERNAL mechanism: any answer will do.
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size())
        return false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char byte = 0;
        return ::recv(fd, &byte, 1, 0) == 1;
    }
}

// Qt connects on its one D-Bus thread, which a bus that takes the connection and never answers
// would hold for libdbus's 25 s, and every bus of the program with it: Qt gets only a bus that
// answers here first. Addresses without a local socket are left to Qt.
bool answersOrIsRemote(const QString &address)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(probeTimeoutMs);
    bool local = false;
    for (const auto &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const auto socketName = unixSocket(entry)) {
            local = true;
            if (answers(*socketName, deadline))
                return true;
        }
    }
    return !local;
}

} // namespace

struct AtSpiBus::State {
    QDBusConnection sessionBus{QString()};
    QString baseName;
    std::mutex mutex;
    std::condition_variable settled;
    std::optional<QString> current;
    // The address the live connection was made to.
    QString currentAddress;
    bool attempting = false;
    // Asked to connect afresh while an attempt ran: it goes once more.
    bool again = false;
    quint64 attempts = 0;
    std::thread attempt;
    ConnectedHandler onConnected;

    std::optional<QDBusConnection> live()
    {
        if (!current)
            return std::nullopt;
        QDBusConnection bus(*current);
        if (bus.isConnected())
            return bus;
        QDBusConnection::disconnectFromBus(*current);
        current.reset();
        return std::nullopt;
    }

    // Under the mutex.
    void start(bool renew)
    {
        if (attempting) {
            again = again || renew;
            return;
        }
        // A finished attempt leaves its thread to be joined; it no longer needs the mutex.
        if (attempt.joinable())
            attempt.join();
        attempt = ThreadStarter::start([this] { run(); });
        attempting = attempt.joinable();
        if (!attempting) {
            // No thread to spare: no connection this time; a later request tries again.
            again = false;
            qCDebug(lcAccessibility, "no accessibility bus: no thread to connect on");
            settled.notify_all();
        }
    }

    void run()
    {
        for (;;) {
            QString name;
            {
                std::lock_guard lock(mutex);
                again = false;
                // A name of its own for each connection: a late one never meets a newer one.
                name = baseName + QLatin1Char('-') + QString::number(++attempts);
            }
            QString address;
            const auto made = connect(name, &address);
            ConnectedHandler handler;
            bool more = false;
            {
                std::lock_guard lock(mutex);
                if (made && made->name() == name) {
                    if (current && *current != name)
                        QDBusConnection::disconnectFromBus(*current);
                    current = name;
                    currentAddress = address;
                    handler = onConnected;
                }
                more = again;
                attempting = more;
            }
            settled.notify_all();
            if (handler)
                handler(*made);
            // Done: the mutex is not taken again, for whoever joins this thread holds it.
            if (!more)
                return;
        }
    }

    // A new connection, or the live one when the launcher still hands out its address: a
    // launcher seen coming again while a lookup connected to its bus is no new bus, and a second
    // connection would drop the focus reports the first one took in.
    std::optional<QDBusConnection> connect(const QString &name, QString *made)
    {
        const auto request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> address =
            sessionBus.isConnected() ? sessionBus.call(request, QDBus::Block, addressTimeoutMs) : QDBusReply<QString>();
        if (address.isValid() && !address.value().isEmpty()) {
            std::lock_guard lock(mutex);
            if (auto bus = live(); bus && currentAddress == address.value())
                return bus;
        }
        if (address.isValid() && !address.value().isEmpty() && answersOrIsRemote(address.value())) {
            *made = address.value();
            auto bus = QDBusConnection::connectToBus(address.value(), name);
            if (bus.isConnected())
                return bus;
            QDBusConnection::disconnectFromBus(name);
        }
        const QString why = !sessionBus.isConnected() ? QStringLiteral("no session bus")
                          : address.isValid()          ? QStringLiteral("the bus at its address does not answer")
                                                       : address.error().message();
        qCDebug(lcAccessibility, "no accessibility bus: %s", qUtf8Printable(why));
        return std::nullopt;
    }
};

AtSpiBus::AtSpiBus(QDBusConnection sessionBus, QString connectionName)
    : m_state(std::make_unique<State>())
{
    m_state->sessionBus = std::move(sessionBus);
    m_state->baseName = std::move(connectionName);
}

AtSpiBus::~AtSpiBus()
{
    std::thread attempt;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->onConnected = nullptr;
        m_state->again = false;
        attempt = std::move(m_state->attempt);
    }
    if (attempt.joinable())
        attempt.join();
    if (m_state->current)
        QDBusConnection::disconnectFromBus(*m_state->current);
}

QDBusConnection AtSpiBus::sessionBus() const
{
    return m_state->sessionBus;
}

std::optional<QDBusConnection> AtSpiBus::connection(int timeoutMs)
{
    std::unique_lock lock(m_state->mutex);
    if (auto bus = m_state->live())
        return bus;
    m_state->start(false);
    m_state->settled.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                              [this] { return !m_state->attempting; });
    return m_state->live();
}

void AtSpiBus::connectInBackground(bool renew)
{
    std::lock_guard lock(m_state->mutex);
    if (!renew && m_state->live())
        return;
    m_state->start(renew);
}

void AtSpiBus::setConnectedHandler(ConnectedHandler handler)
{
    std::optional<QDBusConnection> live;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->onConnected = handler;
        live = m_state->live();
    }
    // A connection made before there was anyone to tell.
    if (live && handler)
        handler(*live);
}

} // namespace vanto
