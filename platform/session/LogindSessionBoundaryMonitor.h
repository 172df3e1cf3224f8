#pragma once

#include "platform/session/SessionBoundaryMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace vanto {

// Screen lock: logind's session "Lock" signal and the screen saver's ActiveChanged(true).
// Sleep: logind's PrepareForSleep(true). Only signals sent by the owner of the service's
// well-known name count.
class LogindSessionBoundaryMonitor final : public SessionBoundaryMonitor {
    Q_OBJECT
public:
    static inline const QString logindService = QStringLiteral("org.freedesktop.login1");
    static inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    static inline const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

    // `logindBus` is normally the system bus; `sessionBus` carries the screen saver.
    // `sessionId` names our logind session; empty means: ask logind by our process id.
    LogindSessionBoundaryMonitor(QDBusConnection logindBus, QDBusConnection sessionBus, QString sessionId,
                                 QObject *parent = nullptr);
    // The system and session buses, with XDG_SESSION_ID.
    explicit LogindSessionBoundaryMonitor(QObject *parent = nullptr);
    ~LogindSessionBoundaryMonitor() override;

    void start() override;

    // The logind session object whose Lock signal is watched; empty until logind answered.
    QString watchedSessionPath() const { return m_sessionPath; }

signals:
    // The session object was found (or could not be); for tests that wait for the set-up.
    void sessionLookupFinished();

private slots:
    void handleSessionLock(const QDBusMessage &message);
    void handleScreenSaverActiveChanged(const QDBusMessage &message);
    void handlePrepareForSleep(const QDBusMessage &message);

private:
    void lookUpSession();
    void watchSession(const QString &path);

    QDBusConnection m_logindBus;
    QDBusConnection m_sessionBus;
    QString m_sessionId;
    QString m_sessionPath;
    bool m_started = false;
};

} // namespace vanto
