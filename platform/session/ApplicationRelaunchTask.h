#pragma once

#include "platform/session/RelaunchTask.h"

#include <QStringList>

namespace vanto {

// Runs "/bin/sh" with a fixed script; every value travels as a positional argument and is
// quoted wherever the script uses it, so no path or number is ever read as shell code.
class ApplicationRelaunchTask final : public RelaunchTask {
public:
    static inline const QString shellPath = QStringLiteral("/bin/sh");
    static inline const QString scriptName = QStringLiteral("nimbra-relaunch");

    // $1 process id, $2 executable, $3 wait limit.
    static QString script();
    // The shell's arguments for one relaunch: "-c", the script, its name, then $1 to $3.
    static QStringList arguments(const QString &executablePath, qint64 processIdentifier, int maximumWaitChecks);

    Result<qint64, RelaunchError> start(const QString &executablePath, qint64 processIdentifier,
                                        int maximumWaitChecks) override;
};

} // namespace vanto
