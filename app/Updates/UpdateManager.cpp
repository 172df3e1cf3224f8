/*
 * Checks an update feed, on request or periodically, and reports the outcome through the presenter
 * callbacks. start(), checkForUpdates() and the repeating poll lead to runCheck(), which hands the
 * feed's reply to finishCheck(), where comparing versions decides what to show. An interactive
 * flag travels along that path and decides whether failures and an up-to-date result are shown.
 * m_checking keeps the poll and a user's request from starting a second fetch.
 */
#include "app/Updates/UpdateManager.h"

#include "base/Clock.h"
#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/updates/UpdateFeedClient.h"

#include <QPointer>
#include <QtDebug>

namespace vanto {

const QString UpdateManager::automaticChecksKey = QStringLiteral("vanto.updates.automaticChecks");

UpdateManager::UpdateManager(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_clock(m_setup.clock ? *m_setup.clock : Clock::system())
    , m_scheduler(m_setup.scheduler ? *m_setup.scheduler : Scheduler::mainQueue())
{
    // The rest of the class relies on this gate: client and defaults are later dereferenced
    // without a null check, on paths that test m_configured first.
    m_configured = m_setup.client && m_setup.defaults
        && updates::hasUpdateConfiguration(m_setup.info);
}

UpdateManager::~UpdateManager()
{
    // Only the poll needs cancelling: the handler of a fetch still under way holds a QPointer and
    // drops the reply once this object is gone.
    stopPeriodicChecks();
}

void UpdateManager::start(const QStringList &arguments)
{
    if (!m_configured || m_started)
        return;
    m_started = true;
    const auto flags = updates::launchFlags(updates::environmentOf(m_setup.info), arguments);
    const bool automatic = automaticallyChecksForUpdates();
    // Passed on to feedUrlString() by each check. A baseline run starts with it off even when
    // automatic checks are on; checkForUpdates() or turning the switch on raises it later.
    m_identify = flags.baseline ? false : automatic;
    m_lastCheck = m_clock.now();
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    // A check asked for at launch is interactive, so it also reports failures, and it does not
    // depend on the automatic setting.
    if (flags.checkAtLaunch) {
        if (canCheckForUpdates())
            runCheck(true);
    } else if (automatic && !flags.baseline) {
        runCheck(false);
    }
    // The baseline run makes no automatic check until the switch is turned on again.
    if (automatic && !flags.baseline)
        schedulePeriodicChecks();
}

void UpdateManager::checkForUpdates()
{
    if (!m_configured) {
        // On purpose, this notice leaves the shared modal flag down (unlike ModalAlert's alerts).
        if (m_setup.presenter.unconfigured)
            m_setup.presenter.unconfigured();
        return;
    }
    m_identify = true;
    if (!m_checking)
        runCheck(true);
}

QString UpdateManager::feedHost() const
{
    return m_configured ? QUrl(*m_setup.info.feedUrl, QUrl::StrictMode).host() : QString();
}

bool UpdateManager::sendsInstallationIdentifier() const
{
    return m_configured && updates::identifiesInstallation(m_setup.info);
}

bool UpdateManager::automaticallyChecksForUpdates() const
{
    return m_configured && m_setup.defaults->boolValue(automaticChecksKey);
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    if (on)
        m_identify = true;
    if (m_configured)
        m_setup.defaults->setBool(automaticChecksKey, on);
    // Before start() only the stored preference changes; start() reads it and arms the poll
    // itself.
    if (on && m_started)
        schedulePeriodicChecks();
    else if (!on)
        stopPeriodicChecks();
    emit changed();
}

void UpdateManager::schedulePeriodicChecks()
{
    if (!m_configured || (m_duePoll && !m_duePoll->isCancelled() && !m_duePoll->hasRun()))
        return;
    QPointer<UpdateManager> self(this);
    m_duePoll = m_scheduler.schedule(dueCheckPoll, [self] {
        if (!self)
            return;
        // Cleared first so that the guard in schedulePeriodicChecks() cannot take the running item
        // for a pending one. Each poll arms the next, and the chain ends once the setting is off.
        self->m_duePoll.reset();
        self->checkIfDue();
        if (self->automaticallyChecksForUpdates())
            self->schedulePeriodicChecks();
    });
}

void UpdateManager::stopPeriodicChecks()
{
    if (m_duePoll)
        m_duePoll->cancel();
    m_duePoll.reset();
}

void UpdateManager::checkIfDue()
{
    if (!automaticallyChecksForUpdates() || m_checking)
        return;
    const QDateTime now = m_clock.now();
    // A clock set back starts the wait afresh rather than checking at once.
    if (!m_lastCheck.isValid() || now < m_lastCheck) {
        m_lastCheck = now;
        return;
    }
    // The poll itself only looks at the clock. The wait counts from m_lastCheck, which checks made
    // by the user move as well.
    if (m_lastCheck.msecsTo(now) >= std::chrono::milliseconds(automaticCheckInterval).count())
        runCheck(false);
}

void UpdateManager::runCheck(bool interactive)
{
    // Set before the outcome is known, so a failed check also waits a full interval before the
    // next automatic try.
    m_lastCheck = m_clock.now();
    const auto address =
        updates::feedUrlString(m_setup.info, m_identify, *m_setup.defaults);
    if (!address) {
        finishCheck(interactive, QStringLiteral("FeedAddressError"), {});
        return;
    }
    m_checking = true;
    emit canCheckForUpdatesChanged(false);
    QPointer<UpdateManager> self(this);
    m_setup.client->fetch(QUrl(*address, QUrl::StrictMode),
                          [self, interactive](const updates::FeedReply &reply) {
                              if (!self)
                                  return;
                              // Lowered before finishCheck() so that a presenter callback can
                              // already start another check.
                              self->m_checking = false;
                              emit self->canCheckForUpdatesChanged(self->canCheckForUpdates());
                              self->finishCheck(interactive,
                                                reply.error.isEmpty()
                                                    ? QString()
                                                    : QStringLiteral("FeedFetchError.") + reply.error,
                                                reply.body);
                          });
}

void UpdateManager::finishCheck(bool interactive, const QString &errorType, const QByteArray &body)
{
    QString failure = errorType;
    std::optional<updates::Release> newer;
    bool upToDate = false;
    if (failure.isEmpty()) {
        const auto feed = updates::parseAppcast(body);
        const auto ours = updates::parseVersion(m_setup.currentVersion);
        if (!feed.newest || !ours) {
            failure = QStringLiteral("FeedParseError");
        } else if (updates::compareVersions(*updates::parseVersion(feed.newest->version), *ours)
                   > 0) {
            // A newer release is offered only when the caller's callback accepts its link; without
            // a callback no link passes, and the check ends as a failure.
            if (feed.newest->link.isValid() && m_setup.isAllowedReleaseLink
                && m_setup.isAllowedReleaseLink(feed.newest->link))
                newer = feed.newest;
            else
                failure = QStringLiteral("ReleaseLinkError");
        } else {
            upToDate = true;
        }
    }
    if (!failure.isEmpty()) {
        // The type of the error only: a message could carry what the server sent.
        qWarning().noquote() << QStringLiteral("[Updates] Updater aborted (%1).").arg(failure);
        if (interactive && m_setup.presenter.failed)
            m_setup.presenter.failed();
        return;
    }
    // A newer version is announced even by a background check, while being up to date is told only
    // after an interactive one.
    if (newer) {
        if (m_setup.presenter.newerVersion)
            m_setup.presenter.newerVersion(*newer);
    } else if (upToDate && interactive && m_setup.presenter.upToDate) {
        m_setup.presenter.upToDate();
    }
}

} // namespace vanto
