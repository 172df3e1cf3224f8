/*
 * Starts a program in a temporary home and gathers its error output in one buffer, filled both
 * when the process signals new output and when errors() is called.
 */
#include "tests/support/VantoProcess.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>

namespace vanto::test {

VantoProcess::VantoProcess(QString executable)
    : m_executable(std::move(executable))
{
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_errors += m_process.readAllStandardError(); });
}

VantoProcess::~VantoProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString VantoProcess::defaultsFile() const
{
    return QDir(m_home.path()).filePath(QStringLiteral(".config/com.nimbra.vanto/defaults.json"));
}

QProcessEnvironment VantoProcess::environment(QProcessEnvironment base) const
{
    // Inserted over the base, so these folders win over a HOME or XDG entry already in it.
    base.insert(TestEnvironment::homeInside(m_home.path()));
    base.insert(QStringLiteral("QT_LOGGING_RULES"), m_loggingRules);
    base.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return base;
}

void VantoProcess::start(const QProcessEnvironment &base, const QStringList &arguments)
{
    m_process.setProcessEnvironment(environment(base));
    m_process.start(m_executable, arguments);
}

QByteArray VantoProcess::errors()
{
    // A read empties the channel, so this and the signal's handler never append the same bytes
    // twice.
    m_errors += m_process.readAllStandardError();
    return m_errors;
}

} // namespace vanto::test
