/*
 * Waits, with a time-out, for a condition or for a process to end.
 */
#include "tests/support/Wait.h"

#include <QProcess>
#include <QTest>

namespace vanto::test {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool waitForExit(QProcess &process, int timeoutMs)
{
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(timeoutMs);
    // A program that failed to start is NotRunning too; only the error tells the two apart.
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

} // namespace vanto::test
