/*
 * Runs the recorder client as a child process and turns its standard output into a growing list of
 * lines. lines() is the one place that reads the pipe, and the checks for readiness, keys and
 * focus go through it, so they see the newest output. Commands go the other way, as lines on the
 * client's stdin.
 */
#include "tests/platform/windows/KeyRecorder.h"

#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

namespace vanto::test {

KeyRecorder::KeyRecorder(const XvfbServer &display, const QString &className, qint64 processIdentifier)
    : m_namedProcess(processIdentifier)
{
    // Started here rather than as a client of the display: its stdin stays open for commands.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(display.environment());
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{className};
    // With 0 no argument is added, and the client then names its own process id.
    if (processIdentifier > 0)
        arguments << QString::number(processIdentifier);
    else if (processIdentifier == namesNoProcess)
        arguments << QStringLiteral("none");
    m_process->start(qEnvironmentVariable("VANTO_KEY_RECORDER"), arguments);
    if (!m_process->waitForStarted(5000))
        return;
    // The wait also ends if the client exits early, for instance because it cannot open the
    // display; m_window then stays 0 and isReady() is false.
    waitUntil([this] {
        for (const QString &line : lines()) {
            if (line.startsWith(QStringLiteral("ready ")))
                m_window = line.mid(6).toUInt();
        }
        return m_window != 0 || m_process->state() == QProcess::NotRunning;
    });
}

qint64 KeyRecorder::processIdentifier() const
{
    if (m_namedProcess > 0)
        return m_namedProcess;
    return m_process ? m_process->processId() : 0;
}

KeyRecorder::~KeyRecorder()
{
    quit();
}

QStringList KeyRecorder::lines()
{
    if (m_process) {
        m_partial += m_process->readAllStandardOutput();
        qsizetype end;
        // If a read ends inside a line, that piece stays in m_partial until its newline arrives.
        while ((end = m_partial.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_partial.left(end));
            m_partial.remove(0, end + 1);
        }
    }
    return m_lines;
}

QStringList KeyRecorder::keyLines(int after)
{
    QStringList keys;
    // `after` counts lines of every kind, as lineCount() does, not key lines alone.
    for (const QString &line : lines().mid(after)) {
        if (line.startsWith(QStringLiteral("press ")) || line.startsWith(QStringLiteral("release ")))
            keys << line;
    }
    return keys;
}

bool KeyRecorder::hasFocus()
{
    const QStringList all = lines();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (*it == QStringLiteral("focus-in"))
            return true;
        if (*it == QStringLiteral("focus-out"))
            return false;
    }
    return false;
}

bool KeyRecorder::waitForLine(const QString &line, int after, int timeoutMs)
{
    // Compares whole lines from index `after`; with 0, a line that came earlier also counts.
    return waitUntil([&] { return lines().indexOf(line, after) >= 0; }, timeoutMs);
}

void KeyRecorder::takeFocus()
{
    if (m_process)
        m_process->write("focus\n");
}

void KeyRecorder::quit()
{
    // Lets the destructor follow an explicit quit() without harm.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->write("quit\n");
    if (!waitUntil([this] { return m_process->state() == QProcess::NotRunning; }, 5000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

} // namespace vanto::test
