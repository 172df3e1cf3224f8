/*
 * Turns D-Bus signals about locking and sleeping into screenLocked and willSleep. start subscribes
 * to the sleep and screen saver signals directly, but the Lock signal belongs to a session object
 * whose path logind must supply first. lookUpSession asks for it without blocking, and
 * watchSession subscribes once the answer is there. The slots receive the raw message, so each
 * handler checks the arguments itself before it emits.
 */
#include "platform/session/LogindSessionBoundaryMonitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

#include <unistd.h>

namespace vanto {

namespace {
Q_LOGGING_CATEGORY(lcSession, "vanto.session")

// logind answers quickly; a dead or busy bus must not keep the lookup pending for long.
constexpr int lookupTimeoutMs = 5000;
}

LogindSessionBoundaryMonitor::LogindSessionBoundaryMonitor(QDBusConnection logindBus, QDBusConnection sessionBus,
                                                           QString sessionId, QObject *parent)
    : SessionBoundaryMonitor(parent)
    , m_logindBus(std::move(logindBus))
    , m_sessionBus(std::move(sessionBus))
    , m_sessionId(std::move(sessionId))
{
}

// When XDG_SESSION_ID is not set the id is empty, which leads to the lookup by process id.
LogindSessionBoundaryMonitor::LogindSessionBoundaryMonitor(QObject *parent)
    : LogindSessionBoundaryMonitor(QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                                   qEnvironmentVariable("XDG_SESSION_ID"), parent)
{
}

LogindSessionBoundaryMonitor::~LogindSessionBoundaryMonitor()
{
    // Subscriptions are made from start onwards, so a monitor that was never started has none to
    // remove.
    if (!m_started)
        return;
    m_logindBus.disconnect(logindService, logindPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                           SLOT(handlePrepareForSleep(QDBusMessage)));
    m_sessionBus.disconnect(screenSaverService, QString(), screenSaverInterface, QStringLiteral("ActiveChanged"),
                            this, SLOT(handleScreenSaverActiveChanged(QDBusMessage)));
    // Still empty when logind has not answered, knew no session or the subscription failed.
    if (!m_sessionPath.isEmpty())
        m_logindBus.disconnect(logindService, m_sessionPath, sessionInterface, QStringLiteral("Lock"), this,
                               SLOT(handleSessionLock(QDBusMessage)));
}

void LogindSessionBoundaryMonitor::start()
{
    if (m_started)
        return;
    // Set even if neither bus is connected, so a second call to start does not try again.
    m_started = true;
    // Naming the service makes Qt accept these signals only from the name's current owner.
    if (m_logindBus.isConnected())
        m_logindBus.connect(logindService, logindPath, managerInterface, QStringLiteral("PrepareForSleep"),
                            QString(), this, SLOT(handlePrepareForSleep(QDBusMessage)));
    // Screen savers publish the interface under more than one path; any of them will do.
    if (m_sessionBus.isConnected())
        m_sessionBus.connect(screenSaverService, QString(), screenSaverInterface, QStringLiteral("ActiveChanged"),
                             QString(), this, SLOT(handleScreenSaverActiveChanged(QDBusMessage)));
    lookUpSession();
}

void LogindSessionBoundaryMonitor::lookUpSession()
{
    if (!m_logindBus.isConnected()) {
        // Emitted from within start in this case, not later from the event loop: a listener has to
        // be connected before start is called.
        emit sessionLookupFinished();
        return;
    }
    QDBusMessage call;
    if (!m_sessionId.isEmpty()) {
        call = QDBusMessage::createMethodCall(logindService, logindPath, managerInterface,
                                              QStringLiteral("GetSession"));
        call << m_sessionId;
    } else {
        call = QDBusMessage::createMethodCall(logindService, logindPath, managerInterface,
                                              QStringLiteral("GetSessionByPID"));
        // logind declares this argument as an unsigned 32-bit number. The cast matters because Qt
        // derives the D-Bus type from the C++ type, and a signed int would not match the method's
        // signature.
        call << quint32(::getpid());
    }
    // As a child of the monitor the watcher is destroyed with it, so a late answer cannot reach a
    // dead object.
    auto *watcher = new QDBusPendingCallWatcher(m_logindBus.asyncCall(call, lookupTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // The typed reply also checks the signature: an answer that is not an object path counts
        // as invalid and takes the same branch as an error or a timeout.
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isValid() && !reply.value().path().isEmpty())
            watchSession(reply.value().path());
        else
            qCDebug(lcSession) << "no logind session to watch:" << reply.error().message();
        // Comes after watchSession, so a listener already sees the final watchedSessionPath.
        emit sessionLookupFinished();
    });
}

void LogindSessionBoundaryMonitor::watchSession(const QString &path)
{
    // The path is stored only if the subscription succeeded, because the destructor takes a
    // non-empty path as the sign that there is one to remove.
    if (m_logindBus.connect(logindService, path, sessionInterface, QStringLiteral("Lock"), QString(), this,
                            SLOT(handleSessionLock(QDBusMessage))))
        m_sessionPath = path;
}

namespace {
// True only for a signal that carries exactly one Boolean argument set to true.
bool carriesTrue(const QDBusMessage &message)
{
    // The signature has to be compared, since toBool alone would also turn a non-zero number or a
    // text such as "yes" into true.
    return message.signature() == QLatin1String("b") && message.arguments().size() == 1
        && message.arguments().constFirst().toBool();
}
}

// Lock has no arguments, so a message that carries some is ignored.
void LogindSessionBoundaryMonitor::handleSessionLock(const QDBusMessage &message)
{
    if (message.signature().isEmpty())
        emit screenLocked();
}

// ActiveChanged(false), sent when the screen saver ends, is dropped. Nothing here merges the two
// lock sources: if one lock triggers both Lock and ActiveChanged(true), screenLocked is emitted
// twice, and receivers must cope with that.
void LogindSessionBoundaryMonitor::handleScreenSaverActiveChanged(const QDBusMessage &message)
{
    if (carriesTrue(message))
        emit screenLocked();
}

// logind sends the same signal with false after waking up; that one emits nothing.
void LogindSessionBoundaryMonitor::handlePrepareForSleep(const QDBusMessage &message)
{
    if (carriesTrue(message))
        emit willSleep();
}

} // namespace vanto
