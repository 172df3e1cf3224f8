/*
 * Starts no process: it records the arguments and returns a result the test can predict.
 */
#pragma once

#include "platform/session/RelaunchTask.h"

#include <optional>
#include <vector>

namespace vanto {

// Records each start; `failWith` makes it fail.
class FakeRelaunchTask final : public RelaunchTask {
public:
    struct Call {
        QString executablePath;
        qint64 processIdentifier = 0;
        int maximumWaitChecks = 0;
    };

    Result<qint64, RelaunchError> start(const QString &executablePath, qint64 processIdentifier,
                                        int maximumWaitChecks) override
    {
        // Recorded before the failure check, so failed starts appear in calls too. failWith is not
        // used up and fails each start until reset.
        calls.push_back({executablePath, processIdentifier, maximumWaitChecks});
        if (failWith)
            return Result<qint64, RelaunchError>::failure(*failWith);
        // The same fixed number for each success, whatever the arguments.
        return Result<qint64, RelaunchError>::success(4242);
    }

    std::optional<RelaunchError> failWith;
    std::vector<Call> calls;
};

} // namespace vanto
