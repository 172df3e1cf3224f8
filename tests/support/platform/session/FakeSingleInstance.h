#pragma once

#include "platform/session/SingleInstance.h"

namespace vanto {

// Single instance for tests: `anotherInstanceRunning` decides the claim; forwarded show
// requests are counted.
class FakeSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    using SingleInstance::SingleInstance;

    bool claimOrForward(bool show) override
    {
        ++claimCount;
        if (anotherInstanceRunning) {
            if (show)
                ++forwardedShowCount;
            return false;
        }
        return true;
    }

    // As if another process had sent "show".
    void simulateShowRequest() { requestShow(); }

    bool anotherInstanceRunning = false;
    int claimCount = 0;
    int forwardedShowCount = 0;
};

} // namespace vanto
