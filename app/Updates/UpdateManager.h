#pragma once

#include "platform/updates/Appcast.h"
#include "platform/updates/UpdateConfiguration.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace vanto {

class Clock;
class DelayedWorkItem;
class Scheduler;
class UserDefaults;

namespace updates {
class UpdateFeedClient;
}

// Checks the update feed and reports a newer version; never downloads or runs anything.
// Main thread only.
class UpdateManager : public QObject {
    Q_OBJECT
public:
    static const QString automaticChecksKey; // "vanto.updates.automaticChecks"

    // How results reach the user; each may be unset (then nothing is shown).
    struct Presenter {
        std::function<void(const updates::Release &)> newerVersion;
        std::function<void()> upToDate;
        std::function<void()> failed;
        std::function<void()> unconfigured;
    };

    struct Setup {
        updates::BundleInfo info;
        QString currentVersion;
        UserDefaults *defaults = nullptr;
        updates::UpdateFeedClient *client = nullptr; // used only when the configuration is valid
        std::function<bool(const QUrl &)> isAllowedReleaseLink;
        Presenter presenter;
        // The system's clock and main queue when null.
        Clock *clock = nullptr;
        Scheduler *scheduler = nullptr;
    };

    // While automatic checks are on, a check runs once this long has passed since the last one
    // (of any kind); whether one is due is looked at every dueCheckPoll. Wall-clock time, so that
    // time spent asleep counts.
    static constexpr std::chrono::hours automaticCheckInterval{24};
    static constexpr std::chrono::hours dueCheckPoll{1};

    explicit UpdateManager(Setup setup, QObject *parent = nullptr);
    ~UpdateManager() override;

    // Start-up: decides identification and the launch check from the saved setting and the
    // (development-only) flags in `arguments`, and starts the daily checks while the setting
    // is on.
    void start(const QStringList &arguments);

    // A check started by the user: reports a newer version, "up to date" or a failure.
    void checkForUpdates();

    bool hasConfiguredUpdateFeed() const { return m_configured; }
    // What a check sends: a request for the feed to this host (empty without an update
    // channel), carrying the installation identifier only when sendsInstallationIdentifier().
    QString feedHost() const;
    bool sendsInstallationIdentifier() const;
    bool canCheckForUpdates() const { return m_configured && !m_checking; }
    bool identifyUpdateChecks() const { return m_identify; }
    bool automaticallyChecksForUpdates() const;
    // True also lets checks identify this installation for the rest of the run; false never
    // takes that back.
    void setAutomaticallyChecksForUpdates(bool on);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void changed();

private:
    void runCheck(bool interactive);
    void finishCheck(bool interactive, const QString &errorType, const QByteArray &body);
    void schedulePeriodicChecks();
    void stopPeriodicChecks();
    void checkIfDue();

    Setup m_setup;
    Clock &m_clock;
    Scheduler &m_scheduler;
    std::shared_ptr<DelayedWorkItem> m_duePoll;
    QDateTime m_lastCheck;
    bool m_configured = false;
    bool m_started = false;
    bool m_identify = false;
    bool m_checking = false;
};

} // namespace vanto
