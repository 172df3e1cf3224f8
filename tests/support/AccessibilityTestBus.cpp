/*
 * Runs a private dbus-daemon out of a temporary directory and, when asked, the AT-SPI launcher as
 * a client of it. start() has to succeed first: it reads the address that connection(),
 * environment() and startAccessibilityBus() all build on. Readiness is polled with a time limit,
 * and the polls also end when the process exits, so a failed start is noticed early.
 */
#include "tests/support/AccessibilityTestBus.h"

#include "tests/support/Wait.h"

#include <QDBusConnectionInterface>
#include <QFile>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace vanto::test {

namespace {
std::atomic<int> g_count{0};
const char *launcherPath = "/usr/libexec/at-spi-bus-launcher";
} // namespace

AccessibilityTestBus::AccessibilityTestBus()
    : m_name(QStringLiteral("vanto-test-bus-%1").arg(g_count++))
{
}

AccessibilityTestBus::~AccessibilityTestBus()
{
    QDBusConnection::disconnectFromBus(m_name);
    // processId() is 0 once the launcher has exited or if it never started, and kill() on group 0
    // would signal the test's own process group.
    if (m_launcher && m_launcher->processId() > 0) {
        // The launcher's own bus daemon and the registry it starts share its process group.
        const pid_t group = static_cast<pid_t>(m_launcher->processId());
        ::kill(-group, SIGTERM);
        // The launcher gets up to five seconds to exit; the SIGKILL goes to the whole group, so it
        // also reaches children that outlive it.
        m_launcher->waitForFinished(5000);
        ::kill(-group, SIGKILL);
        m_launcher->waitForFinished();
    }
    m_daemon.kill();
    m_daemon.waitForFinished();
}

bool AccessibilityTestBus::start(QString *error)
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                   .arg(m_dir.path())
                   .toUtf8());
    file.close();
    // --nofork keeps the daemon a direct child, so the destructor's kill() reaches it, and
    // --print-address=1 writes the address to standard output, where readLine() picks it up.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                    QStringLiteral("--config-file=") + config});
    waitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 10000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        if (error)
            *error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    return connection().isConnected();
}

QDBusConnection AccessibilityTestBus::connection() const
{
    // Qt keeps connections by name, so repeated calls share one connection, and the counter in the
    // name keeps instances apart.
    return QDBusConnection::connectToBus(m_address, m_name);
}

QProcessEnvironment AccessibilityTestBus::environment() const
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.remove(QStringLiteral("LD_PRELOAD"));
    return environment;
}

bool AccessibilityTestBus::startAccessibilityBus(QString *error)
{
    m_launcher = std::make_unique<QProcess>();
    m_launcher->setProcessEnvironment(environment());
    // Its children must not hold the test's output open after the test ends.
    m_launcher->setStandardOutputFile(QProcess::nullDevice());
    m_launcher->setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before exec. setsid() makes the launcher's pid also its process group id,
    // which the destructor's kill(-group) depends on.
    m_launcher->setChildProcessModifier([] { ::setsid(); });
    m_launcher->start(QString::fromLatin1(launcherPath), {QStringLiteral("--launch-immediately")});
    auto bus = connection();
    const bool serving = waitUntil(
        [&] {
            return bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value()
                || m_launcher->state() == QProcess::NotRunning;
        },
        10000);
    if (!serving || m_launcher->state() == QProcess::NotRunning) {
        if (error)
            *error = QStringLiteral("%1 did not start").arg(QString::fromLatin1(launcherPath));
        return false;
    }
    return true;
}

} // namespace vanto::test
