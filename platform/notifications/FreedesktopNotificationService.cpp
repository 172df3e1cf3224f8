/*
 * Shows notifications through the desktop's D-Bus notification server and reports which button the
 * user pressed. post() sends the call without blocking; a valid reply brings the server's id,
 * under which track() files the request together with the server's bus name. Later signals are
 * matched against that record by id and sender, and an answer, a close, a change of server or the
 * size limit removes it. Without a bus connection nothing is subscribed and posting fails at once.
 */
#include "platform/notifications/FreedesktopNotificationService.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>

namespace vanto {

namespace {
Q_LOGGING_CATEGORY(lcNotifications, "vanto.notifications")

constexpr int notifyTimeoutMs = 10000;
const QString actionInvokedSignal = QStringLiteral("ActionInvoked");
const QString notificationClosedSignal = QStringLiteral("NotificationClosed");
}

FreedesktopNotificationService::FreedesktopNotificationService(QDBusConnection connection, QString applicationName,
                                                               QObject *parent)
    : NotificationService(parent)
    , m_connection(std::move(connection))
    , m_applicationName(std::move(applicationName))
{
    if (!m_connection.isConnected())
        return;
    // No sender filter here: the sender is checked by hand against the server that issued the id.
    m_connection.connect(QString(), objectPath, interfaceName, actionInvokedSignal, this,
                         SLOT(handleActionInvoked(QDBusMessage)));
    m_connection.connect(QString(), objectPath, interfaceName, notificationClosedSignal, this,
                         SLOT(handleNotificationClosed(QDBusMessage)));
    // Reports the service name gaining, losing or changing its owner, which is when stored ids
    // stop being valid.
    m_watcher = new QDBusServiceWatcher(serviceName, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &FreedesktopNotificationService::handleOwnerChanged);
}

FreedesktopNotificationService::~FreedesktopNotificationService()
{
    if (!m_connection.isConnected())
        return;
    m_connection.disconnect(QString(), objectPath, interfaceName, actionInvokedSignal, this,
                            SLOT(handleActionInvoked(QDBusMessage)));
    m_connection.disconnect(QString(), objectPath, interfaceName, notificationClosedSignal, this,
                            SLOT(handleNotificationClosed(QDBusMessage)));
}

void FreedesktopNotificationService::getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion)
{
    // The server decides for itself whether to show anything; a missing server simply
    // leaves the call unanswered, which costs nothing.
    completion(m_connection.isConnected() ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
}

// There is no prompt to wait for, so the completion runs before this returns and gives the same
// answer as getAuthorizationStatus().
void FreedesktopNotificationService::requestAuthorization(std::function<void(bool)> completion)
{
    completion(m_connection.isConnected());
}

void FreedesktopNotificationService::post(const Request &request)
{
    // Here postFinished is emitted from within post(); on the normal path it comes later, from the
    // event loop. Listeners must cope with both.
    if (!m_connection.isConnected()) {
        emit postFinished(false);
        return;
    }
    // The protocol takes one flat list of pairs: two actions become identifier, title, identifier,
    // title. The identifier is what comes back in ActionInvoked.
    QStringList actions;
    for (const Action &action : request.actions)
        actions << action.identifier << action.title;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.nimbra.vanto"));
    hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("Notify"));
    // The 0 asks for a new notification instead of replacing one, and the -1 leaves the display
    // time to the server. The quint32 and qint32 casts fix the D-Bus types, which have to match
    // the method's signature.
    call << m_applicationName << quint32(0) << QString() << request.title << request.body << actions << hints
         << qint32(-1);

    // The owner is filled in from the reply and the order by track(); neither is known yet.
    Posted posted{request.identifier, QString(), request.userInfo, 0};
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, notifyTimeoutMs), this);
    // The lambda is mutable so that its own copy of the record can be completed and moved into
    // track(). With this as the context object, it does not run once the service is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, posted](QDBusPendingCallWatcher *w) mutable {
        // The watcher is a child of the service and would otherwise stay until the service is
        // destroyed.
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (!reply.isValid()) {
            qCDebug(lcNotifications) << "notification not shown:" << reply.error().message();
            emit postFinished(false);
            return;
        }
        // The reply's sender is the server that issued the id. Signals are compared with this
        // name, so an id reused by another server does not match.
        posted.owner = reply.reply().service();
        // Filed before postFinished is emitted, so the record is already in place when listeners
        // run.
        track(reply.value(), std::move(posted));
        emit postFinished(true);
    });
}

void FreedesktopNotificationService::track(quint32 id, Posted posted)
{
    posted.order = m_nextOrder++;
    m_posted.insert(id, std::move(posted));
    // Servers choose the ids, so age is judged by our own counter. A notification pushed out here
    // may still be on screen, but pressing its buttons no longer has an effect.
    while (m_posted.size() > maximumTrackedNotifications) {
        auto oldest = std::min_element(m_posted.begin(), m_posted.end(),
                                       [](const Posted &a, const Posted &b) { return a.order < b.order; });
        m_posted.erase(oldest);
    }
}

void FreedesktopNotificationService::handleActionInvoked(const QDBusMessage &message)
{
    // The signature guarantees one unsigned integer and one string, which makes the at(0) and
    // at(1) below valid.
    if (message.signature() != QLatin1String("us"))
        return;
    const QList<QVariant> arguments = message.arguments();
    const quint32 id = arguments.at(0).toUInt();
    const QString actionIdentifier = arguments.at(1).toString();
    auto found = m_posted.find(id);
    // Signals about other programs' notifications can arrive here too; their ids are unknown or
    // their sender differs, and they are ignored.
    if (found == m_posted.end() || found->owner.isEmpty() || message.service() != found->owner)
        return;
    // Copied because erasing invalidates the iterator, while the signal still needs the identifier
    // and user info.
    const Posted posted = *found;
    // One answer per notification: a repeated signal does not repeat the action.
    m_posted.erase(found);
    emit actionInvoked(posted.identifier, actionIdentifier, posted.userInfo);
}

void FreedesktopNotificationService::handleNotificationClosed(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("uu"))
        return;
    const quint32 id = message.arguments().at(0).toUInt();
    auto found = m_posted.find(id);
    // A close that follows an action finds no record, since the action has already removed it.
    if (found != m_posted.end() && message.service() == found->owner)
        m_posted.erase(found);
}

// When the server merely quits, newOwner is empty and every record that names a server is dropped.
void FreedesktopNotificationService::handleOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    // Ids belong to the server that issued them; a new server knows none of them.
    m_posted.removeIf([&](const auto &entry) { return entry.value().owner != newOwner; });
}

} // namespace vanto
