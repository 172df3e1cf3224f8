/*
 * Brings up an X display with a window manager, a Qt application object on it and a session bus,
 * then runs client processes there. start() has to succeed before startTextEntry(), which takes
 * the client's environment from the bus and looks for its window on the display.
 */
#include "tests/support/PrivateDesktop.h"

#include "tests/support/Wait.h"

#include <QGuiApplication>

namespace vanto::test {

PrivateDesktop::PrivateDesktop(int &argc, char **argv)
    : m_argc(argc)
    , m_argv(argv)
{
}

// Defined here, where QGuiApplication is a complete type, as the unique_ptr needs to delete it.
PrivateDesktop::~PrivateDesktop() = default;

bool PrivateDesktop::start(QString *error)
{
    // The display must be up before the application object connects to it.
    if (!m_display.start(error) || !m_display.startWindowManager(error))
        return false;
    qputenv("DISPLAY", m_display.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    // If a bus fails, the display and the application object stay until this object is destroyed.
    return m_bus.start(error) && m_bus.startAccessibilityBus(error);
}

std::unique_ptr<QProcess> PrivateDesktop::startTextEntry() const
{
    auto entry = std::make_unique<QProcess>();
    entry->setProcessEnvironment(environment());
    entry->setStandardOutputFile(QProcess::nullDevice());
    entry->setStandardErrorFile(QProcess::nullDevice());
    entry->start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Name")});
    const qint64 pid = entry->processId();
    if (!waitUntil([&] { return m_display.visibleWindowOf(pid).has_value(); }, 20000)) {
        entry->kill();
        entry->waitForFinished();
        return nullptr;
    }
    return entry;
}

} // namespace vanto::test
