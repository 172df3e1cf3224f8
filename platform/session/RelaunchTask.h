#pragma once

#include "base/Result.h"

#include <QString>

namespace vanto {

enum class RelaunchError {
    // The process id, the wait limit or the executable is not usable.
    executableNotLoadable,
    // The helper process could not be started.
    startFailed,
};

// Starts a detached helper that waits for a process to end and then starts an executable.
class RelaunchTask {
public:
    virtual ~RelaunchTask() = default;

    // Returns the helper's process id without waiting for it. The helper gives up, starting
    // nothing, after `maximumWaitChecks` checks (0.1 s apart) that found the process alive.
    virtual Result<qint64, RelaunchError> start(const QString &executablePath, qint64 processIdentifier,
                                                int maximumWaitChecks) = 0;
};

} // namespace vanto
