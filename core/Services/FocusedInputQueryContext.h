#pragma once

#include "core/Services/FocusedInputLocatorTypes.h"

#include <functional>
#include <optional>

namespace vanto {

// One lookup's deadline and first failure, shared by every read of that lookup. Every read
// asks it first whether it may still run, and runs under a messaging time-out that never
// exceeds the remaining budget. Used by one thread at a time.
class FocusedInputQueryContext {
public:
    // Upper bound of one call's messaging time-out, in seconds.
    static constexpr double maxMessagingTimeout = 0.1;

    FocusedInputQueryContext(double deadline, std::function<double()> now, std::function<bool()> isPending);

    bool isPending() const { return m_isPending(); }
    double remaining() const { return m_deadline - m_now(); }
    // Still wanted and within the deadline.
    bool isLive() const { return isPending() && remaining() > 0; }

    std::optional<FocusedInputFailure> failure() const { return m_failure; }
    // Keeps the first failure: later ones are ignored.
    void record(FocusedInputFailure failure);

    // True when a read may go ahead; records why not otherwise.
    bool check();

    // The step the lookup is at, named for the log: the last one named is where it ended.
    void setStep(const char *step) { m_step = step; }
    const char *step() const { return m_step; }

    // Sets the messaging time-out through configure, then runs the read, unless the lookup
    // ended before or during it; nothing when refused or dropped.
    template<typename Read>
    auto perform(const std::function<bool(float)> &configure, Read &&read) -> std::optional<decltype(read())>
    {
        if (!prepare(configure))
            return std::nullopt;
        auto result = read();
        if (!check())
            return std::nullopt;
        return result;
    }

private:
    bool prepare(const std::function<bool(float)> &configure);

    double m_deadline;
    std::function<double()> m_now;
    std::function<bool()> m_isPending;
    std::optional<FocusedInputFailure> m_failure;
    const char *m_step = "start";
};

} // namespace vanto
