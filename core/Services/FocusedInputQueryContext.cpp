/*
 * Decides before and after each read whether a lookup may go on, and sticks to the first failure:
 * once one is recorded, check refuses everything that follows.
 */
#include "core/Services/FocusedInputQueryContext.h"

namespace vanto {

FocusedInputQueryContext::FocusedInputQueryContext(double deadline, std::function<double()> now,
                                                   std::function<bool()> isPending)
    : m_deadline(deadline)
    , m_now(std::move(now))
    , m_isPending(std::move(isPending))
{
}

void FocusedInputQueryContext::record(FocusedInputFailure failure)
{
    if (!m_failure)
        m_failure = failure;
}

bool FocusedInputQueryContext::check()
{
    if (m_failure)
        return false;
    // A cancelled lookup is recorded as timed out too; the two cases are not told apart here.
    if (!isPending() || remaining() <= 0) {
        record(FocusedInputFailure::timedOut);
        return false;
    }
    return true;
}

bool FocusedInputQueryContext::prepare(const std::function<bool(float)> &configure)
{
    if (!check())
        return false;
    const double left = remaining();
    if (left < 0) {
        record(FocusedInputFailure::timedOut);
        return false;
    }
    // With 0.25 s left the read gets 0.1 s; with 0.04 s left it gets 0.04 s.
    float timeout = static_cast<float>(maxMessagingTimeout);
    if (left <= maxMessagingTimeout) {
        timeout = static_cast<float>(left);
        // The clock may have reached the deadline since check, or a tiny remainder may round to
        // zero as a float.
        if (!(timeout > 0)) {
            record(FocusedInputFailure::timedOut);
            return false;
        }
    }
    if (!configure(timeout)) {
        record(FocusedInputFailure::noUsableGeometry);
        return false;
    }
    // The time-out may have used up what was left, or ended the lookup.
    return check();
}

} // namespace vanto
