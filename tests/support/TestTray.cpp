/*
 * Runs trayer as a client of a private X server and holds its process, which the destructor kills.
 */
#include "tests/support/TestTray.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QSystemTrayIcon>

namespace vanto::test {

TestTray::~TestTray()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool TestTray::start(XvfbServer *display)
{
    if (!display)
        display = testDisplay();
    if (!display)
        return false;
    m_process = display->startClient(
        QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                   QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                   QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                                   QStringLiteral("false")});
    // A started process does not yet mean a tray, so Qt is asked until it sees one, for at most 10
    // seconds. On a time-out the process stays held until destruction.
    return m_process && waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
}

} // namespace vanto::test
