/*
 * Runs update checks against an appcast feed and turns the outcome into at most one presenter
 * callback. A check enters through start() or checkForUpdates(), passes through runCheck(), which
 * builds the address and fetches, and ends in finishCheck(), which parses the feed, compares
 * versions and picks the notice. The interactive flag travels the whole way and decides whether a
 * failure or an up-to-date result is shown or stays quiet. m_checking covers the time between
 * fetch and reply, and m_identify goes into the feed address.
 */
#include "app/AppKit/UpdateManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/updates/UpdateFeedClient.h"

#include <QPointer>
#include <QtDebug>

namespace vanto {

const QString UpdateManager::automaticChecksKey = QStringLiteral("vanto.updates.automaticChecks");

UpdateManager::UpdateManager(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup))
{
    // Without a client, defaults and a feed configuration start() returns at once and
    // checkForUpdates() only raises the unconfigured notice. The unchecked dereferences of
    // defaults and client further down rest on this flag.
    m_configured = m_setup.client && m_setup.defaults
        && updates::hasUpdateConfiguration(m_setup.info);
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::start(const QStringList &arguments)
{
    if (!m_configured || m_started)
        return;
    m_started = true;
    const auto flags = updates::launchFlags(updates::environmentOf(m_setup.info), arguments);
    const bool automatic = automaticallyChecksForUpdates();
    // A baseline launch keeps m_identify false and suppresses the automatic check below, but a
    // checkAtLaunch flag still runs an interactive one.
    m_identify = flags.baseline ? false : automatic;
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    if (flags.checkAtLaunch) {
        if (canCheckForUpdates())
            runCheck(true);
    } else if (automatic && !flags.baseline) {
        runCheck(false);
    }
}

void UpdateManager::checkForUpdates()
{
    if (!m_configured) {
        // Kept as designed: this notice raises no modal flag.
        if (m_setup.presenter.unconfigured)
            m_setup.presenter.unconfigured();
        return;
    }
    // Set even while a check is running. That check's address is already built, so the value
    // counts from the next one.
    m_identify = true;
    if (!m_checking)
        runCheck(true);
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
    emit changed();
}

void UpdateManager::runCheck(bool interactive)
{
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
                              // Cleared before finishCheck(), so a presenter callback that calls
                              // checkForUpdates() can start a new check.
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
            // Fails closed: without an isAllowedReleaseLink callback no link passes, and a newer
            // release is then reported as a failure, never offered.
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
    // A newer version is presented for background checks too; only the up-to-date notice needs an
    // interactive one.
    if (newer) {
        if (m_setup.presenter.newerVersion)
            m_setup.presenter.newerVersion(*newer);
    } else if (upToDate && interactive && m_setup.presenter.upToDate) {
        m_setup.presenter.upToDate();
    }
}

} // namespace vanto
