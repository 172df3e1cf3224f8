#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vanto::test {

// Runs the fake accessible application (its path in VANTO_FAKE_ATSPI_APP) on the test's
// session bus and collects the calls it reports.
class FakeAtSpiProcess {
public:
    explicit FakeAtSpiProcess(const QStringList &arguments = {});
    ~FakeAtSpiProcess();

    bool isReady() const { return !m_appName.isEmpty(); }
    qint64 pid() const { return m_process.processId(); }
    QString appName() const { return m_appName; }
    // "<interface>.<member> <path>" of every call received so far.
    QStringList calls();
    // The objects the calls so far made the application visit (a --sheet fake's cells).
    qint64 visits();
    // Sends a command (see the fake application) and waits until it is applied.
    bool command(const QByteArray &line);

private:
    void readLines();

    QProcess m_process;
    QString m_appName;
    QStringList m_calls;
    QStringList m_applied;
    qint64 m_visits = 0;
    QByteArray m_buffer;
};

} // namespace vanto::test
