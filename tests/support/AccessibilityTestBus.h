#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vanto::test {

// A session bus of the test's own that lists no service folders, so nothing installed on the
// machine starts on it; optionally with the accessibility bus launcher running on it.
class AccessibilityTestBus {
public:
    AccessibilityTestBus();
    ~AccessibilityTestBus();

    bool start(QString *error = nullptr);
    // Starts the accessibility bus launcher against this bus (and the display in DISPLAY) and
    // waits until it serves.
    bool startAccessibilityBus(QString *error = nullptr);

    QString address() const { return m_address; }
    QDBusConnection connection() const;
    // The environment for a client on this bus.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    std::unique_ptr<QProcess> m_launcher;
    QString m_address;
    QString m_name;
};

} // namespace vanto::test
