#pragma once

#include "tests/support/AccessibilityTestBus.h"
#include "tests/support/XvfbServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QGuiApplication;

namespace vanto::test {

// A desktop of a process's own, for benchmarks that start real clients: Xvfb with openbox, the
// process's application object on it, and a session bus of its own with the accessibility bus.
class PrivateDesktop {
public:
    // `argc` and `argv` go to the application object and must outlive this.
    PrivateDesktop(int &argc, char **argv);
    // The bus ends first, the display last.
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop &) = delete;
    PrivateDesktop &operator=(const PrivateDesktop &) = delete;

    // Starts the display with its window manager and points this process at it (DISPLAY and
    // QT_QPA_PLATFORM=xcb), makes the application object, then starts the session bus with the
    // accessibility bus on it.
    bool start(QString *error = nullptr);

    XvfbServer &display() { return m_display; }
    AccessibilityTestBus &bus() { return m_bus; }
    // For a client on this desktop: its display and its bus.
    QProcessEnvironment environment() const { return m_bus.environment(); }

    // Starts a zenity text entry on this desktop, its output discarded, and waits until its window
    // shows; null when it does not.
    std::unique_ptr<QProcess> startTextEntry() const;

private:
    int &m_argc;
    char **m_argv;
    XvfbServer m_display;
    std::unique_ptr<QGuiApplication> m_application;
    AccessibilityTestBus m_bus;
};

} // namespace vanto::test
