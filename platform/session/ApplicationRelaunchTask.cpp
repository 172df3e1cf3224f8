/*
 * Starts a detached shell that waits for a given process to end and then turns into the new
 * program. start checks its input, takes the command line from arguments and returns without
 * waiting for the outcome.
 */
#include "platform/session/ApplicationRelaunchTask.h"

#include <QFileInfo>
#include <QProcess>

namespace vanto {

QString ApplicationRelaunchTask::script()
{
    // kill -0 sends no signal and just tests whether the process is there. With a limit of 50 the
    // loop sleeps 50 times 0.1 seconds, then exits with 1 if the process still runs. exec keeps
    // the shell's process id, so the id returned by start becomes the new program's.
    return QStringLiteral("checks=0\n"
                          "while kill -0 \"$1\" 2>/dev/null; do\n"
                          "    [ \"$checks\" -ge \"$3\" ] && exit 1\n"
                          "    checks=$((checks + 1))\n"
                          "    /bin/sleep 0.1\n"
                          "done\n"
                          "exec \"$2\"");
}

QStringList ApplicationRelaunchTask::arguments(const QString &executablePath, qint64 processIdentifier,
                                               int maximumWaitChecks)
{
    // The shell takes the first argument after the script as $0; without scriptName the process id
    // would land there and the others would shift.
    return {QStringLiteral("-c"),
            script(),
            scriptName,
            QString::number(processIdentifier),
            executablePath,
            QString::number(maximumWaitChecks)};
}

Result<qint64, RelaunchError> ApplicationRelaunchTask::start(const QString &executablePath, qint64 processIdentifier,
                                                             int maximumWaitChecks)
{
    using R = Result<qint64, RelaunchError>;
    // To kill, 0 or a negative number means a process group, not one process.
    if (processIdentifier < 1 || maximumWaitChecks < 1)
        return R::failure(RelaunchError::executableNotLoadable);
    // A relative path would be looked up again by the shell; only a real executable file will do.
    const QFileInfo executable(executablePath);
    if (executablePath.isEmpty() || !executable.isAbsolute() || !executable.isFile() || !executable.isExecutable())
        return R::failure(RelaunchError::executableNotLoadable);

    QProcess process;
    process.setProgram(shellPath);
    process.setArguments(arguments(executablePath, processIdentifier, maximumWaitChecks));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Success means that the shell started; a wait that runs out or an exec that fails is not
    // reported here.
    if (!process.startDetached(&pid))
        return R::failure(RelaunchError::startFailed);
    return R::success(pid);
}

} // namespace vanto
