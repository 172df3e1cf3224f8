/*
 * Starts the fake application as a child process and talks to it in text lines over its standard
 * streams. readLines sorts what the child prints into the name, the calls, the visit total and the
 * applied commands. Output is parsed only inside these methods, so calls and visits drain the pipe
 * before they answer.
 */
#include "tests/platform/accessibility/FakeAtSpiProcess.h"

#include "tests/support/Wait.h"

namespace vanto::test {

FakeAtSpiProcess::FakeAtSpiProcess(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(qEnvironmentVariable("VANTO_FAKE_ATSPI_APP"), arguments);
    waitUntil([this] {
        readLines();
        return isReady() || m_process.state() == QProcess::NotRunning;
    });
}

FakeAtSpiProcess::~FakeAtSpiProcess()
{
    m_process.kill();
    m_process.waitForFinished();
}

void FakeAtSpiProcess::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    // Only whole lines are taken; the start of a line whose end has not arrived stays in the
    // buffer for the next read.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
        if (line.startsWith(QLatin1String("ready ")))
            m_appName = line.mid(6);
        else if (line.startsWith(QLatin1String("call ")))
            m_calls.append(line.mid(5));
        else if (line.startsWith(QLatin1String("visits ")))
            m_visits += line.mid(7).toLongLong();
        else if (line.startsWith(QLatin1String("applied ")))
            m_applied.append(line.mid(8));
    }
}

bool FakeAtSpiProcess::command(const QByteArray &line)
{
    // Counted before the write: one more applied line than this, whatever its text, means success.
    const qsizetype before = m_applied.size();
    m_process.write(line + '\n');
    return waitUntil([&] {
        readLines();
        return m_applied.size() > before;
    });
}

qint64 FakeAtSpiProcess::visits()
{
    readLines();
    return m_visits;
}

QStringList FakeAtSpiProcess::calls()
{
    readLines();
    return m_calls;
}

} // namespace vanto::test
